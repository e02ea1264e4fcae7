/*
 * A dialog that collects the options of a report from a data module: the record range on the tab
 * page of the report's class, saved filters and sorts edited in two grids, and the window
 * placement. The constructor opens the module, shows only the range page of the class, loads its
 * ranges and wires every control under the m_loading flag, so changes made in code do not write
 * back into the module. Filter and sort headers, rows and saved codes live in the module's four
 * datasets, and the buttons follow their state. Help lists fill a code, a date or a filter value
 * from whichever editor last had the focus or was double-clicked. On OK, pending grid edits are
 * committed and checked, the page's ranges are written back, and the module builds its parameters.
 */
#include "reports/data/ZEPHReportDiagFrm.h"
#include "ui_ZEPHReportDiagFrm.h"

#include "framework/forms/KVAppOptions.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/HelpFile.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowPlacement.h"
#include "reports/data/ReportDiagDM.h"
#include "reports/selection/ListChoiceDelegate.h"
#include "reports/selection/ListFilter.h"
#include "shell/GlobalDM.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace {

using rz::DataSet;
using rz::DataSetState;
using Choice = rz::ListChoiceDelegate::Choice;

// Key under the application storage where done() writes the window's bounds and showEvent() reads
// them back.
const QString PlacementPath = QStringLiteral("ZEPHReportDiag_Frm\\");
// Storage path handed to every help list opened by HelpListInto.
const QString HelpListPath = QStringLiteral("ZEPHReportsHelpList\\");
// The first seven tabs are range pages, one layout per report class; their widgets carry the page
// index as a name suffix ("edCode3").
constexpr int RangePages = 7;

// True while a dataset holds an unposted change, in Edit or Insert state; callers use it to avoid
// calling edit() twice and to cancel pending rows.
bool editing(const DataSet &dataSet)
{
    return dataSet.state() == DataSetState::Edit || dataSet.state() == DataSetState::Insert;
}

// A null stored date shows as today, so a date edit never has to display an empty value.
QDate dateOf(rz::DateTime date)
{
    return date.isNull() ? QDate::currentDate() : date.toDate();
}

/// Shows an error of the selection in an error box with an OK button.
void showError(const rz::Exception &e)
{
    rz::showMessage(rz::MessageIcon::Error, e.message());
}

} // namespace

