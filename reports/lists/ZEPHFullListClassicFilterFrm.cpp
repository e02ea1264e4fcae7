/*
 * Edits the list's classic filter as rows of a dataset held by the list's data module; each row
 * picks a column, an operator, a value and a connector to the next row. The constructor hooks
 * three fields so the grid shows titles and labels while the rows keep names and codes, puts
 * choice delegates on those columns and restores the saved placement; the destructor removes the
 * hooks. OK commits the edit, and when connectors need normalising it writes them back and keeps
 * the dialog open. Cancel drops a pending edit. The help list finds, for the row's column, a query
 * among the owner's help lists and writes the chosen value.
 */
#include "reports/lists/ZEPHFullListClassicFilterFrm.h"
#include "ui_ZEPHFullListClassicFilterFrm.h"

#include "framework/forms/KVAppOptions.h"
#include "framework/lists/ZEPHList.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/databind/DBGrid.h"
#include "platform/db/Connection.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Query.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/WindowPlacement.h"
#include "reports/lists/ZEPHFullListDM.h"
#include "reports/lists/ZEPHFullListFrm.h"
#include "reports/selection/ListChoiceDelegate.h"
#include "reports/selection/ListFilter.h"

#include <QtCore/QCollator>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>

namespace {

// Settings path of the help list inside the owner's application storage.
const QString HelpListPath = QStringLiteral("ZEPHFullListFilterHelpList\\");

using ChoiceDelegate = rz::ListChoiceDelegate;

/// The rows' model with a mark before the current line.
class FilterRowsModel : public rz::DataSetModel
{
public:
    FilterRowsModel(rz::DataSet *rows, QObject *parent) : rz::DataSetModel(rows, parent)
    {
        // The arrow in the row header follows both a move of the current row and a change of edit
        // state.
        connect(rows, &rz::DataSet::currentChanged, this, [this] { marksChanged(); });
        connect(rows, &rz::DataSet::stateChanged, this, [this] { marksChanged(); });
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return section == dataSet()->recNo() - 1 ? QStringLiteral("\u25B6") : QString();
        return rz::DataSetModel::headerData(section, orientation, role);
    }

private:
    void marksChanged()
    {
        // With no rows nothing is emitted, since the range would run from 0 to -1.
        if (rowCount() > 0)
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
};

} // namespace

bool TZEPHFullListClassicFilter_Frm::Execute(TZEPHFullList_Frm &list)
{
    // The dialog is modal; true means the user accepted it.
    TZEPHFullListClassicFilter_Frm dialog(list);
    return dialog.exec() == QDialog::Accepted;
}

TZEPHFullListClassicFilter_Frm::TZEPHFullListClassicFilter_Frm(TZEPHFullList_Frm &list)
    : QDialog(&list), m_list(list), m_ui(std::make_unique<Ui::ZEPHFullListClassicFilter_Frm>())
{
    m_ui->setupUi(this);
    TZEPHFullList_DM &dm = m_list.DM();
    dm.CheckDetailFields();
    rz::DataSet &rows = Rows();

    // The cells show titles and labels; the rows keep names and codes.
    rows.fieldByName(QStringLiteral("FieldName")).onGetText = [&dm](const rz::Field &, const QVariant &v,
                                                                    bool display) {
        const QString name = v.toString();
        // Edit text returns the raw name, so the column delegate works on names while the cell
        // shows the title.
        return display && !name.isEmpty() ? fnStripNumPrefix(dm.ColumnTitle(name)) : name;
    };
    rows.fieldByName(QStringLiteral("Operateur")).onGetText = [](const rz::Field &, const QVariant &v, bool display) {
        if (!v.isValid())
            return QString();
        return display ? rz::ListFilterRow::operatorLabel(int(v.toLongLong())) : QString::number(v.toLongLong());
    };
    rows.fieldByName(QStringLiteral("Logique")).onGetText = [](const rz::Field &, const QVariant &v, bool display) {
        // A missing connector reads as NoConnector, matching the blank choice coded -1 below.
        const int logic = v.isValid() ? int(v.toLongLong()) : rz::ListFilterRow::NoConnector;
        return display ? rz::ListFilterRow::connectorLabel(logic) : QString::number(logic);
    };

    // The grid is the model's parent and so owns it.
    m_ui->dbgRows->setDataSetModel(new FilterRowsModel(&rows, m_ui->dbgRows));
    // CurrentChanged opens a cell's editor as soon as it becomes current, so moving through the
    // row edits it.
    m_ui->dbgRows->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed | QAbstractItemView::CurrentChanged);
    m_ui->dbgRows->verticalHeader()->setDefaultSectionSize(m_ui->dbgRows->fontMetrics().height() + 10);
    m_ui->dbgRows->verticalHeader()->setMinimumWidth(20);

