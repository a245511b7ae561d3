/*
 * Builds the dialog every reconciliation kind shares: a title band, a tab with the sign-off panel,
 * a grid of kind fields, a kind area, the reconciling item list with the difference label, a
 * lazily built account tab, the attachments and the button row. initialize runs a fixed order:
 * load (a virtual call), show the difference, fill the panels and the kind fields, load the
 * attachments, and only then begin the balance's edit. The difference is shown again whenever the
 * sign-off amount, the items' total or the target amount changes. Save vouches for the shown
 * evidence and stores the balance with its files, putting the balance back when either is refused.
 * TwoLevelRecDialog adds preview and print through a two-level report.
 */
#include "recdialogframe.h"

#include "accountpanels.h"
#include "amountbox.h"
#include "apperror.h"
#include "baserecpanel.h"
#include "ctlattachedfiles.h"
#include "dialogbehaviour.h"
#include "glaccount.h"
#include "global.h"
#include "gridview.h"
#include "recitemlistpanel.h"
#include "recresources.h"
#include "recrules.h"
#include "reportoutput.h"
#include "titlepanels.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using DialogBehaviour::named;

namespace {

// The last control of a panel that takes the focus by Tab.
QWidget* lastInTabOrder(QWidget* panel)
{
    // Walks the focus chain from the panel until it leaves the panel's descendants or wraps back
    // to the panel, keeping the last widget that accepts Tab. It returns the panel itself when no
    // child does.
    QWidget* last = panel;
    for (QWidget* w = panel->nextInFocusChain(); w != panel && panel->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            last = w;
    return last;
}

} // namespace

RecDialogFrame::RecDialogFrame(Kind kind, QWidget* parent) : QDialog(parent), m_kind(std::move(kind))
{
    setObjectName(m_kind.objectName);
    setWindowTitle(m_kind.caption);
    DialogBehaviour::useTahoma(this);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_titlePanel = new RecDialogTitlePanel(this);
    top->addWidget(m_titlePanel, 1);
    top->addWidget(named<TutorialButton>(this, QStringLiteral("TutorialButton1")), 0, Qt::AlignTop);
    outer->addLayout(top);

    // The pages go into the tabs empty and are filled in place: a page moved in whole would carry
    // the tabs' font and palette down through every one of its controls again.
    m_tabs = named<QTabWidget>(this, QStringLiteral("SSTab1"));
    auto* recTab = new QWidget;
    m_tabs->addTab(recTab, QStringLiteral("Reconciliation"));
    // The account's page is built the first time it is shown: most reconciliations never look at it.
    m_accountPage = new QWidget;
    m_tabs->addTab(m_accountPage, QStringLiteral("&Account Information"));
    auto* rec = new QVBoxLayout(recTab);
    m_baseRecPanel = new BaseRecPanel(recTab);
    rec->addWidget(m_baseRecPanel);
    m_fields = new QGridLayout;
    // Column 1 stretches, so the fields take the width that the labels in column 0 leave.
    m_fields->setColumnStretch(1, 1);
    rec->addLayout(m_fields);
    m_kindArea = new QVBoxLayout;
    rec->addLayout(m_kindArea);
    rec->addWidget(named<QLabel>(recTab, m_kind.itemsLabelName, m_kind.itemsLabel));
    m_recItemListPanel = new RecItemListPanel(recTab);
    rec->addWidget(m_recItemListPanel, 1);
    // The item panel supplies its own button row; a stretch pushes the difference caption and
    // figure to the right end of it.
    QHBoxLayout* itemButtons = m_recItemListPanel->addItemButtons(recTab);
    itemButtons->addStretch();
    itemButtons->addWidget(
        named<QLabel>(recTab, m_kind.differenceLabelName, QStringLiteral("Unidentified Difference:")));
    m_lblDifference = named<QLabel>(recTab, QStringLiteral("lblDifference"));
    // The figure keeps a minimum width and right alignment, so the amounts line up as they change.
    m_lblDifference->setMinimumWidth(110);
    m_lblDifference->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_lblDifference->font();
    bold.setBold(true);
    m_lblDifference->setFont(bold);
    itemButtons->addWidget(m_lblDifference);
    rec->addLayout(itemButtons);
    outer->addWidget(m_tabs, 1);

    m_ctlAttachedFiles11 = named<ctlAttachedFiles1>(this, QStringLiteral("ctlAttachedFiles11"));
    outer->addWidget(m_ctlAttachedFiles11);
    outer->addWidget(named<DividerLine>(this, QStringLiteral("DividerLine2")));

    auto* buttons = new QHBoxLayout;
    auto* cmdPrint = named<QPushButton>(this, QStringLiteral("cmdPrint"), QStringLiteral("Pre&view Report"));
    auto* btnPrint = named<QPushButton>(this, m_kind.printButtonName, QStringLiteral("&Print Report"));
    auto* cmdOK = named<QPushButton>(this, QStringLiteral("cmdOK"), QStringLiteral("&Save && Exit"));
    auto* cmdCancel = named<QPushButton>(this, QStringLiteral("CmdCancel"), QStringLiteral("&Cancel"));
    DialogBehaviour::setCausesValidation(cmdCancel, false);
    buttons->addWidget(cmdPrint);
    buttons->addWidget(btnPrint);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    outer->addLayout(buttons);
    DialogBehaviour::noAutoDefault(this);
    resize(760, 720);

    // Preview and print run through run. Save wraps its own work in run, and Cancel goes straight
    // to reject.
    connect(cmdPrint, &QPushButton::clicked, this, [this] { run([this] { previewReport(); }); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { run([this] { printReport(); }); });
    connect(cmdOK, &QPushButton::clicked, this, &RecDialogFrame::save);
    connect(cmdCancel, &QPushButton::clicked, this, &RecDialogFrame::reject);
    // Both signals show the difference again. The target box connects the same way in
    // addTargetAmountBox.
    connect(m_baseRecPanel, &BaseRecPanel::AmountChanged, this, &RecDialogFrame::updateDifference);
    connect(m_recItemListPanel, &RecItemListPanel::TotalAmountChanged, this, &RecDialogFrame::updateDifference);
    // The account page is built the first time its tab becomes current; showAccountInfo does
    // nothing on later visits.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_tabs->widget(index) == m_accountPage)
            showAccountInfo();
    });
}

