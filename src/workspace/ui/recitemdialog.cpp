/*
 * Edits one reconciling item, owned by the caller, through a modal dialog that holds only a
 * pointer to it. The constructor builds the date, amount and description fields, a group of four
 * timing boxes and the attachments, then wires each field to write into the item as it changes.
 * initialize points the dialog at the item, fills the fields and begins the item's edit; the two
 * date boxes are checked when the focus leaves them. Save checks the dates with RecItemRules,
 * applies the edit, stores the attachments under the item's id, closes the dialog and shows a
 * notice.
 */
#include "recitemdialog.h"

#include "amountbox.h"
#include "ctlattachedfiles.h"
#include "datebox.h"
#include "daterules.h"
#include "dialogbehaviour.h"
#include "glaccount.h"
#include "msgboxutil.h"
#include "prompter.h"
#include "reconcilingitem.h"
#include "recresources.h"
#include "recrules.h"
#include "titlepanels.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using DialogBehaviour::named;

namespace {

// The limit applies to what is typed; initialize shows a longer stored description whole.
constexpr int kCommentLimit = 1000;
// Box i of the timing group stands for kTimingCodes[i], in the same order as the names and
// captions in buildTimingBoxes.
const QString kTimingCodes[4] = {QStringLiteral("R"), QStringLiteral("T"), QStringLiteral("L"),
                                 QStringLiteral("U")};

void say(const QString& text)
{
    Prompter::show(Prompter::applicationTitle(), text);
}

// Runs a handler when the widget gains or loses the focus.
class FocusHook final : public QObject
{
public:
    using Handler = std::function<void(const QFocusEvent&)>;
    // The hook is parented to the widget, so it is destroyed with it.
    FocusHook(QWidget* widget, QEvent::Type type, Handler handler)
        : QObject(widget), m_type(type), m_handler(std::move(handler))
    {
        widget->installEventFilter(this);
    }

protected:
    // It never consumes the event, so the widget still gets its focus change. The cast holds
    // because both hooks in this file watch focus events only.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_handler(*static_cast<QFocusEvent*>(event));
        return false;
    }

private:
    QEvent::Type m_type;
    Handler m_handler;
};

} // namespace

// Timing boxes sit in column 2 across rows 0 to 2, beside the date and amount fields. The tab
// orders are set only after every widget exists, and the wiring comes last.
RecItemDialog::RecItemDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RecItemDialog"));
    setWindowTitle(QStringLiteral("List or Reconciling Item"));
    DialogBehaviour::useTahoma(this);
    auto* outer = new QVBoxLayout(this);
    m_titlePanel = named<SimpleDialogTitlePanel>(this, QStringLiteral("m_titlePanel"));
    outer->addWidget(m_titlePanel);
    QGridLayout* grid = buildFields();
    grid->addWidget(buildTimingBoxes(), 0, 2, 3, 1);
    outer->addLayout(grid);
    buildAttachmentsAndButtons(outer);
    DialogBehaviour::noAutoDefault(this);
    setTabOrders();
    wireFields();
    // Divides by 15 to turn twips into pixels at 96 dots per inch: 5600 / 15 gives 373 and 1100 /
    // 15 gives 73 in integer division.
    move(5600 / 15, 1100 / 15);
}

QGridLayout* RecItemDialog::buildFields()
{
    auto* grid = new QGridLayout;
    m_lblOpenDate = named<QLabel>(this, QStringLiteral("lblOpenDate"), QStringLiteral("Open Date:"));
    m_dtpOpenDate = named<DateBox>(this, QStringLiteral("dtpOpenDate"));
    m_dtpOpenDate->setMaxLength(10);
    m_lblOpenDate->setBuddy(m_dtpOpenDate);
    m_ChkCloseDate = named<QCheckBox>(this, QStringLiteral("ChkCloseDate"), QStringLiteral("Clos&e Date:"));
    m_lblClosedDate = named<QLabel>(this, QStringLiteral("lblClosedDate"), QStringLiteral("Close Date:"));
    m_lblClosedDate->hide(); // the check box's caption stands in its place
    m_dtpCloseDate = named<DateBox>(this, QStringLiteral("dtpCloseDate"));
    m_dtpCloseDate->setMaxLength(10);
    m_lblAmount = named<QLabel>(this, QStringLiteral("lblAmount"), QStringLiteral(" Amount:"));
    m_txtAmount = named<AmountBox>(this, QStringLiteral("txtAmount"));
    m_lblAmount->setBuddy(m_txtAmount);
    m_lblDesc = named<QLabel>(this, QStringLiteral("lblDesc"), QStringLiteral("Description:"));
    m_txtComment = named<QPlainTextEdit>(this, QStringLiteral("txtComment"));
    // Tab moves the focus on instead of typing a tab character, so the description fits into the
    // tab order.
    m_txtComment->setTabChangesFocus(true);
    m_txtComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DialogBehaviour::limitLength(m_txtComment, kCommentLimit);
    m_lblDesc->setBuddy(m_txtComment);
    grid->addWidget(m_lblOpenDate, 0, 0);
    grid->addWidget(m_dtpOpenDate, 0, 1);
    grid->addWidget(m_ChkCloseDate, 1, 0);
    grid->addWidget(m_dtpCloseDate, 1, 1);
    grid->addWidget(m_lblAmount, 2, 0);
    grid->addWidget(m_txtAmount, 2, 1);
    grid->addWidget(m_lblDesc, 3, 0, Qt::AlignTop);
    // The description spans columns 1 and 2 in row 3, under the timing group.
    grid->addWidget(m_txtComment, 3, 1, 1, 2);

    return grid;
}