    QList<ChoiceDelegate::Choice> columns;
    // Columns whose type cannot be filtered are left out of the choices.
    for (const rz::ListColumn &column : dm.Columns().all())
        if (rz::listFieldKind(column.type) != rz::ListFieldKind::Unusable)
            columns.append({fnStripNumPrefix(dm.ColumnTitle(column.name)), column.name});
    // Titles are sorted by French collation, ignoring case, so accented titles sort beside their
    // unaccented letters.
    QCollator french(QLocale(QLocale::French, QLocale::France));
    french.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(columns.begin(), columns.end(),
              [&french](const ChoiceDelegate::Choice &a, const ChoiceDelegate::Choice &b) {
                  return french(a.label, b.label);
              });
    QList<ChoiceDelegate::Choice> operators;
    // An operator's code is its index in operatorLabels, the same code the Operateur hook turns
    // back into a label.
    for (int op = 0; op < rz::ListFilterRow::operatorLabels().size(); ++op)
        operators.append({rz::ListFilterRow::operatorLabel(op), QString::number(op)});
    // Connector codes -1, 0 and 1 stand for none, "Et" and "Ou", as the Logique hook reads them.
    const QList<ChoiceDelegate::Choice> connectors{{QString(), QStringLiteral("-1")},
                                                   {QStringLiteral("Et"), QStringLiteral("0")},
                                                   {QStringLiteral("Ou"), QStringLiteral("1")}};
    m_ui->dbgRows->setItemDelegateForColumn(ColumnOf(QStringLiteral("FieldName")),
                                            new ChoiceDelegate(columns, m_ui->dbgRows));
    m_ui->dbgRows->setItemDelegateForColumn(ColumnOf(QStringLiteral("Operateur")),
                                            new ChoiceDelegate(operators, m_ui->dbgRows));
    m_ui->dbgRows->setItemDelegateForColumn(ColumnOf(QStringLiteral("Logique")),
                                            new ChoiceDelegate(connectors, m_ui->dbgRows));
    QHeaderView *header = m_ui->dbgRows->horizontalHeader();
    // Widths are in pixels; the last section takes the rest of the grid.
    header->resizeSection(ColumnOf(QStringLiteral("FieldName")), 210);
    header->resizeSection(ColumnOf(QStringLiteral("Operateur")), 150);
    header->resizeSection(ColumnOf(QStringLiteral("Valeur")), 200);
    header->setStretchLastSection(true);
    connect(m_ui->dbgRows, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == ColumnOf(QStringLiteral("Valeur")))
            rz::runGuarded([this] { aHelpListExecute(); });
    });

    QAction *aHelpList = m_ui->aHelpList;
    if (const TKVApplicationOptions *options = GetKVApplicationOptions())
        aHelpList->setShortcut(options->HelpDataEntryKey());
    // The help list is enabled only when the owner has a help-list query; the button copies that
    // state once, here.
    aHelpList->setEnabled(!m_list.Owner().HelpListQuery().trimmed().isEmpty());
    m_ui->bbHelpList->setEnabled(aHelpList->isEnabled());
    connect(m_ui->aAddRow, &QAction::triggered, this, rz::guarded([this] { aAddRowExecute(); }));
    connect(m_ui->aDeleteRow, &QAction::triggered, this, rz::guarded([this] { aDeleteRowExecute(); }));
    connect(aHelpList, &QAction::triggered, this, rz::guarded([this] { aHelpListExecute(); }));
    // The buttons trigger the actions, so a button and its shortcut take the same path.
    connect(m_ui->bbAddRow, &QPushButton::clicked, m_ui->aAddRow, &QAction::trigger);
    connect(m_ui->bbDeleteRow, &QPushButton::clicked, m_ui->aDeleteRow, &QAction::trigger);
    connect(m_ui->bbHelpList, &QPushButton::clicked, aHelpList, &QAction::trigger);

    // OK closes the dialog only when bbOKClick returns true.
    rz::addCheckedOkCancelButtons(m_ui->Buttons, this, [this] { return bbOKClick(); });

    if (const rz::SettingsStore *store = m_list.PlacementStorage()) {
        const rz::WindowPlacement placement = rz::WindowPlacement::read(*store, PlacementPath());
        // An invalid stored placement keeps the designed geometry.
        if (placement.isValid())
            setGeometry(placement.bounds);
    }
    // An empty filter opens with one new row already being edited.
    if (rows.isEmpty())
        rz::runGuarded([this] { aAddRowExecute(); });
}