RecDialogFrame::~RecDialogFrame() = default;

void RecDialogFrame::initialize(GLAccount& account, QString& recDate)
{
    // The dialog keeps its own copy of the account in a shared pointer, which the load and the
    // panels use from here on.
    m_account = std::make_shared<GLAccount>(account);
    loadReconciliation(m_account, recDate);
    // Shown here rather than in the overrides, so every kind shows the difference once everything
    // has loaded.
    updateDifference();
    setWindowTitle(RecDialogResource().getDialogTitle(*balance().getGLAccount()));
    m_titlePanel->initialize(balance());
    m_baseRecPanel->initialize(balance());
    // The account panel exists only if the account tab was already visited; otherwise
    // showAccountInfo fills it later from m_account.
    if (m_accountInfoPanel)
        m_accountInfoPanel->initialize(*m_account);
    // Only kinds that called addTargetAmountBox have a target box to fill.
    if (m_txtTargetAmount)
        m_txtTargetAmount->setAmount(balance().getTargetAmount());
    fillKindFields();
    m_ctlAttachedFiles11->setAccountId(m_account->getID().toInt(), m_account->getNumber());
    m_ctlAttachedFiles11->setItemType(2);
    m_ctlAttachedFiles11->setDocCheckDate(recDate);
    m_ctlAttachedFiles11->intitalize();
    // The document list is loaded only for an account id of 1 or more.
    if (m_ctlAttachedFiles11->getAccountId() >= 1)
        m_ctlAttachedFiles11->loadListView();
    // The edit begins last, so Cancel returns the balance to its state as loaded, not to anything
    // earlier.
    balance().beginEdit();
}

