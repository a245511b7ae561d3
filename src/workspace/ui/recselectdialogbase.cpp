/*
 * Builds and runs the account-selection dialog that both reconciliation variants share. The
 * constructor assembles the title, the date and filter row, the grid and the buttons, then sets
 * the remembered filters before any signal is wired. Every non-spontaneous show reloads the grid
 * through LoadGLAccountDBGridView, and so does leaving the date box with a new date or clicking a
 * filter; the sort and the account to keep current are then applied again. OK or a double-click
 * commits the date and accepts. The destructor writes the size and filters back to the settings
 * that showEvent and showOpeningChoices read.
 */
#include "recselectdialogbase.h"

#include "datebox.h"
#include "daterules.h"
#include "dialogbehaviour.h"
#include "exportwriter.h"
#include "filechooser.h"
#include "glaccount.h"
#include "global.h"
#include "gridview.h"
#include "modregistry.h"
#include "prompter.h"
#include "selectionexport.h"
#include "titlepanels.h"
#include "waitcursor.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

using DialogBehaviour::named;

namespace {

// Each button's id is its caption's index, so checkedId() gives the 0-based option that the
// settings store and the filter receives; with three captions this matches the 0..2 range that
// readIndex allows.
QButtonGroup* optionGroup(QGroupBox* frame, const QString& name, const QStringList& captions)
{
    auto* group = new QButtonGroup(frame);
    auto* layout = new QHBoxLayout(frame);
    for (int i = 0; i < captions.size(); ++i) {
        auto* option = named<QRadioButton>(frame, QStringLiteral("%1_%2").arg(name).arg(i), captions[i]);
        group->addButton(option, i);
        layout->addWidget(option);
    }
    return group;
}

} // namespace

// The order matters: showOpeningChoices sets the date text and ticks the filters before
// wireDateFiltersAndGrid connects their signals, so no handler runs during construction. The first
// grid load waits for showEvent.
RecSelectDialogBase::RecSelectDialogBase(Variant variant, QWidget* parent) : QDialog(parent), m_variant(std::move(variant))
{
    setObjectName(m_variant.objectName);
    setWindowTitle(m_variant.caption);
    QWidget* title = buildTitle();
    QHBoxLayout* top = buildDateAndFilters();
    buildGrid();
    setSizeGripEnabled(true);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 10, 16, 0);
    body->setSpacing(8);
    body->addLayout(top);
    body->addWidget(m_grid, 1);
    addDividerAndButtons(body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(title);
    layout->addLayout(body, 1);
    showOpeningChoices();
    wireDateFiltersAndGrid();
}

QWidget* RecSelectDialogBase::buildTitle()
{
    auto* title = named<CompoundDialogTitlePanel>(this, QStringLiteral("m_title"));
    title->initialize(QStringLiteral("Pick an Account to Reconcile"),
                      QStringLiteral("Enter a reconciliation date and select an account to reconcile."));
    return title;
}

