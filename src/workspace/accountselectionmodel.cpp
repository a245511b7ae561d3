/*
 * Presents account-selection rows as a Qt table whose columns are fixed at construction. Each cell
 * is derived on demand: numberOf gives the exact amount, and textOf turns it into screen or file
 * text. Display, export and sorting all go through these two. setRows and sortBy replace or
 * reorder the whole list inside a model reset.
 */
#include "accountselectionmodel.h"

#include "arcurrency.h"

#include <algorithm>

namespace {

using Field = SelectionColumn::Field;

std::optional<ARCurrencySum> sumOf(qint64 units)
{
    // Wraps a whole number of currency units, so the id and an integer balance become sums that
    // compare and format like the stored amounts.
    return ARCurrencySum(ARCurrency::fromUnits(units));
}

// A cell's number, exact: a figure may lie past the money type. None for an empty cell.
std::optional<ARCurrencySum> numberOf(const AccountSelectionRow& r, Field field)
{
    switch (field) {
    case Field::Id: return sumOf(r.id);
    case Field::Balance: return r.balance ? sumOf(*r.balance) : std::nullopt;
    case Field::RequiredAdjustments: return r.requiredAdjustments;
    case Field::Unresolved: return r.unresolved;
    case Field::UnidentifiedDifference: return r.unidentifiedDifference;
    case Field::Zero: return sumOf(0);
    // Number, Name and Status have no number, so a numeric sort treats them as empty and
    // widestTexts skips them.
    default: return std::nullopt;
    }
}

// Amounts in the user's locale on screen, in the fixed form of files in the export.
enum class Form { Screen, File };

QString textOf(const AccountSelectionRow& r, Field field, Form form = Form::Screen)
{
    switch (field) {
    case Field::Number: return r.number;
    case Field::Name: return r.name;
    case Field::Status: return r.status;
    // Id is written as a plain integer here, before the default branch could format it as an
    // amount.
    case Field::Id: return QString::number(r.id);
    default: {
        const auto number = numberOf(r, field);
        if (!number)
            return {};
        return form == Form::Screen ? number->localeDisplay() : number->display();
    }
    }
}

// -1, 0 or 1; an empty number sorts before every number.
int compareNumbers(const std::optional<ARCurrencySum>& a, const std::optional<ARCurrencySum>& b)
{
    // Two empty cells, or two equal sums, compare equal, which lets stable_sort keep their order.
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    return *a < *b ? -1 : 1;
}

} // namespace

bool SelectionColumn::isMoney() const
{
    // Id is not among these, though numberOf gives it a number, so it is neither right-aligned nor
    // treated as money.
    return field == Field::Balance || field == Field::RequiredAdjustments || field == Field::Unresolved ||
           field == Field::UnidentifiedDifference || field == Field::Zero;
}

AccountSelectionModel::AccountSelectionModel(QList<SelectionColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

int AccountSelectionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AccountSelectionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QString AccountSelectionModel::text(int row, int column) const
{
    return textOf(m_rows.at(row), m_columns.at(column).field);
}

QString AccountSelectionModel::exportText(int row, int column) const
{
    return textOf(m_rows.at(row), m_columns.at(column).field, Form::File);
}

QStringList AccountSelectionModel::widestTexts(int column) const
{
    const Field field = m_columns.at(column).field;
    // Only sums that fit the money type take part. For example, amounts of -500, 30 and 1200 units
    // give least -500 and greatest 1200, and the widest texts are found from those two.
    std::optional<qint64> least, greatest;
    bool tooLarge = false;
    for (const AccountSelectionRow& r : m_rows) {
        const auto number = numberOf(r, field);
        if (!number)
            continue;
        // Any number of too-large sums adds the too-large text only once.
        if (!number->fits()) {
            tooLarge = true;
            continue;
        }
        const qint64 units = number->value().units();
        least = std::min(least.value_or(units), units);
        greatest = std::max(greatest.value_or(units), units);
    }
    // When no amount fits, because every cell is empty or too large, least stays unset and no
    // amount text is listed.
    QStringList widest = least ? ARCurrency::widestLocaleDisplays(*least, *greatest) : QStringList();
    if (tooLarge)
        widest << ARCurrencySum::tooLargeText();
    return widest;
}

QVariant AccountSelectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const SelectionColumn& c = m_columns.at(index.column());
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        // Amount cells and their headings are both right-aligned, so figures line up under their
        // captions.
        if (c.isMoney())
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (c.field == Field::Status)
            return QVariant(Qt::AlignCenter);
    }
    return {};
}

QVariant AccountSelectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range get nothing, so the view draws its own row
    // headers.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    if (role == Qt::TextAlignmentRole && m_columns.at(section).isMoney())
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void AccountSelectionModel::setRows(QList<AccountSelectionRow> rows)
{
    // A reset rather than row inserts, because the whole list is swapped at once; views drop every
    // index they held.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int AccountSelectionModel::rowOfAccount(qint64 id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id)
            return i;
    return -1;
}

void AccountSelectionModel::sortBy(int column, bool descending)
{
    const SelectionColumn& c = m_columns.at(column);
    // Every kind but NumberKind, including 0 and StartKind, compares the cell text as shown on
    // screen.
    const bool asText = c.sortKind != SelectionColumn::NumberKind;
    const Field field = c.field;
    const auto compare = [&](const AccountSelectionRow& a, const AccountSelectionRow& b) {
        return asText ? QString::compare(textOf(a, field), textOf(b, field), Qt::CaseInsensitive)
                      : compareNumbers(numberOf(a, field), numberOf(b, field));
    };
    // The reset wraps the sort because any row may move.
    beginResetModel();
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const AccountSelectionRow& a, const AccountSelectionRow& b) {
        // Descending swaps the arguments, so rows with empty numbers come last instead of first.
        const int first = descending ? compare(b, a) : compare(a, b);
        // Only Status gets a second key, and the name order stays ascending even when Status sorts
        // descending.
        if (first != 0 || field != Field::Status)
            return first < 0;
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    endResetModel();
}
