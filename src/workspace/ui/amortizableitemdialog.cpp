/*
 * Builds and runs the editing dialog for one prepaid item. The constructor assembles the widgets
 * in a fixed order. wireBoxes then ties each box to a setter on the bound item, guarded by m_item
 * so nothing is written while no item is bound. initialize binds the item, fills the boxes and
 * then starts its edit. save checks the dates, the required fields and the date order before
 * applyEdit and the document store, while reject calls cancelEdit. The monthly amounts dialog runs
 * through m_runDialog, which by default runs it modally.
 */
#include "amortizableitemdialog.h"

#include "amortizableitem.h"
#include "amortizationdialog.h"
#include "amountbox.h"
#include "ctlattachedfiles.h"
#include "datebox.h"
#include "dialogbehaviour.h"
#include "glaccount.h"
#include "msgboxutil.h"
#include "prepaidrules.h"
#include "prompter.h"
#include "titlepanels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using DialogBehaviour::named;

namespace {

// Most characters that may be typed into the comment box; showItem still loads a longer stored
// comment in full.
constexpr int kCommentLimit = 1000;

// Used by the date handlers and by save for every information message under the application title.
void inform(const QString& text)
{
    Prompter::show(Prompter::applicationTitle(), text, Prompter::Buttons::Ok, Prompter::Icon::Information);
}

DateBox* dateBox(QWidget* parent, const QString& name, const QString& message, bool icon)
{
    auto* box = named<DateBox>(parent, name);
    box->setMaxLength(10);
    box->removeCalendar(); // the item's dates are typed
    box->setInvalidMessage(QString());
    // The message and the icon flag are captured by value, so the handler keeps its own copies;
    // only the begin date's box shows its message without the information icon.
    QObject::connect(box, &DateBox::invalidDate, box, [message, icon] {
        if (icon)
            inform(message);
        else
            Prompter::show(Prompter::applicationTitle(), message);
    });
    return box;
}

} // namespace

AmortizableItemDialog::AmortizableItemDialog(QWidget* parent)
    : QDialog(parent), m_runDialog([](QDialog& d) { return d.exec(); })
{
    setObjectName(QStringLiteral("AmortizableItemDialog"));
    setWindowTitle(QStringLiteral("Amortizable Prepaid Item"));
    DialogBehaviour::useTahoma(this);
    auto* outer = new QVBoxLayout(this);
    m_titlePanel = named<SimpleDialogTitlePanel>(this, QStringLiteral("m_titlePanel"));
    outer->addWidget(m_titlePanel);
    // The boxes must exist before layOutBoxes places them and before the tab order and wiring
    // refer to them.
    buildBoxes();
    outer->addLayout(layOutBoxes());
    buildMonthlyHintAndAttachments(outer);
    // The buttons are built before setTabOrders and wireBoxes, which both take them.
    const SaveCancel buttons = buildButtons(outer);
    DialogBehaviour::noAutoDefault(this);
    DialogBehaviour::enterMovesOn(m_txtDesc);
    setTabOrders(buttons);
    wireBoxes(buttons);
    resize(560, 600);
}

void AmortizableItemDialog::buildBoxes()
{
    m_txtDesc = named<QLineEdit>(this, QStringLiteral("txtDesc"));
    m_txtAmount = named<AmountBox>(this, QStringLiteral("txtAmount"));
    m_txtComment = named<QPlainTextEdit>(this, QStringLiteral("txtComment"));
    // Tab leaves the comment box instead of typing a tab character into it.
    m_txtComment->setTabChangesFocus(true);
    m_txtComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Four text lines plus 12 pixels; with a 16-pixel line spacing, the box is 76 pixels tall.
    m_txtComment->setFixedHeight(m_txtComment->fontMetrics().lineSpacing() * 4 + 12);
    DialogBehaviour::limitLength(m_txtComment, kCommentLimit);
    m_dtpOpenDate =
        dateBox(this, QStringLiteral("dtpOpenDate"), PrepaidRules::openDateInvalidMessage(), true);
    m_dtpStartDate =
        dateBox(this, QStringLiteral("dtpStartDate"), PrepaidRules::startDateInvalidMessage(), false);
    m_dtpEndDate = dateBox(this, QStringLiteral("dtpEndDate"), PrepaidRules::endDateInvalidMessage(), true);
    m_cboMethod = named<QComboBox>(this, QStringLiteral("cboMethod"));
    m_cboMethod->addItems({QStringLiteral("Equal Monthly Amounts"), QStringLiteral("Equal Daily Amounts"),
                           QStringLiteral("User Defined Monthly Amounts")});
    // The method box never takes focus, which also keeps it out of the tab chain set later.
    m_cboMethod->setFocusPolicy(Qt::NoFocus);
    m_cmdMonthlyAmounts =
        named<QPushButton>(this, QStringLiteral("cmdMonthlyAmounts"), QStringLiteral("Monthly Amou&nts..."));
}