// The constructor opens the module before building the UI, because the tab setup, combos and grids
// all read from it.
TZEPHReportDiag_Frm::TZEPHReportDiag_Frm(TGlobalDataModule &globals, int iClass, const QString &sUserName,
                                         const QString &sFilterSQL, bool bOrderTab, bool bSelectTab, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ZEPHReportDiag_Frm>()), m_dm(new TZEPHReportDiag_DM(globals, this))
{
    {
        // The wait cursor covers only the module's Open and is released when this inner block
        // ends.
        rz::WaitCursor wait;
        m_dm->Open(iClass, sUserName, sFilterSQL);
    }
    m_ui->setupUi(this);
    rz::setHelpContext(this, HelpContext);
    // Raised for the whole setup so the editTextChanged, header and page-change handlers ignore
    // the values set in code; cleared at the end of the constructor.
    m_loading = true;

    // The range page of the class, and the two other pages when asked.
    m_page = rz::reportRangePage(iClass);
    // Only the range page chosen for the class stays visible; with page 2, tabs 0, 1 and 3 to 6
    // are hidden.
    QTabWidget *tabs = m_ui->pcMain;
    for (int i = 0; i < RangePages; ++i)
        tabs->setTabVisible(i, i == m_page);
    // The selection and sort tabs are found by widget rather than by index, since they follow the
    // range pages.
    tabs->setTabVisible(tabs->indexOf(m_ui->tsSelection), bSelectTab);
    tabs->setTabVisible(tabs->indexOf(m_ui->tsClassement), bOrderTab);
    tabs->setCurrentIndex(m_page);
    m_currentTab = m_page;
    // PageChanging may refuse a change and switch back, so m_currentTab keeps the page that was
    // last accepted.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { PageChanging(index); });

    // No application options means the help action keeps the shortcut it has in the form.
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        m_ui->aHelpList->setShortcut(options->HelpDataEntryKey());
    // Adding the action to the dialog lets its shortcut work from any child widget.
    addAction(m_ui->aHelpList);
    connect(m_ui->aHelpList, &QAction::triggered, this, rz::guarded([this] { aHelpListExecute(); }));
    // The button and the shortcut run the same guarded help-list handler.
    connect(m_ui->bbHelpList, &QPushButton::clicked, m_ui->aHelpList, &QAction::trigger);

    // Only the range page with suffix 1 has a fiscal-year combo; items carry the year's id as data
    // for LoadRanges and SaveRanges.
    for (QComboBox *year : {m_ui->cbExercice1}) {
        for (const rz::ReportExercice &x : m_dm->Exercices())
            year->addItem(x.description, x.id);
    }
    // For class 7, page 4 picks its bounds as month and year only.
    if (iClass == 7) {
        // Centralised entries are chosen by month.
        m_ui->rbDateBetween4->setText(QStringLiteral("Les écritures effectuées entre les périodes"));
        m_ui->lbDateFin4->setText(QStringLiteral("et"));
        for (QDateEdit *date : {m_ui->deDateDeb4, m_ui->deDateFin4})
            date->setDisplayFormat(QStringLiteral("MM/yyyy"));
    }
    // The module's ranges must be initialised before LoadRanges copies them into the page's
    // widgets.
    m_dm->InitRanges();
    LoadRanges();
    // Widgets are looked up by name and suffix on every range page; a name a page lacks is
    // skipped, and toggles re-run the enable rules.
    for (int i = 0; i < RangePages; ++i) {
        for (const char *name : {"rbCodeAll", "rbCodeOne", "rbCodeRange", "rbDateAll", "rbDateBetween"})
            if (auto *radio = findChild<QRadioButton *>(QString::fromLatin1(name) + QString::number(i)))
                connect(radio, &QRadioButton::toggled, this, [this] { UpdateRangeControls(); });
        // The present check box enables or disables the reference date on its page.
        if (auto *present = findChild<QCheckBox *>(QStringLiteral("ckPresent%1").arg(i)))
            connect(present, &QCheckBox::toggled, this, [this] { UpdateRangeControls(); });
        // A double click on a code or a date opens its help list.
        for (const char *name : {"edCode", "edCodeDeb", "edCodeFin"})
            if (auto *edit = findChild<QLineEdit *>(QString::fromLatin1(name) + QString::number(i)))
                edit->installEventFilter(this);
        for (const char *name : {"deDateDeb", "deDateFin"})
            if (auto *edit = findChild<QDateEdit *>(QString::fromLatin1(name) + QString::number(i)))
                edit->installEventFilter(this);
    }
    // Sets the enabled state once for the values just loaded, as the toggles above fire only on
    // later changes.
    UpdateRangeControls();

    // Grids are bound before NewFilter and NewSort, so the rows those calls produce show at once.
    SetupGrids();
    // Watching the filter grid records it as the last editor on focus; its double clicks are left
    // to the doubleClicked handler in SetupGrids.
    m_ui->dbgFilterRows->installEventFilter(this);
    FillCodes(m_ui->cbFilterCode, m_dm->FilterCodes());
    FillCodes(m_ui->cbSortCode, m_dm->SortCodes());
    // Start with an empty filter and sort, then copy their header fields into the title and scope
    // controls.
    m_dm->NewFilter();
    m_dm->NewSort();
    ShowFilterHeader();
    ShowSortHeader();

    // Typing or picking a code looks up the saved filter of that code in the module and shows its
    // header; FillCodes changes the text with m_loading set, so refilling the list triggers no
    // search.
    connect(m_ui->cbFilterCode, &QComboBox::editTextChanged, this, rz::guarded([this](const QString &code) {
                if (m_loading)
                    return;
                m_dm->SearchFilter(code);
                ShowFilterHeader();
            }));
    // Same lookup for the saved sorts.
    connect(m_ui->cbSortCode, &QComboBox::editTextChanged, this, rz::guarded([this](const QString &code) {
                if (m_loading)
                    return;
                m_dm->SearchSort(code);
                ShowSortHeader();
            }));
    // Shared by the four header controls: it writes one field of the current header row, entering
    // edit mode only when needed, and does nothing while loading or when no header row exists.
    const auto headerField = [this](DataSet &headers, const QString &field, const QVariant &value) {
        if (m_loading || !headers.isActive() || headers.isEmpty())
            return;
        if (!editing(headers))
            headers.edit();
        headers.fieldByName(field).setValue(value);
        UpdateButtons();
    };
    // textEdited fires only on user input, so the setText in ShowFilterHeader does not mark the
    // header as changed.
    connect(m_ui->edFilterTitle, &QLineEdit::textEdited, this, rz::guarded([this, headerField](const QString &text) {
                headerField(m_dm->cldsFilters(), QStringLiteral("Intitule"), text);
            }));
    connect(m_ui->edSortTitle, &QLineEdit::textEdited, this, rz::guarded([this, headerField](const QString &text) {
                headerField(m_dm->cldsSorts(), QStringLiteral("Intitule"), text);
            }));
    // activated fires only on a user choice; the first item stores scope 0, any other stores 1.
    connect(m_ui->cbFilterScope, &QComboBox::activated, this, rz::guarded([this, headerField](int index) {
                headerField(m_dm->cldsFilters(), QStringLiteral("Scope"), index == 0 ? 0 : 1);
            }));
    connect(m_ui->cbSortScope, &QComboBox::activated, this, rz::guarded([this, headerField](int index) {
                headerField(m_dm->cldsSorts(), QStringLiteral("Scope"), index == 0 ? 0 : 1);
            }));
    // Tab from a scope goes to the first column of the rows.
    setTabOrder(m_ui->cbFilterScope, m_ui->dbgFilterRows);
    // Same tab order for the sort header.
    setTabOrder(m_ui->cbSortScope, m_ui->dbgSortRows);

    connect(m_ui->bbAddFilterRow, &QPushButton::clicked, this, rz::guarded([this] { aAddFilterRowExecute(); }));
    connect(m_ui->bbDeleteFilterRow, &QPushButton::clicked, this, rz::guarded([this] { aDeleteFilterRowExecute(); }));
    connect(m_ui->bbAddSortRow, &QPushButton::clicked, this, rz::guarded([this] { aAddSortRowExecute(); }));
    connect(m_ui->bbDeleteSortRow, &QPushButton::clicked, this, rz::guarded([this] { aDeleteSortRowExecute(); }));
    connect(m_ui->bbSaveFilter, &QPushButton::clicked, this, rz::guarded([this] { bbSaveFilterClick(); }));
    connect(m_ui->bbDeleteFilter, &QPushButton::clicked, this, rz::guarded([this] { bbDeleteFilterClick(); }));
    connect(m_ui->bbSaveSort, &QPushButton::clicked, this, rz::guarded([this] { bbSaveSortClick(); }));
    connect(m_ui->bbDeleteSort, &QPushButton::clicked, this, rz::guarded([this] { bbDeleteSortClick(); }));
    // Any state change of a header or row dataset can change whether Save is enabled.
    for (DataSet *dataSet : {&m_dm->cldsFilters(), &m_dm->cldsFilterRows(), &m_dm->cldsSorts(), &m_dm->cldsSortRows()})
        connect(dataSet, &DataSet::stateChanged, this, [this] { UpdateButtons(); });

    // bbOKClick's result is handed to the OK button's check, so OK can stay on the dialog after
    // correcting entries.
    rz::addCheckedOkCancelButtons(m_ui->Buttons, this, [this] { return bbOKClick(); });
    QPushButton *help = m_ui->Buttons->addButton(QStringLiteral("Aide"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("bbHelp"));
    // Help stays disabled when no help file is available.
    help->setEnabled(rz::HelpFile::available());
    connect(help, &QPushButton::clicked, this, [] { rz::HelpFile::showContext(HelpContext); });
    // Loading ends here; UpdateButtons has returned early until now, so it runs once for the final
    // state.
    m_loading = false;
    UpdateButtons();
}

TZEPHReportDiag_Frm::~TZEPHReportDiag_Frm()
{
    // The grids show the module's rows: they go before the module, which
    // was created first and would otherwise be freed first. Nothing of the
    // window answers their going (a page change, a focus).
    m_closing = true;
    // Disconnecting first stops deleting the tab widget from calling PageChanging, and the
    // datasets' state changes from calling UpdateButtons on widgets that are being freed.
    disconnect(m_ui->pcMain, nullptr, this, nullptr);
    for (DataSet *dataSet : {&m_dm->cldsFilters(), &m_dm->cldsFilterRows(), &m_dm->cldsSorts(), &m_dm->cldsSortRows()})
        disconnect(dataSet, nullptr, this, nullptr);
    // Deleting the tab widget deletes the grids and their dataset models while the module they
    // show is still alive.
    delete m_ui->pcMain;
    delete m_dm;
}

// Resolves a widget of the current range page by base name and page suffix; returns null when that
// page has no such widget, so every caller checks it.
template <typename W> W *TZEPHReportDiag_Frm::RangeWidget(const char *name) const
{
    return findChild<W *>(QString::fromLatin1(name) + QString::number(m_page));
}

// ---------------------------------------------------------------- ranges

void TZEPHReportDiag_Frm::LoadRanges()
{
    // CodeForks selects all codes (0), one code (1) or a range (2); DateForks selects all dates
    // (0) or a period (1).
    const rz::ReportRanges &r = m_dm->Ranges();
    if (auto *all = RangeWidget<QRadioButton>("rbCodeAll"))
        all->setChecked(r.CodeForks == 0);
    if (auto *one = RangeWidget<QRadioButton>("rbCodeOne"))
        one->setChecked(r.CodeForks == 1);
    if (auto *range = RangeWidget<QRadioButton>("rbCodeRange"))
        range->setChecked(r.CodeForks == 2);
    if (auto *edit = RangeWidget<QLineEdit>("edCode"))
        edit->setText(r.Code);
    if (auto *edit = RangeWidget<QLineEdit>("edCodeDeb"))
        edit->setText(r.CodeDeb);
    if (auto *edit = RangeWidget<QLineEdit>("edCodeFin"))
        edit->setText(r.CodeFin);
    // The type combo's index is stored directly as TypImmForks.
    if (auto *types = RangeWidget<QComboBox>("cbTypes"))
        types->setCurrentIndex(r.TypImmForks);
    if (auto *present = RangeWidget<QCheckBox>("ckPresent"))
        present->setChecked(r.Present);
    // Null stored dates appear as today through dateOf.
    if (auto *date = RangeWidget<QDateEdit>("deDateRef"))
        date->setDate(dateOf(r.DateRef));
    if (auto *all = RangeWidget<QRadioButton>("rbDateAll"))
        all->setChecked(r.DateForks == 0);
    if (auto *between = RangeWidget<QRadioButton>("rbDateBetween"))
        between->setChecked(r.DateForks == 1);
    if (auto *date = RangeWidget<QDateEdit>("deDateDeb"))
        date->setDate(dateOf(r.DateDeb));
    if (auto *date = RangeWidget<QDateEdit>("deDateFin"))
        date->setDate(dateOf(r.DateFin));
    // findData returns -1 when the stored year id is not in the list, which leaves the combo with
    // no selection.
    if (auto *year = RangeWidget<QComboBox>("cbExercice"))
        year->setCurrentIndex(year->findData(r.Id_Exercice));
}

// Reverse of LoadRanges: copies the current page back into the module's ranges; fields the page
// has no widget for keep their old value.
void TZEPHReportDiag_Frm::SaveRanges()
{
    rz::ReportRanges &r = m_dm->Ranges();
    // Neither "one" nor "range" checked, or neither button present, stores 0, meaning all codes.
    if (auto *one = RangeWidget<QRadioButton>("rbCodeOne"); one && one->isChecked())
        r.CodeForks = 1;
    else if (auto *range = RangeWidget<QRadioButton>("rbCodeRange"); range && range->isChecked())
        r.CodeForks = 2;
    else
        r.CodeForks = 0;
    if (auto *edit = RangeWidget<QLineEdit>("edCode"))
        r.Code = edit->text();
    if (auto *edit = RangeWidget<QLineEdit>("edCodeDeb"))
        r.CodeDeb = edit->text();
    if (auto *edit = RangeWidget<QLineEdit>("edCodeFin"))
        r.CodeFin = edit->text();
    if (auto *types = RangeWidget<QComboBox>("cbTypes"))
        r.TypImmForks = types->currentIndex();
    if (auto *present = RangeWidget<QCheckBox>("ckPresent"))
        r.Present = present->isChecked();
    if (auto *date = RangeWidget<QDateEdit>("deDateRef"))
        r.DateRef = rz::DateTime::fromDate(date->date());
    // The period choice is written only when the page has a between button; otherwise DateForks is
    // left as loaded.
    if (auto *between = RangeWidget<QRadioButton>("rbDateBetween"))
        r.DateForks = between->isChecked() ? 1 : 0;
    if (auto *date = RangeWidget<QDateEdit>("deDateDeb"))
        r.DateDeb = rz::DateTime::fromDate(date->date());
    if (auto *date = RangeWidget<QDateEdit>("deDateFin"))
        r.DateFin = rz::DateTime::fromDate(date->date());
    if (auto *year = RangeWidget<QComboBox>("cbExercice"))
        r.Id_Exercice = year->currentData().toInt();
}

// Enables each editor only when its choice is active: the single code with "one", both bounds with
// "range", the reference date with "present", the period dates with "between".
void TZEPHReportDiag_Frm::UpdateRangeControls()
{
    const auto checked = [this](const char *name) {
        const auto *radio = RangeWidget<QRadioButton>(name);
        return radio && radio->isChecked();
    };
    if (auto *edit = RangeWidget<QLineEdit>("edCode"))
        edit->setEnabled(checked("rbCodeOne"));
    for (const char *name : {"edCodeDeb", "edCodeFin"})
        if (auto *edit = RangeWidget<QLineEdit>(name))
            edit->setEnabled(checked("rbCodeRange"));
    if (auto *date = RangeWidget<QDateEdit>("deDateRef"))
        if (auto *present = RangeWidget<QCheckBox>("ckPresent"))
            date->setEnabled(present->isChecked());
    for (const char *name : {"deDateDeb", "deDateFin"})
        if (auto *date = RangeWidget<QDateEdit>(name))
            date->setEnabled(checked("rbDateBetween"));
}

// ---------------------------------------------------------------- filters and sorts

void TZEPHReportDiag_Frm::SetupGrids()
{
    // GetFieldNames fills two parallel lists, the captions shown and the field names stored, which
    // become the column choices of both grids.
    QStringList items;
    QStringList values;
    m_dm->GetFieldNames(items, values);
    QList<Choice> columns;
    for (qsizetype i = 0; i < items.size(); ++i)
        columns.append({items[i], values[i]});
    QList<Choice> operators;
    // An operator is stored as its index in the label list, written as text ("0", "1", ...).
    for (int op = 0; op < rz::ListFilterRow::operatorLabels().size(); ++op)
        operators.append({rz::ListFilterRow::operatorLabel(op), QString::number(op)});
    // The connector column stores -1 for none, 0 for Et and 1 for Ou.
    const QList<Choice> logic{{QString(), QStringLiteral("-1")},
                              {rz::ListFilterRow::connectorLabel(rz::ListFilterRow::Et), QStringLiteral("0")},
                              {rz::ListFilterRow::connectorLabel(rz::ListFilterRow::Ou), QStringLiteral("1")}};
    const QList<Choice> yesNo{{QStringLiteral("Non"), QStringLiteral("0")},
                              {QStringLiteral("Oui"), QStringLiteral("1")}};

    // Binds a grid to a row dataset: the grid owns the model, list columns get a choice delegate,
    // and the named columns get fixed widths with the last one stretched.
    const auto setup = [](rz::DBGrid *grid, DataSet &rows, const QList<std::pair<const char *, QList<Choice>>> &choices,
                          const QList<std::pair<const char *, int>> &widths) {
        auto *model = new rz::DataSetModel(&rows, grid);
        grid->setDataSetModel(model);
        // Editing starts on a click of the selected cell, a typed key, or moving to a cell, so
        // rows can be entered from the keyboard.
        grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed | QAbstractItemView::CurrentChanged);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 10);
        for (const auto &[name, list] : choices)
            grid->setItemDelegateForColumn(model->columnOf(rows.findField(QString::fromLatin1(name))),
                                           new rz::ListChoiceDelegate(list, grid));
        for (const auto &[name, width] : widths)
            grid->horizontalHeader()->resizeSection(model->columnOf(rows.findField(QString::fromLatin1(name))), width);
        grid->horizontalHeader()->setStretchLastSection(true);
    };
    setup(m_ui->dbgFilterRows, m_dm->cldsFilterRows(),
          {{"FieldName", columns}, {"Operateur", operators}, {"Logique", logic}},
          {{"FieldName", 190}, {"Operateur", 140}, {"Valeur", 170}});
    setup(m_ui->dbgSortRows, m_dm->cldsSortRows(), {{"FieldName", columns}, {"Rupture", yesNo}, {"NewPage", yesNo}},
          {{"FieldName", 190}, {"FieldLabel", 190}, {"Rupture", 90}});
    // Only a double click on the Valeur column opens a help list; setting m_lastEdit to the grid
    // sends aHelpListExecute to its filter-row branch, since the grid is neither a line edit nor a
    // date edit.
    connect(m_ui->dbgFilterRows, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const rz::Field *value = m_dm->cldsFilterRows().findField(QStringLiteral("Valeur"));
        if (index.column() == m_ui->dbgFilterRows->dataSetModel()->columnOf(value)) {
            m_lastEdit = m_ui->dbgFilterRows;
            rz::runGuarded([this] { aHelpListExecute(); });
        }
    });
}