QHBoxLayout* RecSelectDialogBase::buildDateAndFilters()
{
    auto* dateLabel = named<QLabel>(this, QStringLiteral("Label2"), QStringLiteral("Reconciliation Date:"));
    m_date = named<DateBox>(this, QStringLiteral("dtpRecDate"));
    // The box is made just wide enough for a date-shaped text plus 40 pixels, so it does not
    // stretch with the row.
    m_date->setMaximumWidth(m_date->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
    dateLabel->setBuddy(m_date);
    auto* frame1 = named<QGroupBox>(this, QStringLiteral("Frame1"), QStringLiteral("Account Type"));
    m_activeGroup = optionGroup(frame1, QStringLiteral("optAcctType"),
                                {QStringLiteral("Active"), QStringLiteral("All"), QStringLiteral("Inactive")});
    auto* frame2 = named<QGroupBox>(this, QStringLiteral("Frame2"), QStringLiteral("Key Control Accounts"));
    m_keyGroup = optionGroup(frame2, QStringLiteral("optKeyControl"),
                             {QStringLiteral("Key"), QStringLiteral("Non-Key"), QStringLiteral("Both")});

    auto* top = new QHBoxLayout;
    auto* dateColumn = new QVBoxLayout;
    dateColumn->addWidget(dateLabel);
    dateColumn->addWidget(m_date);
    dateColumn->addStretch();
    top->addLayout(dateColumn);
    top->addWidget(frame1);
    top->addWidget(frame2);
    top->addStretch();
    return top;
}

void RecSelectDialogBase::buildGrid()
{
    m_model = new AccountSelectionModel(m_variant.columns, this);
    m_grid = named<QTableView>(this, QStringLiteral("grd"));
    GridView::setUp(m_grid);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setModel(m_model);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    // The minimum width starts with the vertical scroll bar and both frame edges, then adds each
    // visible column's width after it has been fitted below.
    int gridWidth = m_grid->verticalScrollBar()->sizeHint().width() + 2 * m_grid->frameWidth();
    for (int c = 0; c < m_variant.columns.size(); ++c) {
        const SelectionColumn& column = m_variant.columns.at(c);
        m_grid->setColumnHidden(c, !column.visible);
        GridView::setColumnWidthTwips(m_grid, c, column.widthTwips);
        if (column.field == SelectionColumn::Field::Status) // a whole date, "11/30/2026"
            GridView::fitText(m_grid, c, QStringLiteral("00/00/0000"));
        if (column.isMoney()) { // millions in parentheses
            GridView::alignAmounts(m_grid, c);
            GridView::fitText(m_grid, c, QStringLiteral("(0,000,000.00)"));
        }
        if (column.visible)
            gridWidth += m_grid->columnWidth(c);
        // An enlarged dialog gives its extra width to the names.
        if (column.field == SelectionColumn::Field::Name)
            m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    }
    // The minimum height is room for 16 rows at the default row height.
    m_grid->setMinimumSize(gridWidth, m_grid->verticalHeader()->defaultSectionSize() * 16);
}

void RecSelectDialogBase::addDividerAndButtons(QVBoxLayout* body)
{
    auto* ok = named<QPushButton>(this, QStringLiteral("OKButton"), QStringLiteral("&Open Reconciliation"));
    auto* cancel = named<QPushButton>(this, QStringLiteral("CancelButton"), QStringLiteral("&Close"));
    auto* exportButton = named<QPushButton>(this, QStringLiteral("cmdExportToExcel"), QStringLiteral("Export to Excel"));
    auto* divider = named<DividerLine>(this, QStringLiteral("DividerLine2"));
    // Cancel skips validation, so Close works even while the date box holds text that is no date.
    DialogBehaviour::setCausesValidation(cancel, false);
    DialogBehaviour::noAutoDefault(this);
    ok->setDefault(true); // Enter in the grid opens the chosen account

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    body->addWidget(divider);
    body->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &RecSelectDialogBase::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(exportButton, &QPushButton::clicked, this, [this] { DialogBehaviour::guarded([this] { exportGrid(); }); });
}

// The current reconciliation date and the remembered filters, as the dialog opens.
void RecSelectDialogBase::showOpeningChoices()
{
    // Takes the date text as the box reads it back, which is "" when the current reconciliation
    // date does not parse.
    m_date->setText(Global::getCurrentRecDate());
    m_selectedDate = m_date->date();
    // readIndex keeps the id within 0..2, so button() always finds one of the three options.
    m_activeGroup->button(readIndex(QStringLiteral("optAcctType")))->setChecked(true);
    m_keyGroup->button(readIndex(QStringLiteral("optKeyControl")))->setChecked(true);
}

void RecSelectDialogBase::wireDateFiltersAndGrid()
{
    // Each keystroke updates m_selectedDate, so getSelectedDate follows the typing before the
    // focus leaves the box.
    connect(m_date, &QLineEdit::textChanged, this,
            [this](const QString& typed) { m_selectedDate = Global::formatDateString(typed); });
    // Leaving the box with a date reloads the grid for it; a text that is no date is reported by
    // the box itself and the grid keeps its rows.
    connect(m_date, &QLineEdit::editingFinished, this, DialogBehaviour::whileWhole(this, [this] {
        m_selectedDate = m_date->date();
        // Comparing with m_loadedDate stops a reload when the focus leaves an unchanged date.
        // Because m_loadedDate is cleared before each load, a load that fails leaves it empty, and
        // leaving the same date again retries.
        if (!m_selectedDate.isEmpty() && m_selectedDate != m_loadedDate)
            DialogBehaviour::guarded([this] { LoadGLAccountDBGridView(); });
    }));
    const auto filterClicked = [this] {
        // A filter click withdraws any earlier approval before the grid changes.
        m_approved = false;
        DialogBehaviour::guarded([this] { LoadGLAccountDBGridView(); });
    };
    connect(m_activeGroup, &QButtonGroup::idClicked, this, filterClicked);
    connect(m_keyGroup, &QButtonGroup::idClicked, this, filterClicked);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &RecSelectDialogBase::sortGrid);
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            confirm();
    });
}