QGridLayout* AmortizableItemDialog::layOutBoxes()
{
    auto* grid = new QGridLayout;
    const auto row = [&](const char* labelName, const QString& caption, QWidget* field, int r) {
        auto* label = named<QLabel>(this, QLatin1String(labelName), caption);
        label->setBuddy(field);
        // The comment label sits at the top of its taller box, while the other labels are centred
        // on their row.
        grid->addWidget(label, r, 0, field == m_txtComment ? Qt::AlignTop : Qt::AlignVCenter);
        grid->addWidget(field, r, 1);
    };
    row("Label1", QStringLiteral("Description:"), m_txtDesc, 0);
    row("Label2", QStringLiteral("Amount:"), m_txtAmount, 1);
    row("Label3", QStringLiteral("Comments:"), m_txtComment, 2);
    row("Label4", QStringLiteral("Open Date:"), m_dtpOpenDate, 3);
    row("Label5", QStringLiteral("Amortization Begin Date:"), m_dtpStartDate, 4);
    row("Label6", QStringLiteral("Amortization End Date:"), m_dtpEndDate, 5);
    row("Label7", QStringLiteral("Method of Amortization:"), m_cboMethod, 6);
    // The amount and the three date boxes are capped at 140 pixels and the method box at 240;
    // column 1 takes the remaining width.
    for (QWidget* w : {static_cast<QWidget*>(m_txtAmount), static_cast<QWidget*>(m_dtpOpenDate),
                       static_cast<QWidget*>(m_dtpStartDate), static_cast<QWidget*>(m_dtpEndDate)})
        w->setMaximumWidth(140);
    m_cboMethod->setMaximumWidth(240);
    grid->setColumnStretch(1, 1);
    return grid;
}

void AmortizableItemDialog::buildMonthlyHintAndAttachments(QVBoxLayout* outer)
{
    auto* monthly = new QHBoxLayout;
    auto* hint = named<QLabel>(
        this, QStringLiteral("Label8"),
        QStringLiteral("To view or edit the monthly amortization amounts, click Monthly Amounts."));
    hint->setWordWrap(true);
    // The hint takes the spare width and wraps, leaving the button at its natural size.
    monthly->addWidget(hint, 1);
    monthly->addWidget(m_cmdMonthlyAmounts);
    outer->addLayout(monthly);

    outer->addWidget(named<DividerLine>(this, QStringLiteral("DividerLine1")));
    m_ctlAttachedFiles1 = named<ctlAttachedFiles>(this, QStringLiteral("ctlAttachedFiles1"));
    outer->addWidget(m_ctlAttachedFiles1);
    outer->addWidget(named<DividerLine>(this, QStringLiteral("DividerLine2")));
}

AmortizableItemDialog::SaveCancel AmortizableItemDialog::buildButtons(QVBoxLayout* outer)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The doubled ampersand shows a literal "&", and S is the mnemonic.
    auto* ok = named<QPushButton>(this, QStringLiteral("OKButton"), QStringLiteral("&Save && Exit"));
    auto* cancel = named<QPushButton>(this, QStringLiteral("CancelButton"), QStringLiteral("&Cancel"));
    DialogBehaviour::setCausesValidation(cancel, false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    return {ok, cancel};
}

void AmortizableItemDialog::setTabOrders(const SaveCancel& buttons)
{
    setTabOrder(m_txtDesc, m_txtAmount);
    setTabOrder(m_txtAmount, m_txtComment);
    setTabOrder(m_txtComment, m_dtpOpenDate);
    setTabOrder(m_dtpOpenDate, m_dtpStartDate);
    setTabOrder(m_dtpStartDate, m_dtpEndDate);
    // The method box is not in this chain because it takes no focus.
    setTabOrder(m_dtpEndDate, m_cmdMonthlyAmounts);
    setTabOrder(m_cmdMonthlyAmounts, buttons.save);
    setTabOrder(buttons.save, buttons.cancel);

}

void AmortizableItemDialog::wireBoxes(const SaveCancel& buttons)
{
    // Each box writes into the item as it changes; the amount once it is accepted.
    connect(m_txtDesc, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_item)
            m_item->setDescription(t);
    });
    connect(m_txtComment, &QPlainTextEdit::textChanged, this, [this] {
        if (m_item)
            m_item->setComment(m_txtComment->toPlainText());
    });
    // The amount reaches the item only once the box accepts it, not on each keystroke; the
    // assignment writes through the item's amount.
    connect(m_txtAmount, &AmountBox::amountAccepted, this, [this] {
        if (m_item)
            m_item->getAmount() = m_txtAmount->amount();
    });
    connect(m_dtpOpenDate, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_item)
            m_item->setOpenDate(t);
    });
    connect(m_dtpStartDate, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_item)
            m_item->setStartDate(t);
    });
    connect(m_dtpEndDate, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_item)
            m_item->setEndDate(t);
    });

    connect(m_cmdMonthlyAmounts, &QPushButton::clicked, this,
            [this] { DialogBehaviour::guardedCommitted(this, [this] { monthlyAmounts(); }); });
    connect(buttons.save, &QPushButton::clicked, this, &AmortizableItemDialog::save);
    // Cancel goes through the overridden reject, so the item's edit is cancelled.
    connect(buttons.cancel, &QPushButton::clicked, this, &AmortizableItemDialog::reject);
}