TZEPHFullListClassicFilter_Frm::~TZEPHFullListClassicFilter_Frm()
{
    ClearHooks();
}

rz::DataSet &TZEPHFullListClassicFilter_Frm::Rows() const
{
    return m_list.DM().mdClassicFilter();
}

int TZEPHFullListClassicFilter_Frm::ColumnOf(const QString &fieldName) const
{
    const rz::Field *field = Rows().findField(fieldName);
    // -1 when the field is missing or the grid has no model yet.
    return field && m_ui->dbgRows->dataSetModel() ? m_ui->dbgRows->dataSetModel()->columnOf(field) : -1;
}

void TZEPHFullListClassicFilter_Frm::ClearHooks()
{
    rz::DataSet &rows = Rows();
    for (const char *name : {"FieldName", "Operateur", "Logique"})
        rows.fieldByName(QString::fromLatin1(name)).onGetText = nullptr;
}

QString TZEPHFullListClassicFilter_Frm::PlacementPath() const
{
    return m_list.PlacementPath() + QStringLiteral("ClassicFilterFrm");
}

void TZEPHFullListClassicFilter_Frm::done(int result)
{
    // Placement is saved on every close, whether accepted or rejected.
    if (rz::SettingsStore *store = m_list.PlacementStorage())
        rz::WindowPlacement::of(this).write(*store, PlacementPath());
    QDialog::done(result);
}

void TZEPHFullListClassicFilter_Frm::reject()
{
    rz::DataSet &rows = Rows();
    // Only the pending edit is cancelled; rows already posted or deleted during the dialog stay as
    // they are.
    if (rows.state() == rz::DataSetState::Edit || rows.state() == rz::DataSetState::Insert)
        rows.cancel();
    QDialog::reject();
}

void TZEPHFullListClassicFilter_Frm::aAddRowExecute()
{
    rz::DataSet &rows = Rows();
    // Committing the editor first posts typed text; a row the dataset refuses raises in
    // checkBrowseMode, so nothing is appended.
    m_ui->dbgRows->commitAndCloseEditor();
    rows.checkBrowseMode();
    rows.append();
    const int column = ColumnOf(QStringLiteral("FieldName"));
    // recNo is 1-based, the model's row 0-based.
    const QModelIndex cell = m_ui->dbgRows->model()->index(rows.recNo() - 1, column);
    m_ui->dbgRows->setFocus();
    m_ui->dbgRows->setCurrentIndex(cell);
    m_ui->dbgRows->edit(cell);
}