void RecDialogFrame::showAccountInfo()
{
    if (m_accountInfoPanel)
        return;
    auto* layout = new QVBoxLayout(m_accountPage);
    layout->setContentsMargins(0, 0, 0, 0);
    m_accountInfoPanel = new AccountInfoPanel(m_accountPage);
    layout->addWidget(m_accountInfoPanel);
    // Its controls take the focus by Tab where the page stands: before the documents'. (A control
    // that takes no focus has no place in the order to follow.)
    QWidget* previous = m_ctlAttachedFiles11->previousInFocusChain();
    // Steps back from the attachments past controls that take no focus, stopping at the dialog, to
    // find the control the account page's controls should follow.
    while (previous->focusPolicy() == Qt::NoFocus && previous != this)
        previous = previous->previousInFocusChain();
    QList<QWidget*> controls;
    // Gathers, in focus-chain order, only the panel's descendants that accept Tab.
    for (QWidget* w = m_accountInfoPanel->nextInFocusChain(); m_accountInfoPanel->isAncestorOf(w);
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            controls.append(w);
    for (QWidget* control : controls) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
    // Before initialize there is no account yet, and the panel is left empty until initialize
    // fills it.
    if (m_account)
        m_accountInfoPanel->initialize(*m_account);
    m_accountInfoPanel->show();
}

void RecDialogFrame::loadReconciliation(const std::shared_ptr<GLAccount>& account, QString& recDate)
{
    m_glAccountBalance.Load(account, recDate);
    // EveryType lists items of every type, not only m_kind.itemTypeCode, which is the type New
    // creates.
    m_recItemListPanel->load(m_items, m_kind.itemTypeCode, *account, recDate, RecItemListPanel::Listed::EveryType);
    // The documents are read once here; shownEvidence vouches for this snapshot, not for a later
    // read.
    m_documents = DocumentsShown::read(Global::getConnection(), account->getID(), recDate);
}

void RecDialogFrame::showDialog()
{
    exec();
}

void RecDialogFrame::showEvent(QShowEvent* event)
{
    // Placed only once, on the first show the program asks for; later shows keep wherever the user
    // moved the dialog. For example, with an available width of 1920 and a width of 760, x is 0 +
    // (1920 - 760) / 2 = 580.
    if (!event->spontaneous() && !m_placed) {
        // 50 twips above the top of the screen, centred across it.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.left() + (area.width() - width()) / 2, area.top() - GridView::pixelsOfTwips(this, 50));
        }
        // Set even when no screen is found, so placement is not tried again.
        m_placed = true;
    }
    QDialog::showEvent(event);
}

ARCurrency RecDialogFrame::unidentifiedDifference()
{
    // Without a kind's override, the reconciling items' total is all the evidence there is.
    return balance().getUnidentifiedDifference(m_recItemListPanel->getTotalAmount());
}

ReconciliationEvidence RecDialogFrame::shownEvidence()
{
    ReconciliationEvidence shown;
    shown.addItems(m_recItemListPanel->getItems());
    shown.setDocuments(m_documents);
    return shown;
}

std::optional<ARCurrency> RecDialogFrame::difference()
{
    // The computation is handed to RecRules as a callable, so an overflow inside it becomes an
    // empty result rather than an error.
    return RecRules::difference([this] { return unidentifiedDifference(); });
}

void RecDialogFrame::updateDifference()
{
    DialogBehaviour::showFigure(m_lblDifference, [this] { return RecRules::differenceText(difference()); });
}

void RecDialogFrame::addField(QLabel* label, QWidget* field)
{
    // Each call takes the next free row, so fields appear in the order they are added.
    const int row = m_fields->rowCount();
    label->setBuddy(field);
    // A one-line box keeps its own width, at the left, beside its label; a taller one takes the
    // row, its label at its top.
    const bool oneLine = field->sizePolicy().verticalPolicy() == QSizePolicy::Fixed;
    m_fields->addWidget(label, row, 0, oneLine ? Qt::AlignVCenter : Qt::AlignTop);
    m_fields->addWidget(field, row, 1, oneLine ? Qt::AlignLeft : Qt::Alignment());
    followInTabOrder(field);
}