void AmortizableItemDialog::initialize(AmortizableItem& item, const QString& recDate)
{
    // Passed, with the item's open date, to the notice shown after a successful save.
    m_recDate = recDate;
    m_item = nullptr; // nothing is written back while the boxes are filled
    // Each opening starts on the first method, whatever the item.
    m_cboMethod->setCurrentIndex(0);
    m_titlePanel->initialize(PrepaidRules::itemDialogTitle(item.getGLAccount().get()));
    m_item = &item;
    showItem();
    // beginEdit starts only after the boxes show the item's stored values.
    item.beginEdit();
    m_txtDesc->setFocus();
}

void AmortizableItemDialog::showItem()
{
    m_dtpOpenDate->setText(m_item->getOpenDate());
    m_dtpStartDate->setText(m_item->getStartDate());
    m_dtpEndDate->setText(m_item->getEndDate());
    m_txtAmount->setAmount(m_item->getAmount());
    {
        // A stored comment is shown whole, even one longer than what may be typed.
        const QSignalBlocker block(m_txtComment);
        m_txtComment->setPlainText(m_item->getComment());
    }
    m_txtDesc->setText(m_item->getDescription());

    // An item with no account gives attachment account id 0 and an empty account number.
    const auto& account = m_item->getGLAccount();
    m_ctlAttachedFiles1->setAccountId(account ? account->getID().toInt() : 0,
                                      account ? account->getNumber() : QString());
    // An item without an id, one not yet stored, gets record id 0; toInt also turns a non-numeric
    // id into 0.
    m_ctlAttachedFiles1->setRecItemId(m_item->getID().isEmpty() ? 0 : m_item->getID().toInt());
    m_ctlAttachedFiles1->setItemType(0);
    m_ctlAttachedFiles1->intitalize();
    // Only a stored item, with id 1 or more, has documents to list.
    if (m_ctlAttachedFiles1->getRecItemId() >= 1)
        m_ctlAttachedFiles1->loadListView();
}

bool AmortizableItemDialog::datesValid()
{
    const struct
    {
        DateBox* box;
        QString message;
    } boxes[] = {{m_dtpOpenDate, PrepaidRules::openDateInvalidMessage()},
                 {m_dtpStartDate, PrepaidRules::startDateInvalidMessage()},
                 {m_dtpEndDate, PrepaidRules::endDateInvalidMessage()}};
    // The boxes are checked in the order open, begin, end, and the first empty box stops the
    // check, so later boxes are not committed. For example, a valid open date and an empty begin
    // date show the begin-date message with focus in that box.
    for (const auto& b : boxes) {
        // The box shows the normalised date, and so does the item.
        b.box->commit();
        if (b.box->date().isEmpty()) {
            inform(b.message);
            b.box->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

void AmortizableItemDialog::monthlyAmounts()
{
    if (!m_item)
        return;
    // validate runs on the item each time, before the schedule dialog opens on it.
    m_item->validate();
    AmortizationDialog dialog(this);
    dialog.initialize(*m_item);
    // Runs through m_runDialog rather than exec, so a test runner can answer the dialog.
    m_runDialog(dialog);
}

void AmortizableItemDialog::save()
{
    DialogBehaviour::guardedCommitted(this, [this] {
        // With no item bound, nothing happens; a failed date check has already told the user why.
        if (!m_item || !datesValid())
            return;
        const QString missing =
            PrepaidRules::missingFieldsMessage(m_item->getAmount(), m_item->getDescription());
        // A non-empty message names what is missing among the amount and the description, and is
        // shown as given.
        if (!missing.isEmpty()) {
            inform(missing);
            return;
        }
        // Nothing is written for an item that ends before it begins.
        if (!ARDateField(m_item->getEndDate()).isAfter(ARDateField(m_item->getStartDate()))) {
            inform(PrepaidRules::endDateNotAfterStartMessage());
            m_dtpEndDate->setFocus(Qt::OtherFocusReason);
            return;
        }
        m_item->applyEdit();
        // A new item has just received its id: its documents are stored under it.
        m_ctlAttachedFiles1->setRecItemId(m_item->getID().toInt());
        m_ctlAttachedFiles1->SaveFiles();
        // accept hides the dialog before the listing notice is shown.
        accept();
        MsgBoxUtil::displayListedLaterNotice(
            {MsgBoxUtil::listedLaterText(QStringLiteral("prepaid item"), m_item->getOpenDate(), m_recDate)});
    });
}

void AmortizableItemDialog::reject()
{
    // Esc and the close box also end here, because QDialog routes both through reject; a dialog
    // with no bound item just closes.
    if (m_item)
        m_item->cancelEdit();
    QDialog::reject();
}