// Refills a code combo while keeping the typed text; m_loading is saved and restored, not just
// cleared, so a call made during loading leaves loading on.
void TZEPHReportDiag_Frm::FillCodes(QComboBox *combo, const QStringList &codes)
{
    const bool loading = m_loading;
    m_loading = true;
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(codes);
    combo->setEditText(text);
    m_loading = loading;
}

// Copies the current filter header into its controls without firing the edit handlers; scope 0
// selects the first item, any other value the second.
void TZEPHReportDiag_Frm::ShowFilterHeader()
{
    const bool loading = m_loading;
    m_loading = true;
    const DataSet &headers = m_dm->cldsFilters();
    m_ui->edFilterTitle->setText(headers.fieldByName(QStringLiteral("Intitule")).asString());
    m_ui->cbFilterScope->setCurrentIndex(headers.fieldByName(QStringLiteral("Scope")).asInteger() == 0 ? 0 : 1);
    m_loading = loading;
    UpdateButtons();
}

void TZEPHReportDiag_Frm::ShowSortHeader()
{
    const bool loading = m_loading;
    m_loading = true;
    const DataSet &headers = m_dm->cldsSorts();
    m_ui->edSortTitle->setText(headers.fieldByName(QStringLiteral("Intitule")).asString());
    m_ui->cbSortScope->setCurrentIndex(headers.fieldByName(QStringLiteral("Scope")).asInteger() == 0 ? 0 : 1);
    m_loading = loading;
    UpdateButtons();
}