QGroupBox* RecItemDialog::buildTimingBoxes()
{
    auto* frame = named<QGroupBox>(this, QStringLiteral("Frame1"));
    auto* frameLayout = new QVBoxLayout(frame);
    const QString names[4] = {QStringLiteral("optReqadjustment"), QStringLiteral("optTiming"),
                              QStringLiteral("OptListComp"), QStringLiteral("optUnresolved")};
    const QString captions[4] = {QStringLiteral("&Required Adjustment"), QStringLiteral("&Timing Item"),
                                 QStringLiteral("&List Component"), QStringLiteral("&Unresolved")};
    for (int i = 0; i < 4; ++i) {
        m_timing[i] = named<QCheckBox>(frame, names[i], captions[i]);
        frameLayout->addWidget(m_timing[i]);
        const QString code = kTimingCodes[i];
        connect(m_timing[i], &QCheckBox::clicked, this,
                [this, code](bool ticked) { timingClicked(code, ticked); });
        // A timing box the focus reaches while it is unticked becomes the chosen timing, so that
        // tabbing through the boxes picks each in turn.
        QCheckBox* box = m_timing[i];
        // When the focus arrives on an unticked box for a reason isMovingOn accepts, that box's
        // code becomes the timing.
        new FocusHook(box, QEvent::FocusIn,
                      DialogBehaviour::whileWhole(this, [this, box, code](const QFocusEvent& e) {
                          if (DialogBehaviour::isMovingOn(e.reason()) && !box->isChecked())
                              setTiming(code);
                      }));
    }
    return frame;
}