void TZEPHFullListClassicFilter_Frm::aDeleteRowExecute()
{
    rz::DataSet &rows = Rows();
    m_ui->dbgRows->commitAndCloseEditor();
    // An unposted new row is cancelled rather than deleted, which also discards it from the grid.
    if (rows.state() == rz::DataSetState::Insert) {
        rows.cancel();
        return;
    }
    if (!rows.isEmpty())
        rows.deleteRecord();
}

void TZEPHFullListClassicFilter_Frm::aHelpListExecute()
{
    TZEPHFullList &owner = m_list.Owner();
    const QString sql = owner.HelpListQuery().trimmed();
    rz::DataSet &rows = Rows();
    // A row exists to work on when one is being inserted or the set is not empty.
    const bool onRow = rows.state() == rz::DataSetState::Insert || !rows.isEmpty();
    if (sql.isEmpty() || !onRow || rows.isReadOnly())
        return;
    m_ui->dbgRows->commitAndCloseEditor();
    const QString column = rows.fieldByName(QStringLiteral("FieldName")).asString();
    if (column.isEmpty())
        return;

    // The help lists of this list; its name is bound, never put in the text.
    rz::Connection &connection = m_list.DM().Connection();
    rz::Query query(connection, sql);
    if (query.paramIndex(QStringLiteral("ListName")) >= 0)
        query.bind(QStringLiteral("ListName"), owner.objectName());
    query.exec();
    QString commandText;
    QString returnField;
    // Names are compared through the dictionary key, and the first matching help list wins.
    const QString key = rz::NameDictionary::key(column);
    while (query.next()) {
        if (rz::NameDictionary::key(query.value(QStringLiteral("FieldName")).toString()) != key)
            continue;
        commandText = query.value(QStringLiteral("CommandText")).toString();
        returnField = query.value(QStringLiteral("ReturnFieldName")).toString();
        break;
    }
    // The query is finished before the help list opens its own query on the same connection.
    query.finish();
    if (commandText.trimmed().isEmpty())
        return;

    TZEPHHelpList help;
    help.setObjectName(QStringLiteral("ZEPHFullListFilterHelpList"));
    help.SetSQLConnection(&connection);
    help.SetAppStorage(owner.AppStorage());
    help.SetAppStoragePath(HelpListPath);
    help.SetTitle(returnField);
    help.SetCommandText(commandText);
    help.SetResultDataFieldName(returnField);
    help.SetDisplayNumFormat(owner.DisplayNumFormat());
    help.SetModalShowing(true);
    // The row's current value is handed to the help list as its starting result.
    help.SetResultData(rows.fieldByName(QStringLiteral("Valeur")).asString());
    if (!help.Execute())
        return;
    // The row is put into edit only when it is not already being edited or inserted.
    if (rows.state() != rz::DataSetState::Edit && rows.state() != rz::DataSetState::Insert)
        rows.edit();
    rows.fieldByName(QStringLiteral("Valeur")).setAsString(rz::listFilterValueText(help.ResultData()));
}

bool TZEPHFullListClassicFilter_Frm::bbOKClick()
{
    rz::DataSet &rows = Rows();
    m_ui->dbgRows->commitAndCloseEditor();
    rows.checkBrowseMode(); // a refused line raises and stays in edit
    QList<rz::ListFilterRow> list = m_list.DM().ClassicFilterRows();
    // When no connector had to change, the filter is accepted and the dialog closes.
    if (!rz::normaliseListFilterConnectors(list))
        return true;
    // The connectors that had to change are shown before the dialog closes.
    const rz::Bookmark here = rows.bookmark();
    for (int r = 0; r < list.size(); ++r) {
        rows.moveTo(r);
        rows.edit();
        // Each normalised connector is written back to the row at the same position in the list.
        rows.fieldByName(QStringLiteral("Logique")).setAsInteger(list[r].logic);
        rows.post();
    }
    if (rows.bookmarkValid(here))
        rows.gotoBookmark(here);
    // Returning false keeps the dialog open so the user sees the corrected connectors before
    // pressing OK again.
    return false;
}