// Save needs both unsaved changes and a code to save under; Delete only needs a code.
void TZEPHReportDiag_Frm::UpdateButtons()
{
    if (m_loading)
        return;
    const QString filterCode = m_ui->cbFilterCode->currentText().trimmed();
    const QString sortCode = m_ui->cbSortCode->currentText().trimmed();
    m_ui->bbSaveFilter->setEnabled(m_dm->DataFiltersModified() && !filterCode.isEmpty());
    m_ui->bbDeleteFilter->setEnabled(!filterCode.isEmpty());
    m_ui->bbSaveSort->setEnabled(m_dm->DataSortsModified() && !sortCode.isEmpty());
    m_ui->bbDeleteSort->setEnabled(!sortCode.isEmpty());
}

namespace {

/// Leaves edit mode on a grid's rows, appends one and puts the focus on its column.
void addRow(rz::DBGrid *grid, DataSet &rows)
{
    // Closing the editor and leaving edit mode posts the row being typed before a new one is
    // added.
    grid->commitAndCloseEditor();
    rows.checkBrowseMode();
    rows.append();
    // recNo is 1-based, hence the -1 to reach the model row of the appended record.
    const QModelIndex cell = grid->model()->index(
        rows.recNo() - 1, grid->dataSetModel()->columnOf(rows.findField(QStringLiteral("FieldName"))));
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
}

void deleteRow(rz::DBGrid *grid, DataSet &rows)
{
    grid->commitAndCloseEditor();
    // A row not yet posted is simply cancelled; otherwise the current record, if any, is deleted.
    if (rows.state() == DataSetState::Insert) {
        rows.cancel();
        return;
    }
    if (!rows.isEmpty())
        rows.deleteRecord();
}

} // namespace

