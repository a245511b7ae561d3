/*
 * Builds the prepaid part of a reconciliation dialog on top of the shared frame: a five-column
 * list of amortizable items, with New, Edit and Delete buttons, in the frame's kind area. Loading
 * runs the frame's own load first, then reads the items open at the balance's date and fills the
 * list. After each later change, such as an item dialog closing, a delete or an item found gone,
 * the list is read again and the difference shown again. The unidentified difference counts both
 * the reconciling items' total and the items' remaining balance at the date. Each button's work
 * goes through run, so the field being edited is committed first and any error is shown.
 */
#include "prepaidrecdialog.h"

#include "amortizableitemdialog.h"
#include "apperror.h"
#include "dialogbehaviour.h"
#include "glaccount.h"
#include "gridview.h"
#include "prepaidrules.h"
#include "prompter.h"
#include "reconciliationkind.h"
#include "reportoutput.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using DialogBehaviour::named;

namespace {

// The order is also the index into PrepaidRow's arrays. The three text columns come before
// AmountColumn, so AmountColumn (3) doubles as the count of texts, and the two amount columns
// index m_amounts by column - AmountColumn.
enum Column { DescriptionColumn, StartColumn, EndColumn, AmountColumn, BalanceColumn };

// A row of the prepaid list: the item's values as the list was filled, its amounts made into
// cell texts only when the view asks for them, which for a long list is a screenful of its rows.
class PrepaidRow : public QTreeWidgetItem
{
public:
    // The remaining balance is passed in because it depends on the reconciliation date that
    // fillAmortizableItemList holds. The key is built from the item's id so that a selected row
    // can find its item again.
    PrepaidRow(const AmortizableItem& item, const ARCurrency& balance)
        : m_texts{item.getDescription(), item.getStartDate(), item.getEndDate()},
          m_amounts{item.getAmount(), balance}, m_key(PrepaidRules::makeItemKey(item.getID()))
    {
    }

    // Answers only the roles this row owns and leaves every other role or column to the base item.
    // For example, column 4 with DisplayRole gives m_amounts[1], the balance, as locale text, and
    // column 0 with UserRole gives the key that getSelectedAmortizableItem parses.
    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole && column >= DescriptionColumn && column < AmountColumn)
            return m_texts[column];
        if (role == Qt::DisplayRole && (column == AmountColumn || column == BalanceColumn))
            return m_amounts[column - AmountColumn].toLocaleString(true);
        if (role == Qt::TextAlignmentRole && (column == AmountColumn || column == BalanceColumn))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::UserRole && column == DescriptionColumn)
            return m_key;
        return QTreeWidgetItem::data(column, role);
    }

private:
    // Sized by AmountColumn, so three entries in column order: description, start date, end date.
    QString m_texts[AmountColumn];
    // Index 0 holds the original amount and index 1 the remaining balance at the reconciliation
    // date.
    ARCurrency m_amounts[2];
    QString m_key;
};

} // namespace

// The Kind values give this dialog its object name, caption, the item type code "O", the item
// label's name and text, the difference label's name and the print button's name. The item dialog
// runs modally through exec unless setDialogRunner replaces it.
PrepaidRecDialog::PrepaidRecDialog(QWidget* parent)
    : RecDialogFrame({QStringLiteral("PrepaidRecDialog"),
                      QStringLiteral("Amortizable Prepaid Reconciliation"), QStringLiteral("O"),
                      QStringLiteral("Label2"), QStringLiteral("Reconciling Items:"),
                      QStringLiteral("Label4"), QStringLiteral("btnCmdPrintRpt")},
                     parent),
      m_runDialog([](QDialog& d) { return d.exec(); })
{
    // The widget that owns the kind area's layout parents the new controls; when that layout has
    // no parent widget yet, the dialog itself does.
    auto* host = kindArea()->parentWidget() ? kindArea()->parentWidget() : this;
    kindArea()->addWidget(
        named<QLabel>(host, QStringLiteral("Label1"), QStringLiteral("Amortizable Items:")));
    m_lvwAmortizableItemList = named<QTreeWidget>(host, QStringLiteral("lvwAmortizableItemList"));
    DialogBehaviour::useTahoma(m_lvwAmortizableItemList);
    m_lvwAmortizableItemList->setRootIsDecorated(false);
    m_lvwAmortizableItemList->setUniformRowHeights(true);
    m_lvwAmortizableItemList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvwAmortizableItemList->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Start Date"),
                                               QStringLiteral("End Date"), QStringLiteral("Original Amount"),
                                               QStringLiteral("Balance")});
    // The last column is not stretched, so the widths set in fillAmortizableItemList hold as set.
    m_lvwAmortizableItemList->header()->setStretchLastSection(false);
    m_lvwAmortizableItemList->setMinimumHeight(140);
    kindArea()->addWidget(m_lvwAmortizableItemList, 1);
    // The list follows the kind's fields in the tab order, and each button added below follows the
    // list in turn.
    followInTabOrder(m_lvwAmortizableItemList);

    auto* buttons = new QHBoxLayout;
    // Each button is named for lookup and kept from being the default button, so Enter does not
    // press it. It joins the row and the tab order, and a click runs its member function through
    // run.
    const auto add = [&](const char* name, const char* caption, void (PrepaidRecDialog::*action)()) {
        auto* button = named<QPushButton>(host, QLatin1String(name), QLatin1String(caption));
        button->setAutoDefault(false);
        buttons->addWidget(button);
        followInTabOrder(button);
        connect(button, &QPushButton::clicked, this,
                [this, action] { run([this, action] { (this->*action)(); }); });
    };
    add("cmdNewAmortizableItem", "New", &PrepaidRecDialog::newAmortizableItem);
    add("cmdEditAmortizableItem", "Edit", &PrepaidRecDialog::editSelectedAmortizableItem);
    add("cmdDeleteAmortizableItem", "Delete", &PrepaidRecDialog::deleteAmortizableItem);
    buttons->addStretch();
    kindArea()->addLayout(buttons);
    // A double click does the same as Edit, committed and guarded the same way.
    connect(m_lvwAmortizableItemList, &QTreeWidget::itemDoubleClicked, this,
            [this] { run([this] { editSelectedAmortizableItem(); }); });
}