// Sizes are stored only once showEvent has placed the dialog, so a dialog that was never shown
// does not overwrite them with its unplaced size.
RecSelectDialogBase::~RecSelectDialogBase()
{
    // The size the user gave the dialog is its size the next time.
    if (m_placed) {
        // Each variant keeps its own: the review table is the wider one.
        modRegistry::setSetting(QStringLiteral("HKCU"), settingsKey(), objectName() + QStringLiteral("Width"),
                                QStringLiteral("D"), width());
        modRegistry::setSetting(QStringLiteral("HKCU"), settingsKey(),
                                objectName() + QStringLiteral("Height"), QStringLiteral("D"), height());
    }
    // The filters are remembered for the next time, in either variant.
    modRegistry::setSetting(QStringLiteral("HKCU"), settingsKey(), QStringLiteral("optAcctType"), QStringLiteral("D"),
                            std::max(0, m_activeGroup->checkedId()));
    modRegistry::setSetting(QStringLiteral("HKCU"), settingsKey(), QStringLiteral("optKeyControl"), QStringLiteral("D"),
                            std::max(0, m_keyGroup->checkedId()));
}

int RecSelectDialogBase::readSize(const QString& valueName)
{
    QVariant value;
    modRegistry::getSetting(QStringLiteral("HKCU"), settingsKey(), valueName, QStringLiteral("D"), 0, value);
    return std::max(0, value.toInt());
}

int RecSelectDialogBase::readIndex(const QString& valueName)
{
    QVariant value;
    modRegistry::getSetting(QStringLiteral("HKCU"), settingsKey(), valueName, QStringLiteral("D"), 0, value);
    bool ok = false;
    const int index = value.toInt(&ok);
    // Anything outside the three options falls back to 0. For example, a stored 2 gives 2, while
    // 5, -1 or a non-number gives 0.
    return ok && index >= 0 && index <= 2 ? index : 0;
}

void RecSelectDialogBase::showEvent(QShowEvent* event)
{
    // Spontaneous shows, which come from the window system, neither re-place the dialog nor reload
    // the grid.
    if (!event->spontaneous()) {
        if (!m_placed) {
            // 50 twips from the top of the screen, centred across it.
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                adjustSize();
                const QSize remembered(readSize(objectName() + QStringLiteral("Width")),
                                       readSize(objectName() + QStringLiteral("Height")));
                // The size is the natural size, grown to the remembered one and capped at the
                // screen. For example, 900x600 with a remembered 1100x0 on a 1024x768 area gives
                // 1024x600.
                resize(size().expandedTo(remembered).boundedTo(area.size()));
                // Centred across the available area: with left 0 and width 1920, a 1024-wide
                // dialog starts at x = 448.
                move(area.left() + (area.width() - width()) / 2, area.top() + GridView::pixelsOfTwips(this, 50));
            }
            // Set even without a screen, so placement is tried only once per dialog.
            m_placed = true;
        }
        // Each showing starts unapproved over a fresh grid, so sign-offs made meanwhile show.
        m_approved = false;
        DialogBehaviour::guarded([this] { LoadGLAccountDBGridView(); });
    }
    QDialog::showEvent(event);
}

void RecSelectDialogBase::LoadGLAccountDBGridView()
{
    const QString date = m_date->date();
    // With no date the grid keeps its rows and m_loadedDate is left unchanged.
    if (date.isEmpty())
        return;
    // The account to keep current: one just picked in an administration grid, else the one chosen here.
    qint64 keep = currentAccountId();
    // The global id is consumed: it is reset to 0, so a later reload keeps the grid's own current
    // row instead.
    if (Global::selectedGLAcctID >= 1) {
        keep = Global::selectedGLAcctID;
        Global::selectedGLAcctID = 0;
    }
    // Emptied first: a failed load never leaves the rows of another date on screen.
    m_model->setRows({});
    m_loadedDate.clear();
    const AccountSelectionFilter filter{std::max(0, m_activeGroup->checkedId()), std::max(0, m_keyGroup->checkedId())};
    {
        WaitCursor wait;
        m_model->setRows(AccountSelectionQuery::load(date, filter, m_variant.withFigures));
    }
    // Every figure shows whole, however large.
    for (int c = 0; c < m_variant.columns.size(); ++c)
        if (m_variant.columns.at(c).isMoney())
            GridView::fitAmounts(m_grid, c, m_model->widestTexts(c));
    m_loadedDate = date;
    applyRememberedSort();
    selectAccount(keep);
}