void TZEPHReportDiag_Frm::aAddFilterRowExecute()
{
    addRow(m_ui->dbgFilterRows, m_dm->cldsFilterRows());
}

void TZEPHReportDiag_Frm::aDeleteFilterRowExecute()
{
    deleteRow(m_ui->dbgFilterRows, m_dm->cldsFilterRows());
    // A deleted row changes whether the filter can be saved.
    UpdateButtons();
}

void TZEPHReportDiag_Frm::aAddSortRowExecute()
{
    addRow(m_ui->dbgSortRows, m_dm->cldsSortRows());
}

void TZEPHReportDiag_Frm::aDeleteSortRowExecute()
{
    deleteRow(m_ui->dbgSortRows, m_dm->cldsSortRows());
    UpdateButtons();
}

// The typed cell is committed and the connectors corrected before saving; the code list is
// refilled only when ApplyUpdateFilters reports success.
void TZEPHReportDiag_Frm::bbSaveFilterClick()
{
    m_ui->dbgFilterRows->commitAndCloseEditor();
    m_dm->CorrectFilterLogic();
    if (m_dm->ApplyUpdateFilters())
        FillCodes(m_ui->cbFilterCode, m_dm->FilterCodes());
    ShowFilterHeader();
}

// After deleting, the code list is refilled and the header controls show the module's current
// header.
void TZEPHReportDiag_Frm::bbDeleteFilterClick()
{
    m_ui->dbgFilterRows->commitAndCloseEditor();
    m_dm->DeleteFilter();
    FillCodes(m_ui->cbFilterCode, m_dm->FilterCodes());
    ShowFilterHeader();
}