// The first control follows the sign-off panel's last tab stop, and each later one follows the one
// before. For example, a prepaid dialog's list follows its fields, then New, Edit and Delete
// follow in that order.
void RecDialogFrame::followInTabOrder(QWidget* widget)
{
    QWidget::setTabOrder(m_lastField ? m_lastField : lastInTabOrder(m_baseRecPanel), widget);
    m_lastField = widget;
}

AmountBox* RecDialogFrame::addTargetAmountBox(const QString& caption)
{
    m_txtTargetAmount = named<AmountBox>(this, QStringLiteral("txtTargetAmount"));
    // The box is capped to the width of a wide sample amount plus 16 pixels.
    m_txtTargetAmount->setMaximumWidth(m_txtTargetAmount->fontMetrics().horizontalAdvance(
                                           QStringLiteral("(999,999,999,999.99)")) + 16);
    addField(named<QLabel>(this, QStringLiteral("Label1"), caption), m_txtTargetAmount);
    connect(m_txtTargetAmount, &AmountBox::amountAccepted, this, [this] {
        // The accepted amount is written through the reference the balance returns.
        balance().getTargetAmount() = m_txtTargetAmount->amount();
        updateDifference();
    });
    return m_txtTargetAmount;
}

void RecDialogFrame::run(const std::function<void()>& work)
{
    DialogBehaviour::guardedCommitted(this, work);
}

void RecDialogFrame::save()
{
    run([this] {
        // The sign-off panel decides whether the current difference may be saved; when it refuses,
        // nothing is stored and the dialog stays open.
        if (!m_baseRecPanel->explainsDifference(difference()))
            return;
        // The balance and its documents are stored as one: when either is refused, nothing is,
        // and the balance is as it was before, edit and all, so Save & Exit can try again.
        const GLAccountBalance before = balance();
        try {
            balance().vouchFor(shownEvidence());
            // applyEdit runs from inside SaveFiles, so the balance is stored during the files'
            // save rather than before it.
            m_ctlAttachedFiles11->SaveFiles([this] { balance().applyEdit(); });
        } catch (const AppError& e) {
            // The copy taken before the attempt replaces whatever vouchFor or applyEdit changed,
            // before the panel handles the error.
            balance() = before;
            m_baseRecPanel->handleDataValidationError(e);
            return;
        }
        // Stored: from here Cancel returns to what was stored.
        balance().beginEdit();
        accept();
    });
}

void RecDialogFrame::reject()
{
    // The edit is cancelled before the dialog closes.
    balance().cancelEdit();
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------------

TwoLevelRecDialog::TwoLevelRecDialog(Kind kind, TwoLevelRecReport::Kind report, QWidget* parent)
    : RecDialogFrame(std::move(kind), parent), m_report(report)
{
}

void TwoLevelRecDialog::previewReport()
{
    // A new report of the kind given at construction is built for each preview and shown modally.
    TwoLevelRecReport report(m_report);
    report.initialize(balance(), recItemListPanel()->getItems());
    ReportOutput::show(report.report(), this, ReportOutput::Modality::Modal);
}

void TwoLevelRecDialog::printReport()
{
    PrintReport(balance(), recItemListPanel()->getItems());
}

bool TwoLevelRecDialog::PrintReport(const GLAccountBalance& balance, const ReconcilingItemList& items)
{
    // Made on the first print and reused afterwards; each print fills it again from the values
    // passed in.
    if (!m_printReport)
        m_printReport = std::make_unique<TwoLevelRecReport>(m_report);
    m_printReport->initialize(balance, items);
    return ReportOutput::print(m_printReport->report(), this);
}