void RecSelectDialogBase::applyRememberedSort()
{
    const auto& state = Global::gridSortState;
    const int column = state.column;
    // A sort on a column this variant lacks keeps the number order and leaves the state alone.
    if (column < 1 || column >= m_variant.columns.size() || m_variant.columns.at(column).sortKind == 0)
        return;
    m_model->sortBy(column, state.descending == 1);
    m_grid->horizontalHeader()->setSortIndicator(column, state.descending == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void RecSelectDialogBase::sortGrid(int column)
{
    if (column < 1 || column >= m_variant.columns.size() || m_variant.columns.at(column).sortKind == 0)
        return;
    auto& state = Global::gridSortState;
    int& flag = state.direction.at(column - 1);
    // Each column keeps its own direction flag in state.direction at index column-1. A first click
    // turns 0 into 1, which sorts descending; clicking column 3, then 5, then 3 again makes column
    // 3 ascending.
    flag = flag == 0 ? 1 : 0;
    state.column = column;
    state.descending = flag;
    state.kind = m_variant.columns.at(column).sortKind;
    m_model->sortBy(column, flag == 1);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(column, flag == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    // A sorted list is shown from its top, the first row current and no row highlighted.
    if (m_model->rowCount() > 0)
        m_grid->selectionModel()->setCurrentIndex(m_model->index(0, 1), QItemSelectionModel::Clear);
    m_grid->scrollToTop();
}

qint64 RecSelectDialogBase::currentAccountId() const
{
    const QModelIndex current = m_grid->currentIndex();
    // Returns 0 when there is no current row, and selectAccount then falls back to the first row.
    return current.isValid() && current.row() < m_model->rowCount() ? m_model->rowAt(current.row()).id : 0;
}

void RecSelectDialogBase::selectAccount(qint64 id)
{
    if (m_model->rowCount() == 0)
        return;
    const int found = id >= 1 ? m_model->rowOfAccount(id) : -1;
    const int row = found >= 0 ? found : 0; // filtered out or none: the first row
    // Column 1 is used for the current index and scrolling, consistent with the sort handler.
    m_grid->setCurrentIndex(m_model->index(row, 1));
    m_grid->selectRow(row);
    m_grid->scrollTo(m_model->index(row, 1));
}

std::shared_ptr<GLAccount> RecSelectDialogBase::getSelectedGLAccount() const
{
    // Always returns an account object. It is left unloaded when the grid has no current row.
    auto account = std::make_shared<GLAccount>();
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid() && current.row() < m_model->rowCount()) {
        const AccountSelectionRow& row = m_model->rowAt(current.row());
        account->loadListed(QString::number(row.id), row.number);
    }
    return account;
}

void RecSelectDialogBase::confirm()
{
    // OK and a double-click both take the typed date first and do nothing while it is no date.
    m_date->commit();
    // After commit the box's date is read again; an empty result means the text is no date, and
    // the dialog stays open.
    m_selectedDate = m_date->date();
    if (m_selectedDate.isEmpty())
        return;
    confirmSelection();
}

void RecSelectDialogBase::confirmSelection()
{
    // An empty grid shows a prompt and leaves the dialog open and unapproved.
    if (m_model->rowCount() == 0) {
        Prompter::show(QStringLiteral("No GL Accounts"),
                       QStringLiteral("Please set up your GL Accounts in the 'Application Setup' ") +
                           QStringLiteral("section of the application."));
        return;
    }
    m_approved = true;
    accept();
}

void RecSelectDialogBase::exportGrid()
{
    const QString chosen = FileChooser::instance().saveFile(QStringLiteral("Export Report To"), QString(),
                                                            QStringLiteral("Excel Files | *.xls"));
    if (chosen.isEmpty())
        return; // cancelled: nothing is written
    // The chosen name is completed first, and mayWrite can still decline it, for example for a
    // file that already exists.
    const QString path = SelectionExport::completePath(chosen);
    if (!SelectionExport::mayWrite(path))
        return;
    ExportWriter writer(path);
    SelectionExport::addRows(writer, m_variant.columns, *m_model);
    bool written = false;
    {
        WaitCursor wait;
        // The outcome is reported after the wait cursor is gone, both when the write succeeded and
        // when it failed.
        written = writer.commit();
    }
    SelectionExport::reportOutcome(writer, written);
}