// Same as saving a filter, without the connector correction.
void TZEPHReportDiag_Frm::bbSaveSortClick()
{
    m_ui->dbgSortRows->commitAndCloseEditor();
    if (m_dm->ApplyUpdateSorts())
        FillCodes(m_ui->cbSortCode, m_dm->SortCodes());
    ShowSortHeader();
}

void TZEPHReportDiag_Frm::bbDeleteSortClick()
{
    m_ui->dbgSortRows->commitAndCloseEditor();
    m_dm->DeleteSort();
    FillCodes(m_ui->cbSortCode, m_dm->SortCodes());
    ShowSortHeader();
}

// ---------------------------------------------------------------- help lists

bool TZEPHReportDiag_Frm::HelpListInto(const QString &column, QString &value)
{
    // Columns without a help list return false, and the caller's value is left unchanged.
    const rz::ReportHelpList *list = m_dm->HelpListOf(column);
    if (!list)
        return false;
    TGlobalDataModule &globals = m_dm->Globals();
    const TKVApplicationOptions *options = GetKVApplicationOptions();
    TZEPHHelpList help;
    help.setObjectName(QStringLiteral("ZEPHReportsHelpList"));
    help.SetSQLConnection(&globals.SQLConnection());
    help.SetAppStorage(options ? options->AppStorage() : nullptr);
    help.SetAppStoragePath(HelpListPath);
    help.SetTitle(m_dm->HelpListTitle(*list));
    help.SetCommandText(list->commandText);
    help.SetResultDataFieldName(list->returnFieldName);
    help.SetDisplayNumFormat(globals.MtMaskFormat());
    help.SetModalShowing(true);
    // The current value is passed in as the starting selection; a cancelled list returns false and
    // leaves value as it was.
    help.SetResultData(value);
    if (!help.Execute())
        return false;
    // The chosen row's result field is turned into filter-value text before it is returned.
    value = rz::listFilterValueText(help.ResultData());
    return true;
}