PrepaidRecDialog::~PrepaidRecDialog() = default;

void PrepaidRecDialog::loadReconciliation(const std::shared_ptr<GLAccount>& account, QString& recDate)
{
    // The balance and every item open at the date: an account whose kind was changed lists its
    // items of other types too, so the difference is the one the review grid shows.
    // The frame shows the difference once all is loaded.
    RecDialogFrame::loadReconciliation(account, recDate);
    // The items are read with the account and date the balance actually loaded, not the
    // parameters, so the list and the balance agree.
    m_amortizableItemList.Load(balance().getGLAccount(), balance().getDate());
    fillAmortizableItemList();
}

// Used after every change to an item. Unlike loadReconciliation, it leaves the balance and the
// reconciling items as they are.
void PrepaidRecDialog::loadAmortizableItemList()
{
    m_amortizableItemList.Load(balance().getGLAccount(), balance().getDate());
    fillAmortizableItemList();
    updateDifference();
}

void PrepaidRecDialog::fillAmortizableItemList()
{
    // The list is emptied first so that a reload does not add the rows a second time; the widths
    // are set again on each fill.
    m_lvwAmortizableItemList->clear();
    QTreeWidget* view = m_lvwAmortizableItemList;
    const auto twips = [view](int t) { return GridView::pixelsOfTwips(view, t); };
    view->setColumnWidth(DescriptionColumn, twips(3850));
    // A date column is at least 1100 twips wide, and wider when the font needs more for the sample
    // date text.
    const int dateWidth =
        std::max(twips(1100), view->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")));
    view->setColumnWidth(StartColumn, dateWidth);
    view->setColumnWidth(EndColumn, dateWidth);
    // An amount column is never narrower than its heading.
    for (const int column : {AmountColumn, BalanceColumn})
        view->setColumnWidth(column, std::max(twips(1350), view->header()->sectionSizeHint(column)));
    // The date is read once, so every remaining balance in the list is computed at the same date.
    const QString date = balance().getDate();
    QList<QTreeWidgetItem*> rows;
    QList<ARCurrency> amounts, balances;
    rows.reserve(m_amortizableItemList.count());
    amounts.reserve(m_amortizableItemList.count());
    balances.reserve(m_amortizableItemList.count());
    // Amounts and balances are gathered beside the rows, so that fitAmounts can size the columns
    // from the values without reading the rows back.
    for (const auto& item : m_amortizableItemList) {
        amounts.append(item->getAmount());
        balances.append(item->getRemainingBalance(date));
        rows.append(new PrepaidRow(*item, balances.constLast()));
    }
    // All rows are added in one call rather than one at a time.
    m_lvwAmortizableItemList->addTopLevelItems(rows);
    // Every amount shows whole, however large.
    GridView::fitAmounts(view, AmountColumn, amounts);
    GridView::fitAmounts(view, BalanceColumn, balances);
}

ARCurrency PrepaidRecDialog::unidentifiedDifference()
{
    // The explained part is built from three values: the reconciling items' total, a
    // default-constructed second value, and the prepaid items' total remaining balance at the
    // balance's date.
    return balance().getUnidentifiedDifference(
        ReconciliationKind::explained(ReconciliationKind::Kind::Prepaid,
                                      {recItemListPanel()->getTotalAmount(),
                                       {},
                                       m_amortizableItemList.getTotalRemainingBalance(balance().getDate())}));
}

ReconciliationEvidence PrepaidRecDialog::shownEvidence()
{
    // Starts from the frame's evidence (the items and the documents) and adds the prepaid list as
    // loaded now, so a save vouches for exactly the list shown.
    ReconciliationEvidence shown = RecDialogFrame::shownEvidence();
    shown.setPrepaidItems(m_amortizableItemList);
    return shown;
}

void PrepaidRecDialog::newAmortizableItem()
{
    // The new item is not stored here; only its dialog stores it, and the list is read again
    // either way.
    AmortizableItem item;
    item.setGLAccount(balance().getGLAccount());
    // The open, start and end dates are proposed from the reconciliation date.
    const PrepaidRules::NewItemDates dates = PrepaidRules::newItemDates(balance().getDate());
    item.setOpenDate(dates.openDate);
    item.setStartDate(dates.startDate);
    item.setEndDate(dates.endDate);
    editAmortizableItem(item);
}

void PrepaidRecDialog::editAmortizableItem(AmortizableItem& item)
{
    {
        // The inner scope destroys the dialog before the list is read again. The runner's result
        // is not used.
        AmortizableItemDialog dialog(this);
        dialog.initialize(item, balance().getDate());
        m_runDialog(dialog);
    }
    // Stored by its dialog or not: the list shows what is stored now.
    loadAmortizableItemList();
}

std::optional<AmortizableItem> PrepaidRecDialog::getSelectedAmortizableItem()
{
    // With no current row there is nothing to read, and Edit and Delete quietly do nothing.
    const QTreeWidgetItem* row = m_lvwAmortizableItemList->currentItem();
    if (!row)
        return std::nullopt;
    // The key was stored in the row's UserRole by PrepaidRow.
    const QString id = PrepaidRules::parseItemKey(row->data(DescriptionColumn, Qt::UserRole).toString());
    AmortizableItem item;
    item.Load(id);
    // When loading by this id does not yield an item with that id, the item counts as gone: the
    // user is told and the list is read again.
    if (item.getID() != id) {
        itemGone();
        return std::nullopt;
    }
    // Stored under the account as this reconciliation loaded it, not as it stands now.
    item.setGLAccount(balance().getGLAccount());
    return item;
}

void PrepaidRecDialog::itemGone()
{
    // The message is informational only; the reload follows whatever the user answers.
    Prompter::show(Prompter::applicationTitle(), PrepaidRules::itemGoneMessage(), Prompter::Buttons::Ok,
                   Prompter::Icon::Information);
    loadAmortizableItemList();
}

void PrepaidRecDialog::editSelectedAmortizableItem()
{
    if (auto item = getSelectedAmortizableItem())
        editAmortizableItem(*item);
}

void PrepaidRecDialog::deleteAmortizableItem()
{
    // The item is read afresh, so that one deleted meanwhile is said so before the question; the
    // delete itself goes only while the item still holds what the list showed.
    const auto item = getSelectedAmortizableItem();
    if (!item)
        return;
    if (Prompter::show(QStringLiteral("Delete"), PrepaidRules::deleteQuestion(), Prompter::Buttons::YesNo) !=
        Prompter::Yes)
        return;
    // What is removed is the copy the list loaded, not the fresh read above, so the remove acts on
    // what the list showed.
    AmortizableItem shown = *m_amortizableItemList.getItem(item->getID());
    try {
        shown.remove();
    } catch (const AppError&) {
        // Changed or deleted by another user since the list was read: the list shows it as it is
        // stored now, and the message says who and when.
        loadAmortizableItemList();
        // The error is raised again after the reload, so that run shows its message over a list
        // that is already current.
        throw;
    }
    // After a successful delete the list is read again and the difference shown without the item.
    loadAmortizableItemList();
}

void PrepaidRecDialog::previewReport()
{
    // A new report is built for each preview and shown modally.
    PrepaidRecReport report;
    report.initialize(balance(), m_amortizableItemList, recItemListPanel()->getItems());
    ReportOutput::show(report.report(), this, ReportOutput::Modality::Modal);
}

void PrepaidRecDialog::printReport()
{
    PrintReport(balance(), m_amortizableItemList, recItemListPanel()->getItems());
}

bool PrepaidRecDialog::PrintReport(const GLAccountBalance& balance, const AmortizableItemList& prepaidItems,
                                   const ReconcilingItemList& items)
{
    // The print report is made on the first print and reused afterwards; each print fills it again
    // from the given values.
    if (!m_printReport)
        m_printReport = std::make_unique<PrepaidRecReport>();
    m_printReport->initialize(balance, prepaidItems, items);
    return ReportOutput::print(m_printReport->report(), this);
}