void RecItemDialog::buildAttachmentsAndButtons(QVBoxLayout* outer)
{
    auto* divider = new DividerLine(this);
    outer->addWidget(divider);
    m_ctlAttachedFiles1 = named<ctlAttachedFiles>(this, QStringLiteral("ctlAttachedFiles1"));
    outer->addWidget(m_ctlAttachedFiles1);
    auto* divider2 = new DividerLine(this);
    divider2->setObjectName(QStringLiteral("DividerLine2"));
    outer->addWidget(divider2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_OKButton = named<QPushButton>(this, QStringLiteral("OKButton"), QStringLiteral("&Save && Exit"));
    m_CancelButton = named<QPushButton>(this, QStringLiteral("CancelButton"), QStringLiteral("&Cancel"));
    DialogBehaviour::setCausesValidation(m_CancelButton, false);
    buttons->addWidget(m_OKButton);
    buttons->addWidget(m_CancelButton);
    outer->addLayout(buttons);
}

// Sets the chain as follows: description, amount, close-date check, close date, Save, Cancel, the
// first three timing boxes, the open date, the last timing box, then the attachments.
void RecItemDialog::setTabOrders()
{
    setTabOrder(m_txtComment, m_txtAmount);
    setTabOrder(m_txtAmount, m_ChkCloseDate);
    setTabOrder(m_ChkCloseDate, m_dtpCloseDate);
    setTabOrder(m_dtpCloseDate, m_OKButton);
    setTabOrder(m_OKButton, m_CancelButton);
    setTabOrder(m_CancelButton, m_timing[0]);
    setTabOrder(m_timing[0], m_timing[1]);
    setTabOrder(m_timing[1], m_timing[2]);
    setTabOrder(m_timing[2], m_dtpOpenDate);
    setTabOrder(m_dtpOpenDate, m_timing[3]);
    setTabOrder(m_timing[3], m_ctlAttachedFiles1);

}

// Every writer checks m_item, so nothing is written before initialize or while it sets the labels.
void RecItemDialog::wireFields()
{
    // Each field writes into the item as it changes or is accepted.
    connect(m_dtpOpenDate, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_item)
            m_item->setOpenDate(text);
    });
    // Unlike the other fields, the amount reaches the item only when the box accepts it.
    connect(m_txtAmount, &AmountBox::amountAccepted, this, [this] {
        if (m_item)
            m_item->getAmount() = m_txtAmount->amount();
    });
    connect(m_txtComment, &QPlainTextEdit::textChanged, this, [this] {
        if (m_item)
            m_item->setComment(m_txtComment->toPlainText());
    });
    connect(m_ChkCloseDate, &QCheckBox::clicked, this, [this](bool ticked) { closeDateClicked(ticked); });
    // When the focus leaves the check box and the close date can be edited, its text is selected
    // so that typing replaces it.
    new FocusHook(m_ChkCloseDate, QEvent::FocusOut,
                  DialogBehaviour::whileWhole(this, [this](const QFocusEvent&) {
                      if (m_dtpCloseDate->isEnabled())
                          m_dtpCloseDate->selectAll();
                  }));
    // An empty open date and an unreadable one get different messages; in both cases the focus
    // stays in the box.
    LeaveCheck::install(
        m_dtpOpenDate, [this] { return openDateLeft(); },
        [this] {
            say(m_dtpOpenDate->text().trimmed().isEmpty() ? RecItemRules::openDateEmptyMessage()
                                                          : RecItemRules::openDateInvalidMessage());
        });
    LeaveCheck::install(
        m_dtpCloseDate, [this] { return closeDateLeft(); },
        [] { say(RecItemRules::closeDateInvalidMessage()); });
    connect(m_OKButton, &QPushButton::clicked, this, [this] { save(); });
    connect(m_CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void RecItemDialog::initialize(ReconcilingItem& item, const GLAccount& account, const QString& recDate)
{
    m_item = nullptr; // nothing is written back while the dialog is filled
    m_recDate = recDate;
    RecItemResource resource;
    resource.initialize(item.getType().getCode());
    setWindowTitle(resource.getDialogCaption());
    m_titlePanel->initialize(resource.getMainHeadingText(account));
    m_lblOpenDate->setText(resource.getOpenDateLabel() + QLatin1Char(':'));
    m_lblDesc->setText(resource.getDescriptionLabel() + QLatin1Char(':'));
    m_lblAmount->setText(resource.getAmountLabel() + QLatin1Char(':'));
    m_lblClosedDate->setText(resource.getClosedDateLabel() + QLatin1Char(':'));

    // From here the field writers act on the item.
    m_item = &item;
    // An item without an open date takes whatever the box already shows.
    if (!item.getOpenDate().isEmpty())
        m_dtpOpenDate->setText(item.getOpenDate());
    else
        item.setOpenDate(m_dtpOpenDate->text());
    m_dtpOpenDate->selectAll();

    // closeDateClicked(true) copies the box's text to the item's close date, and with m_editMode
    // now set it neither enables the box nor moves the focus there.
    if (!item.getCloseDate().isEmpty()) {
        m_dtpCloseDate->setText(item.getCloseDate());
        m_editMode = QStringLiteral("EDIT_MODE");
        m_ChkCloseDate->setChecked(true);
        closeDateClicked(true);
    } else {
        // Without a close date the box stays disabled until the check box is ticked.
        m_dtpCloseDate->setEnabled(false);
    }
    m_txtAmount->setAmount(item.getAmount());
    {
        // A stored description is shown whole, even one longer than what may be typed.
        const QSignalBlocker block(m_txtComment);
        m_txtComment->setPlainText(item.getComment());
    }
    setTiming(RecItemRules::timingCode(item.getReqTiming()));

    m_ctlAttachedFiles1->setAccountId(account.getID().toInt(), account.getNumber());
    // A new item has no id yet, so the attachments use 0 until save assigns one.
    m_ctlAttachedFiles1->setRecItemId(item.getID().isEmpty() ? 0 : item.getID().toInt());
    m_ctlAttachedFiles1->setItemType(1);
    m_ctlAttachedFiles1->intitalize();
    // The item's documents are listed only for an id of 1 or more, meaning a stored item.
    if (m_ctlAttachedFiles1->getRecItemId() >= 1)
        m_ctlAttachedFiles1->loadListView();
    // The edit begins after the fields are filled, so the values written during filling are part
    // of the state it starts from.
    item.beginEdit();
    m_txtComment->setFocus();
}

void RecItemDialog::setTiming(const QString& code)
{
    // Only the box matching the code is ticked; a code that matches none, such as an empty one,
    // leaves all four unticked.
    for (int i = 0; i < 4; ++i)
        m_timing[i]->setChecked(kTimingCodes[i] == code);
    if (m_item)
        m_item->setReqTiming(code);
}

// For example, with the timing "T", unticking the Timing box ticks it again; ticking the Required
// Adjustment box selects "R" and unticks the others. Unticking a box that is not the item's timing
// clears the item's timing.
void RecItemDialog::timingClicked(const QString& code, bool ticked)
{
    // The boxes act as one choice: clearing the chosen box keeps it chosen.
    if (ticked || (m_item && m_item->getReqTiming() == code))
        setTiming(code);
    else if (m_item)
        m_item->setReqTiming(QString());
}

void RecItemDialog::closeDateClicked(bool ticked)
{
    if (!m_item)
        return;
    // Unticking empties and disables the box and clears the item's close date.
    if (!ticked) {
        m_dtpCloseDate->clear();
        m_dtpCloseDate->setEnabled(false);
        m_item->setCloseDate(QString());
        return;
    }
    if (!m_item->getCloseDate().isEmpty()) {
        m_item->setCloseDate(m_dtpCloseDate->text());
    } else {
        // The day after the open date; with no open date yet nothing is proposed and the date is
        // asked for at Save.
        const QString proposal = RecItemRules::dayAfter(m_item->getOpenDate());
        m_dtpCloseDate->setText(proposal);
        m_item->setCloseDate(proposal);
    }
    // Only while m_editMode is empty is the box enabled and given the focus; once initialize has
    // set it for an item with a close date, it stays set.
    if (m_editMode.isEmpty()) {
        m_dtpCloseDate->setEnabled(true);
        m_dtpCloseDate->setFocus(Qt::OtherFocusReason);
    }
}

bool RecItemDialog::openDateLeft()
{
    // Global::formatDateString gives an empty result for an empty or unreadable text, and leaving
    // the box is then refused. Setting the normalized text also writes it into the item through
    // textChanged.
    const QString normalized = Global::formatDateString(m_dtpOpenDate->text());
    if (normalized.isEmpty())
        return false;
    m_dtpOpenDate->setText(normalized);
    return true;
}

bool RecItemDialog::closeDateLeft()
{
    const QString text = m_dtpCloseDate->text();
    const QString normalized = Global::formatDateString(text);
    // An empty close date may be left; only a non-empty text that cannot be read is refused.
    if (!text.trimmed().isEmpty() && normalized.isEmpty())
        return false;
    m_dtpCloseDate->setText(normalized);
    // With the box ticked, an item that has a close date takes the normalized text. One that has
    // none takes the reconciliation date, which also replaces the box's text; for example, a blank
    // box becomes the reconciliation date.
    if (m_ChkCloseDate->isChecked() && m_item) {
        if (!m_item->getCloseDate().isEmpty()) {
            m_item->setCloseDate(normalized);
        } else {
            m_dtpCloseDate->setText(m_recDate);
            m_item->setCloseDate(m_recDate);
        }
    }
    return true;
}

void RecItemDialog::save()
{
    DialogBehaviour::guardedCommitted(this, [this] {
        if (!m_item)
            return;
        // A problem keeps the dialog open and the item's edit uncommitted.
        const QString problem = RecItemRules::datesProblem(m_item->getOpenDate(), m_ChkCloseDate->isChecked(),
                                                           m_item->getCloseDate());
        if (!problem.isEmpty()) {
            say(problem);
            return;
        }
        // The item is stored before its documents, because a new item gets the id its documents
        // are stored under only now.
        m_item->applyEdit();
        // A new item has just received its id: its documents are stored under it.
        m_ctlAttachedFiles1->setRecItemId(m_item->getID().toInt());
        m_ctlAttachedFiles1->UpdateOpenCloseDates(m_item->getOpenDate(), m_item->getCloseDate());
        m_ctlAttachedFiles1->SaveFiles();
        accept();
        // The notice comes after the dialog is accepted and compares the item's open date with the
        // reconciliation date.
        MsgBoxUtil::displayListedLaterNotice(
            {MsgBoxUtil::listedLaterText(QStringLiteral("item"), m_item->getOpenDate(), m_recDate)});
    });
}