void TZEPHReportDiag_Frm::aHelpListExecute()
{
    // The last watched editor wins over the focus, as a button click or a page change may have
    // moved the focus.
    QWidget *target = m_lastEdit ? m_lastEdit : focusWidget();
    // Classes 5 and 7 pick their codes from the journal column.
    const bool journals = m_dm->ClassReport() == 5 || m_dm->ClassReport() == 7;
    // Covers edCode, edCodeDeb and edCodeFin on any range page.
    if (auto *edit = qobject_cast<QLineEdit *>(target); edit && edit->objectName().startsWith(u"edCode")) {
        QString value = edit->text();
        if (HelpListInto(journals ? QStringLiteral("JournCode") : QStringLiteral("Code"), value))
            edit->setText(value);
        return;
    }
    if (auto *date = qobject_cast<QDateEdit *>(target)) {
        const bool start = date->objectName().startsWith(u"deDateDeb");
        if (!start && !date->objectName().startsWith(u"deDateFin"))
            return;
        // Dates go to the help list and come back as dd/MM/yyyy text; a result that does not parse
        // leaves the date edit as it was.
        QString value = date->date().toString(QStringLiteral("dd/MM/yyyy"));
        if (HelpListInto(start ? QStringLiteral("DateDeb") : QStringLiteral("DateFin"), value)) {
            const QDate chosen = QDate::fromString(value, QStringLiteral("dd/MM/yyyy"));
            if (chosen.isValid())
                date->setDate(chosen);
        }
        return;
    }
    // The value of the current filter row, from its column's list.
    DataSet &rows = m_dm->cldsFilterRows();
    // The editor is committed first so the value and column read below are the ones on screen.
    m_ui->dbgFilterRows->commitAndCloseEditor();
    // With no rows and none being inserted there is no row to fill.
    if (rows.isEmpty() && rows.state() != DataSetState::Insert)
        return;
    const QString column = rows.fieldByName(QStringLiteral("FieldName")).asString();
    QString value = rows.fieldByName(QStringLiteral("Valeur")).asString();
    if (column.isEmpty() || !HelpListInto(column, value))
        return;
    // The row enters edit mode only if it is not already being edited.
    if (!editing(rows))
        rows.edit();
    rows.fieldByName(QStringLiteral("Valeur")).setAsString(value);
}

bool TZEPHReportDiag_Frm::eventFilter(QObject *watched, QEvent *event)
{
    // During destruction no event updates m_lastEdit or opens a list.
    if (m_closing)
        return false;
    // Focus records the editor that the help shortcut will target.
    if (event->type() == QEvent::FocusIn)
        m_lastEdit = qobject_cast<QWidget *>(watched);
    // A double click on a code or date edit opens its help list and is consumed; the filter grid
    // is excluded because its doubleClicked signal already handles the Valeur column.
    if (event->type() == QEvent::MouseButtonDblClick && watched != m_ui->dbgFilterRows) {
        m_lastEdit = qobject_cast<QWidget *>(watched);
        rz::runGuarded([this] { aHelpListExecute(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- pages and OK

void TZEPHReportDiag_Frm::PageChanging(int index)
{
    // Returns at once for the switch-back below, which runs with m_loading set and re-enters
    // through currentChanged.
    if (m_loading || index == m_currentTab)
        return;
    m_ui->dbgFilterRows->commitAndCloseEditor();
    m_ui->dbgSortRows->commitAndCloseEditor();
    try {
        // An Abort lets the change go ahead without a message; any other error switches back to
        // the previous tab and shows it.
        m_dm->CheckEntries();
    } catch (const rz::Abort &) {
    } catch (const rz::Exception &e) {
        // The page keeps the row to correct.
        m_loading = true;
        m_ui->pcMain->setCurrentIndex(m_currentTab);
        m_loading = false;
        showError(e);
        return;
    }
    m_currentTab = index;
    // Cleared so a help list on the new page targets the focus rather than an editor on the page
    // just left.
    m_lastEdit = nullptr;
}

// Errors from CheckEntries are not caught here; they leave the method before the ranges are saved
// or parameters built.
bool TZEPHReportDiag_Frm::bbOKClick()
{
    m_ui->dbgFilterRows->commitAndCloseEditor();
    m_ui->dbgSortRows->commitAndCloseEditor();
    m_dm->CheckEntries();
    // Misplaced logic values are corrected and shown before anything is built.
    if (m_dm->CorrectFilterLogic())
        return false;
    // The page's ranges are written into the module before BuildParams runs.
    SaveRanges();
    m_dm->BuildParams();
    return true;
}

void TZEPHReportDiag_Frm::showEvent(QShowEvent *event)
{
    // Saved bounds are applied on the first show only, so re-showing the dialog keeps where the
    // user moved it.
    if (!m_placed) {
        m_placed = true;
        TKVApplicationOptions *options = GetKVApplicationOptions();
        if (rz::SettingsStore *store = options ? options->AppStorage() : nullptr) {
            const rz::WindowPlacement placement = rz::WindowPlacement::read(*store, PlacementPath);
            if (placement.isValid())
                setGeometry(placement.bounds);
        }
    }
    QDialog::showEvent(event);
}

void TZEPHReportDiag_Frm::done(int result)
{
    TKVApplicationOptions *options = GetKVApplicationOptions();
    // Placement is written only after the dialog has been shown, so a dialog never shown stores no
    // bounds.
    if (rz::SettingsStore *store = options ? options->AppStorage() : nullptr; store && m_placed)
        rz::WindowPlacement::of(this).write(*store, PlacementPath);
    // On cancel, pending filter and sort rows are cancelled; accepted edits stay in the datasets.
    if (result != Accepted) {
        for (DataSet *rows : {&m_dm->cldsFilterRows(), &m_dm->cldsSortRows()})
            if (editing(*rows))
                rows->cancel();
    }
    QDialog::done(result);
}
