/*
 * Holds what a report selection works on: the report classes and fiscal years read from the
 * folder, the columns of the current class's view, and the user's saved filters and saved sorts.
 * Filters and sorts each live in a Saved record with a header dataset, a detail row dataset
 * following it, and a provider that writes both, so one set of operations searches, creates,
 * cancels, saves and deletes either kind. New headers and rows take provisional keys that the save
 * replaces with identifiers from IM_spIncID, and the provisional keys are put back if the save
 * fails. Open, or SetClassReport, must run before the saved sets are used, and BuildParams must
 * run before SQLTarget or SQLTargetRecCount. Those two join the range conditions, the checked
 * filter rows and the sort into parameterised SQL over the class's view, with the columns checked
 * against the catalogue's list and quoted by the dialect.
 */
#include "reports/data/ReportDiagDM.h"

#include "framework/db/ZEPHDbxUtils.h"
#include "framework/lists/ZEPHList.h"
#include "platform/core/FrenchCollation.h"
#include "platform/data/DataSet.h"
#include "platform/dataprovider/Provider.h"
#include "platform/dataprovider/QueryRowSource.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/NameDictionary.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "shell/ColumnKinds.h"
#include "shell/GlobalDM.h"
#include "shell/ModuleSave.h"

#include <QtCore/QScopeGuard>

#include <algorithm>

namespace rz {

// Gives the range page index for a report class number. Classes 1 to 4 map to 0 to 3, and classes
// 5 and 7 share page 4 since BuildWhereGen filters both by journal code. Class 6 gives 5, class 8
// gives 6, and any other number gives -1.
int reportRangePage(int reportClass)
{
    switch (reportClass) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
    case 7:
        return 4;
    case 6:
        return 5;
    case 8:
        return 6;
    default:
        return -1;
    }
}

} // namespace rz

namespace {

using rz::DataSet;
using rz::DataSetState;

// Filled with the class number. SetClassReport raises it both when the class is not among the
// classes read and when its view yields no columns.
const QString ClassMissingText = QStringLiteral("La classe d'état [%1] n'existe pas");
// Raised for a sort column that is unknown or of Blob type, whether the column comes from a sort
// row or from the class's default sort.
const QString UnknownSortColumnText = QStringLiteral("La colonne à classer n'est pas valide!");

bool isEditing(const DataSet &dataSet)
{
    // Edit or Insert means the current record holds unposted changes, which callers cancel or post
    // before touching pending updates.
    return dataSet.state() == DataSetState::Edit || dataSet.state() == DataSetState::Insert;
}

/// A date as descriptions show it: "dd/mm/yyyy".
QString frenchDate(rz::DateTime date)
{
    // A null date gives an empty string, so a description built from it shows a blank.
    return date.isNull() ? QString() : date.toDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Other and any unlisted kind fall to Blob. Blob columns are left out of the field lists and
// refused as filter or sort columns.
rz::FieldType fieldTypeOfKind(rz::ColumnKind kind)
{
    switch (kind) {
    case rz::ColumnKind::Flag:
        return rz::FieldType::Boolean;
    case rz::ColumnKind::Integer:
        return rz::FieldType::Integer;
    case rz::ColumnKind::Amount:
        return rz::FieldType::Currency;
    case rz::ColumnKind::Date:
        return rz::FieldType::Date;
    case rz::ColumnKind::DateTime:
        return rz::FieldType::DateTime;
    case rz::ColumnKind::Text:
        return rz::FieldType::String;
    case rz::ColumnKind::Memo:
        return rz::FieldType::Memo;
    case rz::ColumnKind::Other:
        break;
    }
    return rz::FieldType::Blob;
}

/// The checks of a list's filter row serve the reports too: their refusals
/// come out under the selection's own class.
template <typename Call> void asReportDiagError(Call &&call)
{
    // Only the list's EZEPHFullList is converted, and its message is kept; any other exception
    // passes through unchanged.
    try {
        call();
    } catch (const EZEPHFullList &e) {
        throw EZEPHReportDiag_DM(e.message());
    }
}

} // namespace

/// The tables, names and texts of the saved filters or of the saved sorts,
/// with their datasets and their provider: one set of operations serves both.
struct TZEPHReportDiag_DM::Saved
{
    // These names are pasted into the SQL that CreateSaved builds, so the constructor fills them
    // from fixed strings before CreateSaved runs.
    QString headerTable;
    QString rowTable;
    QString headerKey;
    QString rowKey;
    QString codeMissingText;
    /// The row fields carried to a new header.
    QStringList rowFields;
    // Selects the sort variant: its new-row defaults, its grid columns, and no operator or logic
    // columns.
    bool sorts = false;

    DataSet *headers = nullptr;
    DataSet *rows = nullptr;
    // The query sources and the provider are owned here, and the datasets point at them through
    // setRowSource.
    std::unique_ptr<rz::QueryRowSource> headerSource;
    std::unique_ptr<rz::QueryRowSource> rowSource;
    std::unique_ptr<rz::Provider> provider;
    // Points at FFilterListItems or FSortListItems, the code list that ApplySaved keeps in step
    // after a save or delete.
    QStringList *codes = nullptr;
    // Set by the headers' beforePost when the code of an already saved header changes. ApplySaved
    // then writes a new header instead of renaming the old one, and the cancel, refresh and
    // class-switch steps clear the flag.
    bool forceInsert = false;
    // True only while SearchSaved or NewSaved post a header. This lets a header with an empty code
    // pass the post check.
    bool creating = false;
    // Code of the header being deleted, removed from the code list once the delete is saved.
    QString deletedCode;
    /// During a save: the real identifier of each new header, by the one it had.
    std::map<qint64, qint64> newIds;
    // The real identifier last taken for a new header during a save; it is reset to 0 before each
    // save.
    qint64 idRemote = 0;
    /// During a save: the provisional values the real identifiers replaced,
    /// put back when the save fails so that the next one starts afresh.
    struct Replaced
    {
        DataSet *dataSet;
        rz::Bookmark row;
        int field;
        QVariant value;
    };
    std::vector<Replaced> replaced;

    // Records the field's current value before overwriting it, so restore can put the provisional
    // value back if the save fails.
    void replace(rz::ChangeRecord &change, int field, const QVariant &value)
    {
        replaced.push_back(Replaced{&change.dataSet(), change.bookmark(), field, change.value(field)});
        change.setNewValue(field, value);
    }
    // Matches each pending change to the records by dataset and bookmark. Walking the records
    // backwards applies the earliest-recorded value last, so a field replaced twice gets its first
    // value back. The list is then emptied.
    void restore()
    {
        for (DataSet *dataSet : {headers, rows})
            for (rz::ChangeRecord &change : dataSet->changes())
                for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
                    if (it->dataSet == dataSet && it->row == change.bookmark())
                        change.setNewValue(it->field, it->value);
        replaced.clear();
    }
};

TZEPHReportDiag_DM::TZEPHReportDiag_DM(TGlobalDataModule &globals, QObject *parent)
    : QObject(parent), m_globals(globals), m_filterSaved(std::make_unique<Saved>()),
      m_sortSaved(std::make_unique<Saved>()), m_filters(new DataSet(this)), m_filterRows(new DataSet(this)),
      m_sorts(new DataSet(this)), m_sortRows(new DataSet(this))
{
    setObjectName(QStringLiteral("ZEPHReportDiag_DM"));
    // The stored procedure that GetNextID calls at save time to take real identifiers for new
    // headers and rows.
    m_incId = std::make_unique<rz::StoredProc>(m_globals.SQLConnection(), QStringLiteral("IM_spIncID"));
    // Selects every column until BuildOrder appends the criterion columns.
    FsCriteria = QStringLiteral("*");

    Saved &f = *m_filterSaved;
    f.headerTable = QStringLiteral("IM_SysReportFilters");
    f.rowTable = QStringLiteral("IM_SysReportFilterRows");
    f.headerKey = QStringLiteral("Id_ReportFilter");
    f.rowKey = QStringLiteral("Id_ReportFilterRow");
    f.codeMissingText = QStringLiteral("Code filtre non renseigné!");
    f.rowFields = QStringList{QStringLiteral("FieldName"), QStringLiteral("Operateur"), QStringLiteral("Valeur"),
                              QStringLiteral("Logique")};
    f.headers = m_filters;
    f.rows = m_filterRows;
    // The filter record keeps the module's filter code list in step; the sort record below does
    // the same with FSortListItems.
    f.codes = &FFilterListItems;
    m_filters->setObjectName(QStringLiteral("cldsFilters"));
    m_filterRows->setObjectName(QStringLiteral("cldsFilterRows"));

    Saved &s = *m_sortSaved;
    s.headerTable = QStringLiteral("IM_SysReportSorts");
    s.rowTable = QStringLiteral("IM_SysReportSortRows");
    s.headerKey = QStringLiteral("Id_ReportSort");
    s.rowKey = QStringLiteral("Id_ReportSortRow");
    s.codeMissingText = QStringLiteral("Code classement non renseigné!");
    s.rowFields = QStringList{QStringLiteral("FieldName"), QStringLiteral("FieldLabel"), QStringLiteral("Rupture"),
                              QStringLiteral("NewPage")};
    s.sorts = true;
    s.headers = m_sorts;
    s.rows = m_sortRows;
    s.codes = &FSortListItems;
    m_sorts->setObjectName(QStringLiteral("cldsSorts"));
    m_sortRows->setObjectName(QStringLiteral("cldsSortRows"));

    // Runs only after both records are filled, since CreateSaved builds its SQL and handlers from
    // their table and key names. The handlers keep references to the records, which the
    // unique_ptrs keep alive as long as the module.
    CreateSaved(f);
    CreateSaved(s);
    // Each posted filter or sort row is checked against the class's columns, and a refused row
    // raises EZEPHReportDiag_DM.
    m_filterRows->addPostCheck([this](DataSet &rows) { CheckFilterRow(rows); });
    m_sortRows->addPostCheck([this](DataSet &rows) { CheckSortRow(rows); });
    // A sort holds three criteria: a fourth row is refused silently.
    m_sortRows->beforeInsert = [](DataSet &rows) {
        // The count is taken before the new row exists, so once MaxSortRows rows are present the
        // insert is aborted.
        if (rows.recordCount() >= MaxSortRows)
            throw rz::Abort();
    };
}

TZEPHReportDiag_DM::~TZEPHReportDiag_DM()
{
    // The handlers capture this and the Saved records. They are cleared before the datasets close,
    // so none of them runs against a module being destroyed.
    for (DataSet *dataSet : {m_filters, m_filterRows, m_sorts, m_sortRows}) {
        dataSet->afterOpen = nullptr;
        for (int i = 0; i < dataSet->fieldCount(); ++i)
            dataSet->field(i).onGetText = nullptr;
        dataSet->onNewRecord = nullptr;
        dataSet->beforePost = nullptr;
        dataSet->beforeInsert = nullptr;
    }
    // Detail rows close before their master headers.
    for (DataSet *dataSet : {m_filterRows, m_sortRows, m_filters, m_sorts})
        dataSet->close();
}

void TZEPHReportDiag_DM::CreateSaved(Saved &saved)
{
    rz::Connection &connection = m_globals.SQLConnection();
    // Reads the headers of the current class that this user saved or that are shared (Scope 0),
    // sorted by code under the dialect's French collation and then by key. The class and the user
    // come in as parameters that SetClassReport sets.
    saved.headerSource = std::make_unique<rz::QueryRowSource>(
        connection,
        QStringLiteral("SELECT * FROM %1 WHERE (Id_ReportClass = :Id_ReportClass) AND (UserName = "
                       ":UserName OR Scope = 0) ORDER BY %2, %3")
            .arg(saved.headerTable, connection.dialect().collateFrench(QStringLiteral("Code")), saved.headerKey));
    saved.headerSource->setKeyFields(saved.headerKey);
    saved.headers->setRowSource(saved.headerSource.get());
    // Reads the rows of one header by RowNum and then by row key, so grids and FilterRows see them
    // in entry order.
    saved.rowSource = std::make_unique<rz::QueryRowSource>(
        connection, QStringLiteral("SELECT * FROM %1 WHERE %2 = :%2 ORDER BY RowNum, %3")
                        .arg(saved.rowTable, saved.headerKey, saved.rowKey));
    saved.rowSource->setKeyFields(saved.rowKey);
    saved.rows->setRowSource(saved.rowSource.get());
    // Makes the rows follow the current header through the header key field, so moving between
    // headers shows each header's own rows.
    saved.rows->setMaster(saved.headers, saved.headerKey, saved.headerKey);

    saved.headers->onNewRecord = [this, &saved](DataSet &ds) {
        // Each new header takes a provisional key by decrementing FiIDLocal, which
        // beforeUpdateRecord replaces with a real one at save time. Scope 1 marks the header as
        // the user's own.
        ds.fieldByName(saved.headerKey).setAsInteger(--FiIDLocal);
        ds.fieldByName(QStringLiteral("Id_ReportClass")).setAsInteger(FiClassReport);
        ds.fieldByName(QStringLiteral("Scope")).setAsInteger(1);
        ds.fieldByName(QStringLiteral("UserName")).setAsString(FuserName);
        // Clears the modified flag so the defaults alone do not count as a user edit.
        ds.setModified(false);
    };
    saved.headers->addPostCheck([&saved](DataSet &ds) {
        // An empty or blank code is refused, except while SearchSaved or NewSaved are creating a
        // header.
        if (!saved.creating && ds.fieldByName(QStringLiteral("Code")).asString().trimmed().isEmpty())
            throw EZEPHReportDiag_DM(saved.codeMissingText);
    });
    // A saved filter whose code is changed is saved as a new one: the old
    // one stays as it was.
    saved.headers->beforePost = [&saved](DataSet &ds) {
        // Only an Edit of a header already in the folder counts here. A header inserted but not
        // yet saved may change its code freely.
        if (ds.state() != DataSetState::Edit || ds.updateStatus() == rz::UpdateStatus::Inserted)
            return;
        const rz::Field &code = ds.fieldByName(QStringLiteral("Code"));
        if (code.asString() != code.oldValue().toString())
            saved.forceInsert = true;
    };
    saved.rows->onNewRecord = [this, &saved](DataSet &ds) {
        // The new row's RowNum is one above the highest among the current header's rows. Rows
        // numbered 1, 2 and 5 give 6, and a header with no rows gives 1.
        qint64 last = 0;
        const int rowNum = ds.fieldByName(QStringLiteral("RowNum")).index();
        for (int r = 0; r < ds.recordCount(); ++r)
            last = std::max(last, ds.valueAt(r, rowNum).toLongLong());
        ds.fieldByName(saved.rowKey).setAsInteger(--FiIDLocal);
        // Links the row to the current header's key, which may still be provisional; the save
        // rewrites it through newIds.
        ds.fieldByName(saved.headerKey).setValue(saved.headers->fieldByName(saved.headerKey).value());
        ds.fieldByName(QStringLiteral("RowNum")).setAsInteger(last + 1);
        // A new sort row starts with no break and no new page; a filter row starts with the Egale
        // operator and the Et connector.
        if (saved.sorts) {
            ds.fieldByName(QStringLiteral("Rupture")).setAsInteger(0);
            ds.fieldByName(QStringLiteral("NewPage")).setAsInteger(0);
        } else {
            ds.fieldByName(QStringLiteral("Operateur")).setAsInteger(rz::ListFilterRow::Egale);
            ds.fieldByName(QStringLiteral("Logique")).setAsInteger(rz::ListFilterRow::Et);
        }
        ds.setModified(false);
    };

    // The grids show the columns by caption, operators and logic values in
    // words, breaks as Oui or Non; names and codes stay in the rows.
    saved.rows->afterOpen = [this, &saved](DataSet &ds) {
        // Hides every field first, so only the fields passed to show appear in the grid.
        for (int i = 0; i < ds.fieldCount(); ++i)
            ds.field(i).setVisible(false);
        const auto show = [&ds](const QString &name, const QString &label) {
            rz::Field &field = ds.fieldByName(name);
            field.setVisible(true);
            field.setDisplayLabel(label);
            field.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            return &field;
        };
        show(QStringLiteral("FieldName"), QStringLiteral("Colonne"))->onGetText =
            [this](const rz::Field &, const QVariant &v, bool display) {
                const QString name = v.toString();
                return display && !name.isEmpty() ? FieldCaption(name) : name;
            };
        if (saved.sorts) {
            show(QStringLiteral("FieldLabel"), QStringLiteral("Etiquette"));
            for (const auto &[name, label] : {std::pair{QStringLiteral("Rupture"), QStringLiteral("Rupture")},
                                              std::pair{QStringLiteral("NewPage"), QStringLiteral("Saut page")}})
                show(name, label)->onGetText = [](const rz::Field &, const QVariant &v, bool display) {
                    // A null or zero value counts as off. The display gives Oui or Non, and the
                    // edit text gives 1 or 0.
                    const bool on = v.isValid() && v.toLongLong() != 0;
                    return display ? (on ? QStringLiteral("Oui") : QStringLiteral("Non")) : QString::number(on ? 1 : 0);
                };
            return;
        }
        show(QStringLiteral("Operateur"), QStringLiteral("Opérateur"))->onGetText = [](const rz::Field &,
                                                                                       const QVariant &v,
                                                                                       bool display) {
            if (!v.isValid())
                return QString();
            // A null operator shows blank. Otherwise the display is the operator's label and the
            // edit text is its number.
            return display ? rz::ListFilterRow::operatorLabel(int(v.toLongLong())) : QString::number(v.toLongLong());
        };
        show(QStringLiteral("Valeur"), QStringLiteral("Valeur"));
        show(QStringLiteral("Logique"), QStringLiteral("Logique"))->onGetText = [](const rz::Field &, const QVariant &v,
                                                                                   bool display) {
            // A null connector reads as NoConnector, both in the display and in the edit text.
            const int logic = v.isValid() ? int(v.toLongLong()) : rz::ListFilterRow::NoConnector;
            return display ? rz::ListFilterRow::connectorLabel(logic) : QString::number(logic);
        };
    };

    // The provider writes the headers to the header table and, as their detail, the rows to the
    // row table, linked by the header key.
    saved.provider = std::make_unique<rz::Provider>(connection, *saved.headers, saved.headerTable);
    saved.provider->addDetail(*saved.rows, saved.rowTable, saved.headerKey, saved.headerKey);
    saved.provider->beforeUpdateRecord = [this, &saved](rz::ChangeRecord &change, rz::UpdateKind kind, bool &) {
        // Only inserts need real identifiers; updates and deletes already carry them.
        if (kind != rz::UpdateKind::Insert)
            return;
        DataSet &ds = change.dataSet();
        if (&ds == saved.headers) {
            const int key = ds.fieldByName(saved.headerKey).index();
            const qint64 was = change.value(key).toLongLong();
            // A new header takes the next identifier of its table, and newIds keeps the pair so
            // its rows can be relinked. A header created with key 7 and given 120 stores 7 to 120.
            saved.idRemote = GetNextID(m_incId.get(), saved.headerTable);
            saved.newIds[was] = saved.idRemote;
            saved.replace(change, key, saved.idRemote);
            return;
        }
        const int key = ds.fieldByName(saved.rowKey).index();
        // A new row takes the next identifier of the row table. Its link is rewritten only when
        // its header's insert already ran in this save and left an entry in newIds; otherwise the
        // link is kept as it is.
        saved.replace(change, key, GetNextID(m_incId.get(), saved.rowTable));
        const int link = ds.fieldByName(saved.headerKey).index();
        const auto header = saved.newIds.find(change.value(link).toLongLong());
        if (header != saved.newIds.end())
            saved.replace(change, link, header->second);
    };
    saved.provider->onUpdateError = [this, &saved](rz::UpdateError &error) {
        // A row that another user deleted needs no deleting, and a change
        // to it is dropped.
        if (error.error.message() == rz::recordNotFoundMessage() && error.kind != rz::UpdateKind::Insert) {
            error.response = rz::ResolverResponse::Ignore;
            return;
        }
        const bool header = &error.change.dataSet() == saved.headers;
        // Any other failure is described with the header's Code or the row's FieldName naming the
        // record, and it is answered with Skip.
        FDbxErrors.BuildStandardUpdateError(error.change, error.error, error.kind, QStringLiteral("'%s'"),
                                            header ? QStringLiteral("Code") : QStringLiteral("FieldName"));
        error.response = rz::ResolverResponse::Skip;
    };
}

// ---------------------------------------------------------------- opening

void TZEPHReportDiag_DM::Open(int iClass, const QString &sUserName, const QString &sFilterSQL)
{
    // A user without name still compares with the rows it saved.
    FuserName = sUserName.isNull() ? QStringLiteral("") : sUserName;
    // The order matters. The filter SQL and user name are set first and the class and year lists
    // are read next. SetClassReport comes last because it looks the class up in the list just read
    // and opens the saved sets with the user name.
    SetFilterSQL(sFilterSQL);
    OpenDataSets();
    SetClassReport(iClass);
}

void TZEPHReportDiag_DM::SetFilterSQL(const QString &sFilterSQL)
{
    // A non-blank filter is wrapped in parentheses so its OR terms stay grouped once AddGen joins
    // it with AND: A OR B becomes (A OR B) AND .... A blank filter gives a null string, which adds
    // nothing.
    FsFilterSQL = sFilterSQL.trimmed().isEmpty() ? QString() : QStringLiteral("(%1)").arg(sFilterSQL);
}

void TZEPHReportDiag_DM::OpenDataSets()
{
    ReadClasses();
    ReadExercices();
}

void TZEPHReportDiag_DM::ReadClasses()
{
    // The list is rebuilt on each call, and SetClassReport looks classes up in it by id.
    m_classes.clear();
    rz::Query query(m_globals.SQLConnection(),
                    QStringLiteral("SELECT Id_ReportClass, Code, ViewName, DefaultSort FROM IM_SysReportClass"));
    query.exec();
    while (query.next())
        m_classes.push_back(rz::ReportClassRow{int(query.integer(0)), query.text(1), query.text(2), query.text(3)});
    query.finish();
}

void TZEPHReportDiag_DM::ReadExercices()
{
    m_exercices.clear();
    rz::Query query(m_globals.SQLConnection(),
                    QStringLiteral("SELECT Id_Exercice, Début, Fin, Clos FROM IM_Exercices ORDER BY Début"));
    query.exec();
    while (query.next()) {
        rz::ReportExercice year;
        year.id = int(query.integer(0));
        year.debut = query.dateTime(1);
        year.fin = query.dateTime(2);
        year.clos = query.integer(3) != 0;
        // The description shows both bounds as dd/mm/yyyy, with " (Clos)" appended for a closed
        // year.
        year.description = QStringLiteral("%1 - %2").arg(frenchDate(year.debut), frenchDate(year.fin));
        if (year.clos)
            year.description += QStringLiteral(" (Clos)");
        m_exercices.push_back(year);
    }
    query.finish();
}

void TZEPHReportDiag_DM::ReadHelpLists()
{
    // Reads the help lists of the current class, so FiClassReport must already be set. Lists with
    // Integrated 0 always apply; the others apply only when the folder's KVIntegrated flag is set.
    m_helpLists.clear();
    rz::Query query(m_globals.SQLConnection(),
                    QStringLiteral("SELECT FieldName, CommandText, ReturnFieldName, Title FROM IM_SysReportHLists "
                                   "WHERE (Id_ReportClass = :Id_ReportClass) AND (Integrated = 0 OR Integrated = "
                                   ":Integrated) ORDER BY Id_ReportHList"));
    query.bind(QStringLiteral("Id_ReportClass"), FiClassReport);
    query.bind(QStringLiteral("Integrated"), m_globals.KVIntegrated() ? 1 : 0);
    query.exec();
    while (query.next())
        m_helpLists.push_back(rz::ReportHelpList{query.text(0), query.text(1), query.text(2), query.text(3)});
    query.finish();
}

void TZEPHReportDiag_DM::SetClassReport(int iClass)
{
    const auto found = std::find_if(m_classes.cbegin(), m_classes.cend(),
                                    [iClass](const rz::ReportClassRow &row) { return row.id == iClass; });
    // An unknown class raises before any member changes, so the previous class stays in force.
    if (found == m_classes.cend())
        throw EZEPHReportDiag_DM(ClassMissingText.arg(iClass));
    rz::Connection &connection = m_globals.SQLConnection();
    const rz::Dialect &dialect = connection.dialect();
    // The view's columns and kinds come from the catalogue: checked names,
    // quoted by the dialect, the only names the SQL below may use.
    const QList<rz::ColumnKindInfo> kinds = rz::columnKinds(connection, found->viewName);
    // A view with no columns in the catalogue is treated as a missing class.
    if (kinds.isEmpty())
        throw EZEPHReportDiag_DM(ClassMissingText.arg(iClass));
    QStringList names;
    for (const rz::ColumnKindInfo &kind : kinds)
        names << kind.name;
    const QStringList quoted = dialect.quoteColumns(connection, found->viewName, names);
    QList<rz::ListColumn> columns;
    for (qsizetype i = 0; i < kinds.size(); ++i)
        columns.append(rz::ListColumn{kinds[i].name, quoted.value(i), fieldTypeOfKind(kinds[i].kind)});
    m_class = *found;
    m_columns = rz::ListColumns(std::move(columns));
    FiClassReport = iClass;

    // Reopens both saved pairs with the new class and user. Rows close before the headers and open
    // after them, since they follow the headers as master.
    for (Saved *saved : {m_filterSaved.get(), m_sortSaved.get()}) {
        saved->rows->close();
        saved->headers->close();
        saved->headers->setParam(QStringLiteral("Id_ReportClass"), FiClassReport);
        saved->headers->setParam(QStringLiteral("UserName"), FuserName);
        saved->headers->open();
        saved->rows->open();
        saved->forceInsert = false;
    }
    // The code lists and help lists depend on the class, so they are rebuilt after the datasets
    // reopen.
    GetFilterCodes(FFilterListItems);
    GetSortCodes(FSortListItems);
    ReadHelpLists();
}

// ---------------------------------------------------------------- ranges

void TZEPHReportDiag_DM::InitRanges()
{
    // Starts from default ranges, and only class 6 turns the period on by default.
    m_ranges = rz::ReportRanges();
    m_ranges.DateForks = FiClassReport == 6 ? 1 : 0;
    rz::DateTime begin;
    rz::DateTime end;
    // With no closed year the ranges cover the year containing today; otherwise they cover the
    // first year not closed. The reference date is that year's start.
    if (m_globals.ClosedExercicesCount() == 0)
        m_ranges.Id_Exercice = m_globals.ExerciceBounds(rz::DateTime::today(), begin, end);
    else
        m_ranges.Id_Exercice = m_globals.FirstNotClosedExerciceBounds(begin, end);
    m_ranges.DateDeb = begin;
    m_ranges.DateFin = end;
    m_ranges.DateRef = begin;
}

// ---------------------------------------------------------------- lists

QString TZEPHReportDiag_DM::RgLabel(int i) const
{
    return TGlobalDataModule::CleanRgLabel(m_globals.RgLabels(i), u'_');
}

void TZEPHReportDiag_DM::GetFieldNames(QStringList &ListItems, QStringList &ListValues) const
{
    // Pairs the shown name with the real column name, so the two output lists stay aligned after
    // sorting.
    std::vector<std::pair<QString, QString>> shown;
    for (const rz::ListColumn &column : m_columns.all()) {
        // Blob columns cannot be filtered or sorted, so they are not offered.
        if (column.type == rz::FieldType::Blob)
            continue;
        QString name = column.name;
        // The grouping columns appear under the folder's grouping captions, matched through
        // NameDictionary::key. With caption X for grouping 2, Id_Regroupement_2 shows as Id_X and
        // LibRegr_2 as X; an empty caption gives Regroupement2 instead.
        for (int i = 1; i <= 3; ++i) {
            QString caption = TGlobalDataModule::CleanRgLabel(m_globals.RgForms(i), u'_');
            if (caption.isEmpty())
                caption = QStringLiteral("Regroupement%1").arg(i);
            const QString key = rz::NameDictionary::key(column.name);
            if (key == rz::NameDictionary::key(QStringLiteral("Id_Regroupement_%1").arg(i)))
                name = QStringLiteral("Id_") + caption;
            else if (key == rz::NameDictionary::key(QStringLiteral("LibRegr_%1").arg(i)))
                name = caption;
        }
        shown.emplace_back(name, column.name);
    }
    // Sorts by shown name in French collation, ignoring case; the stable sort keeps catalogue
    // order for equal names.
    std::stable_sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) {
        return rz::FrenchCollation::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    ListItems.clear();
    ListValues.clear();
    for (const auto &[item, value] : shown) {
        ListItems << item;
        ListValues << value;
    }
}

QString TZEPHReportDiag_DM::FieldCaption(const QString &fieldName) const
{
    return m_globals.TranslateFieldName(fieldName);
}

void TZEPHReportDiag_DM::GetFilterCodes(QStringList &ListItems)
{
    ListItems.clear();
    // Lists the codes of headers already in the folder and leaves out any header inserted but not
    // yet saved. The result is also stored in FFilterListItems, the list that ApplySaved updates.
    const int code = m_filters->fieldByName(QStringLiteral("Code")).index();
    for (int r = 0; r < m_filters->recordCount(); ++r)
        if (m_filters->updateStatusAt(r) != rz::UpdateStatus::Inserted)
            ListItems << m_filters->valueAt(r, code).toString();
    FFilterListItems = ListItems;
}

void TZEPHReportDiag_DM::GetSortCodes(QStringList &ListItems)
{
    ListItems.clear();
    // Works like GetFilterCodes for the saved sorts, and stores the result in FSortListItems.
    const int code = m_sorts->fieldByName(QStringLiteral("Code")).index();
    for (int r = 0; r < m_sorts->recordCount(); ++r)
        if (m_sorts->updateStatusAt(r) != rz::UpdateStatus::Inserted)
            ListItems << m_sorts->valueAt(r, code).toString();
    FSortListItems = ListItems;
}

const rz::ReportHelpList *TZEPHReportDiag_DM::HelpListOf(const QString &sCode) const
{
    // Matches on NameDictionary::key of the trimmed code and skips lists whose command is blank.
    // The pointer refers into m_helpLists and holds until ReadHelpLists clears it.
    const QString key = rz::NameDictionary::key(sCode.trimmed());
    for (const rz::ReportHelpList &list : m_helpLists)
        if (rz::NameDictionary::key(list.fieldName) == key && !list.commandText.trimmed().isEmpty())
            return &list;
    return nullptr;
}

bool TZEPHReportDiag_DM::FindHelpList(const QString &sCode) const
{
    return HelpListOf(sCode) != nullptr;
}

QString TZEPHReportDiag_DM::HelpListTitle(const rz::ReportHelpList &list) const
{
    // A help list on a grouping column gets a title naming the folder's grouping label; any other
    // list keeps its stored title.
    for (int i = 1; i <= 3; ++i)
        if (rz::NameDictionary::key(list.fieldName) ==
            rz::NameDictionary::key(QStringLiteral("Id_Regroupement_%1").arg(i)))
            return QStringLiteral("Sélectionner un regroupement '%1'")
                .arg(TGlobalDataModule::CleanRgLabel(m_globals.RgForms(i), u' '));
    return list.title;
}

// ---------------------------------------------------------------- checks

const rz::ListColumn &TZEPHReportDiag_DM::CheckedColumn(const QString &name, const QString &unknownMessage) const
{
    // Looks the trimmed name up among the class's columns, and an unknown or Blob column raises
    // the given message. The returned column carries the catalogue's spelling of the name.
    const rz::ListColumn *column = m_columns.find(name.trimmed());
    if (!column || column->type == rz::FieldType::Blob)
        throw EZEPHReportDiag_DM(unknownMessage);
    return *column;
}

void TZEPHReportDiag_DM::CheckFilterRow(DataSet &rows)
{
    rz::ListFilterRow row;
    row.fieldName = rows.fieldByName(QStringLiteral("FieldName")).asString().trimmed();
    row.op = int(rows.fieldByName(QStringLiteral("Operateur")).asInteger());
    row.value = rows.fieldByName(QStringLiteral("Valeur")).asString();
    asReportDiagError([&] { rz::checkListFilterRow(row, m_columns); });
    // After the check, only a name or value that differs from the field is written back, so an
    // unchanged row gets no further edit. An empty value is stored as null.
    if (rows.fieldByName(QStringLiteral("FieldName")).asString() != row.fieldName)
        rows.fieldByName(QStringLiteral("FieldName")).setAsString(row.fieldName);
    if (rows.fieldByName(QStringLiteral("Valeur")).asString() != row.value)
        rows.fieldByName(QStringLiteral("Valeur")).setValue(row.value.isEmpty() ? QVariant() : QVariant(row.value));
}

void TZEPHReportDiag_DM::CheckSortRow(DataSet &rows)
{
    const QString name = rows.fieldByName(QStringLiteral("FieldName")).asString().trimmed();
    // A sort row needs a column, and an empty one is refused with its own message before any
    // lookup.
    if (name.isEmpty())
        throw EZEPHReportDiag_DM(QStringLiteral("Veuillez renseigner la colonne à classer!"));
    const rz::ListColumn &column = CheckedColumn(name, UnknownSortColumnText);
    // Stores the catalogue's spelling of the column so the saved row matches the name the SQL
    // uses.
    if (rows.fieldByName(QStringLiteral("FieldName")).asString() != column.name)
        rows.fieldByName(QStringLiteral("FieldName")).setAsString(column.name);
}

void TZEPHReportDiag_DM::CheckEntries()
{
    // Ends any row edit in both grids, so each pending row goes through its post check now.
    m_filterRows->checkBrowseMode();
    m_sortRows->checkBrowseMode();
}

QList<rz::ListFilterRow> TZEPHReportDiag_DM::FilterRows() const
{
    QList<rz::ListFilterRow> out;
    // With the filter rows closed, the list is empty.
    if (!m_filterRows->isActive())
        return out;
    const int rowNum = m_filterRows->fieldByName(QStringLiteral("RowNum")).index();
    const int field = m_filterRows->fieldByName(QStringLiteral("FieldName")).index();
    const int op = m_filterRows->fieldByName(QStringLiteral("Operateur")).index();
    const int value = m_filterRows->fieldByName(QStringLiteral("Valeur")).index();
    const int logic = m_filterRows->fieldByName(QStringLiteral("Logique")).index();
    for (int r = 0; r < m_filterRows->recordCount(); ++r) {
        rz::ListFilterRow row;
        row.rowNum = int(m_filterRows->valueAt(r, rowNum).toLongLong());
        row.fieldName = m_filterRows->valueAt(r, field).toString().trimmed();
        row.op = int(m_filterRows->valueAt(r, op).toLongLong());
        row.value = m_filterRows->valueAt(r, value).toString().trimmed();
        const QVariant l = m_filterRows->valueAt(r, logic);
        // A null Logique reads as NoConnector.
        row.logic = l.isValid() ? int(l.toLongLong()) : rz::ListFilterRow::NoConnector;
        out.append(row);
    }
    // Rows come out in RowNum order, and the stable sort keeps dataset order for equal numbers.
    std::stable_sort(out.begin(), out.end(),
                     [](const rz::ListFilterRow &a, const rz::ListFilterRow &b) { return a.rowNum < b.rowNum; });
    return out;
}

bool TZEPHReportDiag_DM::CorrectFilterLogic()
{
    // Posts a row still being edited so that the rows read next include it.
    m_filterRows->checkBrowseMode();
    QList<rz::ListFilterRow> rows = FilterRows();
    // A false answer from the normalisation leaves the rows untouched and is passed on.
    if (!rz::normaliseListFilterConnectors(rows))
        return false;
    const int rowNum = m_filterRows->fieldByName(QStringLiteral("RowNum")).index();
    // Each row is found again by its RowNum, and its Logique is rewritten only when it differs.
    // Every rewrite posts, which runs the row's post check.
    for (const rz::ListFilterRow &row : std::as_const(rows)) {
        for (int r = 0; r < m_filterRows->recordCount(); ++r) {
            if (m_filterRows->valueAt(r, rowNum).toLongLong() != row.rowNum)
                continue;
            m_filterRows->moveTo(r);
            rz::Field &logic = m_filterRows->fieldByName(QStringLiteral("Logique"));
            if (!logic.isNull() && logic.asInteger() == row.logic)
                break;
            m_filterRows->edit();
            logic.setAsInteger(row.logic);
            m_filterRows->post();
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------- saved filters and sorts

void TZEPHReportDiag_DM::SearchFilter(const QString &sCode)
{
    SearchSaved(*m_filterSaved, sCode);
}

void TZEPHReportDiag_DM::SearchSort(const QString &sCode)
{
    SearchSaved(*m_sortSaved, sCode);
}

void TZEPHReportDiag_DM::SearchSaved(Saved &saved, const QString &sCode)
{
    DataSet &headers = *saved.headers;
    DataSet &rows = *saved.rows;
    // 1. The rows on screen, to carry to a new code.
    if (isEditing(rows))
        rows.cancel();
    std::vector<QVariantList> carried;
    QList<int> fields;
    // Copies the rowFields of the current header's rows in RowNum order, before CancelSaved can
    // discard rows not yet saved.
    for (const QString &name : std::as_const(saved.rowFields))
        fields << rows.fieldByName(name).index();
    const int rowNum = rows.fieldByName(QStringLiteral("RowNum")).index();
    std::vector<std::pair<qint64, QVariantList>> ordered;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QVariantList values;
        for (int f : std::as_const(fields))
            values << rows.valueAt(r, f);
        ordered.emplace_back(rows.valueAt(r, rowNum).toLongLong(), values);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &entry : ordered)
        carried.push_back(std::move(entry.second));

    // 2. Nothing pending stays.
    CancelSaved(saved);

    // 3. An existing code.
    const QString code = sCode.trimmed();
    // A code found ignoring case becomes the current header, its own rows follow it, and the
    // copied rows are dropped.
    if (!code.isEmpty() && headers.locate(QStringLiteral("Code"), code, rz::CaseInsensitive))
        return;

    // 4. A new header holding the rows.
    saved.creating = true;
    // The guard resets creating even when a post below raises.
    const auto done = qScopeGuard([&saved] { saved.creating = false; });
    headers.append();
    headers.fieldByName(QStringLiteral("Code")).setAsString(code);
    headers.post();
    // The copied rows are appended in RowNum order, and onNewRecord numbers them afresh: rows
    // numbered 2, 5 and 9 become 1, 2 and 3.
    for (const QVariantList &values : carried) {
        rows.append();
        for (qsizetype i = 0; i < fields.size(); ++i)
            rows.field(fields[i]).setValue(values[i]);
        rows.post();
    }
}

void TZEPHReportDiag_DM::NewSaved(Saved &saved)
{
    // Discards pending work, then posts a header with only the onNewRecord defaults and an empty
    // code, which creating lets through.
    CancelSaved(saved);
    saved.creating = true;
    const auto done = qScopeGuard([&saved] { saved.creating = false; });
    saved.headers->append();
    saved.headers->post();
}

void TZEPHReportDiag_DM::NewFilter()
{
    NewSaved(*m_filterSaved);
}

void TZEPHReportDiag_DM::NewSort()
{
    NewSaved(*m_sortSaved);
}

void TZEPHReportDiag_DM::CancelSaved(Saved &saved)
{
    // Ends the current edits before discarding pending updates, rows before headers.
    if (isEditing(*saved.rows))
        saved.rows->cancel();
    if (isEditing(*saved.headers))
        saved.headers->cancel();
    saved.rows->cancelUpdates();
    saved.headers->cancelUpdates();
    saved.forceInsert = false;
}

void TZEPHReportDiag_DM::CancelUpdateFilters()
{
    CancelSaved(*m_filterSaved);
}

void TZEPHReportDiag_DM::CancelUpdateSorts()
{
    CancelSaved(*m_sortSaved);
}

bool TZEPHReportDiag_DM::SavedModified(const Saved &saved) const
{
    // Counts both an unposted edit and a posted change not yet saved to the folder.
    return isEditing(*saved.headers) || isEditing(*saved.rows) || saved.headers->hasPendingChanges() ||
           saved.rows->hasPendingChanges();
}

bool TZEPHReportDiag_DM::DataFiltersModified() const
{
    return SavedModified(*m_filterSaved);
}

bool TZEPHReportDiag_DM::DataSortsModified() const
{
    return SavedModified(*m_sortSaved);
}

bool TZEPHReportDiag_DM::ApplyUpdateFilters(bool bDelete)
{
    return ApplySaved(*m_filterSaved, bDelete);
}

bool TZEPHReportDiag_DM::ApplyUpdateSorts(bool bDelete)
{
    return ApplySaved(*m_sortSaved, bDelete);
}

bool TZEPHReportDiag_DM::ApplySaved(Saved &saved, bool bDelete)
{
    DataSet &headers = *saved.headers;
    DataSet &rows = *saved.rows;
    // The previous save's errors are cleared first, so after a failure m_lastErrors holds only
    // this save's errors.
    m_lastErrors.clear();
    FDbxErrors.Clear();
    QString code;
    if (!bDelete) {
        // Posting the header runs beforePost, which sets forceInsert when the code of a saved
        // header changed.
        if (isEditing(headers))
            headers.post();
        else
            saved.forceInsert = false;
        // Ends any row edit, running its post check, before the code is read.
        rows.checkBrowseMode();
        code = headers.fieldByName(QStringLiteral("Code")).asString().trimmed();
        // An empty code stops the save before anything is written.
        if (code.isEmpty())
            throw EZEPHReportDiag_DM(saved.codeMissingText);
        if (saved.forceInsert) {
            // The filter read under another code stays: its new code gets a
            // new filter with the header's texts and the rows on screen.
            const QString label = headers.fieldByName(QStringLiteral("Intitule")).asString();
            const QVariant scope = headers.fieldByName(QStringLiteral("Scope")).value();
            // SearchSaved with no code copies the rows on screen, cancels the pending rename so
            // the old header keeps its code, and appends a new header. The code, label and scope
            // read above are then set on that new header.
            SearchSaved(saved, QString());
            headers.edit();
            headers.fieldByName(QStringLiteral("Code")).setAsString(code);
            headers.fieldByName(QStringLiteral("Intitule")).setAsString(label);
            headers.fieldByName(QStringLiteral("Scope")).setValue(scope);
            headers.post();
        }
    } else {
        saved.forceInsert = false;
    }

    // The per-save id state starts empty so nothing from an earlier failed save carries into this
    // one.
    saved.newIds.clear();
    saved.replaced.clear();
    saved.idRemote = 0;
    // A failure the provider did not describe is the server's own text.
    rz::ModuleSave save(m_globals, FDbxErrors, QString());
    // The save succeeds only when applying the provider returns 0.
    save.write = [&saved](rz::ApplyTransaction &transaction) { return transaction.apply(*saved.provider, 0) == 0; };
    // An rz::Exception adds its message as an error only when the provider recorded none; other
    // exception types are not caught by this handler.
    save.collectFailure = [this](const std::exception_ptr &failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const rz::Exception &e) {
            if (FDbxErrors.Count() == 0)
                FDbxErrors.AddError(0, e.message(), e.message());
        }
    };
    // On failure the provisional keys go back into the pending changes, so the next attempt starts
    // from the values the user's rows had.
    save.recover = [&saved] { saved.restore(); };
    save.showsErrors = [this] { return m_showErrors; };
    if (!save.run()) {
        FDbxErrors.GetErrors(m_lastErrors);
        // A failed delete is cancelled, so the deleted header is restored among the pending
        // records.
        if (bDelete)
            CancelSaved(saved);
        return false;
    }

    QStringList &codes = *saved.codes;
    if (bDelete) {
        // After a delete, the code leaves the list and a blank header is shown.
        codes.removeAll(saved.deletedCode);
        RefreshSaved(saved, QString());
    } else {
        if (!codes.contains(code)) {
            // A new code is inserted at its place in French collation, ignoring case: with codes A
            // and C, B goes between them.
            const auto at = std::lower_bound(codes.begin(), codes.end(), code, [](const QString &a, const QString &b) {
                return rz::FrenchCollation::compare(a, b, Qt::CaseInsensitive) < 0;
            });
            codes.insert(at, code);
        }
        // Reopening reads the saved records with their real identifiers and moves back to the
        // saved header.
        RefreshSaved(saved, code);
    }
    return true;
}

void TZEPHReportDiag_DM::RefreshSaved(Saved &saved, const QString &code)
{
    // Closes the rows before the headers and reopens the headers first, so the rows follow the
    // reopened headers.
    saved.rows->close();
    saved.headers->close();
    saved.headers->open();
    saved.rows->open();
    saved.forceInsert = false;
    // When no code is given or the code is not found, a blank header is shown instead.
    if (code.isEmpty() || !saved.headers->locate(QStringLiteral("Code"), code, rz::CaseInsensitive))
        NewSaved(saved);
}

void TZEPHReportDiag_DM::DeleteSaved(Saved &saved)
{
    DataSet &headers = *saved.headers;
    if (isEditing(*saved.rows))
        saved.rows->cancel();
    // A header still being inserted is just cancelled, and an empty list has nothing to delete.
    if (headers.state() == DataSetState::Insert) {
        headers.cancel();
        return;
    }
    if (headers.isEmpty())
        return;
    if (isEditing(headers))
        headers.cancel();
    if (headers.updateStatus() == rz::UpdateStatus::Inserted) {
        // Never saved: there is nothing to delete in the folder.
        NewSaved(saved);
        return;
    }
    // Remembers the code and discards all pending updates. It then finds the header again by that
    // code, so the deletion applies only to the saved record.
    saved.deletedCode = headers.fieldByName(QStringLiteral("Code")).asString();
    saved.rows->cancelUpdates();
    headers.cancelUpdates();
    headers.locate(QStringLiteral("Code"), saved.deletedCode);
    headers.deleteRecord();
    // The delete is saved at once; on failure ApplySaved cancels it and leaves the errors in
    // m_lastErrors.
    ApplySaved(saved, true);
}

void TZEPHReportDiag_DM::DeleteFilter()
{
    DeleteSaved(*m_filterSaved);
}

void TZEPHReportDiag_DM::DeleteSort()
{
    DeleteSaved(*m_sortSaved);
}

// ---------------------------------------------------------------- SQL

void TZEPHReportDiag_DM::BuildParams()
{
    // The order is built first, and each step rebuilds only its own members. A step that raises
    // leaves the members of the later steps as they were.
    BuildOrder();
    BuildWhereGen();
    BuildWhereAdvanced();
}

// Joins a condition to the general WHERE with AND and appends its parameters, and adds a
// description as a new line. Either part may be empty, so a description alone adds no SQL.
void TZEPHReportDiag_DM::AddGen(const rz::SqlPart &part, const QString &description)
{
    if (!part.text.isEmpty()) {
        if (!m_whereGen.text.isEmpty())
            m_whereGen.text += QStringLiteral(" AND ");
        m_whereGen.text += part.text;
        m_whereGen.params += part.params;
    }
    if (!description.isEmpty()) {
        if (!FsWhereGenDescript.isEmpty())
            FsWhereGenDescript += u'\n';
        FsWhereGenDescript += description;
    }
}

void TZEPHReportDiag_DM::BuildWhereGen()
{
    const rz::Dialect &dialect = m_globals.SQLConnection().dialect();
    // Starts from the caller's filter SQL, already in parentheses, with no parameters.
    m_whereGen = rz::SqlPart{FsFilterSQL, {}};
    FsWhereGenDescript.clear();
    rz::ReportRanges &r = m_ranges;
    const int cls = FiClassReport;
    const bool goods = cls == 8;

    const auto codes = [&] {
        // Classes 5 and 7 select journals by JournCode. The others select by Code, with class 8
        // worded as goods in the descriptions.
        const bool journals = cls == 5 || cls == 7;
        const QString column = journals ? QStringLiteral("JournCode") : QStringLiteral("Code");
        // CodeForks 1 picks one code compared ignoring case, and 2 picks a range with both ends
        // included under French collation. Any other value adds no condition.
        if (r.CodeForks == 1) {
            AddGen(rz::SqlPart{dialect.equalsIgnoreCase(column, QStringLiteral(":Code")),
                               {{QStringLiteral("Code"), r.Code}}},
                   (journals ? QStringLiteral("Uniquement le journal de code %1")
                    : goods  ? QStringLiteral("Uniquement le bien de code %1")
                             : QStringLiteral("Uniquement l'immobilisation de code %1"))
                       .arg(r.Code));
        } else if (r.CodeForks == 2) {
            const QString c = dialect.collateFrench(column);
            AddGen(rz::SqlPart{QStringLiteral("%1 >= :CodeDeb AND %1 <= :CodeFin").arg(c),
                               {{QStringLiteral("CodeDeb"), r.CodeDeb}, {QStringLiteral("CodeFin"), r.CodeFin}}},
                   (journals ? QStringLiteral("Les journaux dont le code est compris entre %1 et %2")
                    : goods  ? QStringLiteral("Les biens dont le code est compris entre %1 et %2")
                             : QStringLiteral("Les immobilisations dont le code est compris entre %1 et %2"))
                       .arg(r.CodeDeb, r.CodeFin));
        } else {
            AddGen({}, journals ? QStringLiteral("Tous les journaux")
                       : goods  ? QStringLiteral("Tous les biens")
                                : QStringLiteral("Toutes les immobilisations"));
        }
    };
    const auto types = [&] {
        // TypImmForks 0 and 1 each restrict Id_TypeRiza to a fixed set of ids, and any other value
        // adds only a description.
        if (r.TypImmForks == 0)
            AddGen(rz::SqlPart{QStringLiteral("Id_TypeRiza IN (1001, 1002)"), {}},
                   goods ? QStringLiteral("Biens et immobilisations simples et composées")
                         : QStringLiteral("Divavuzoduduviz simples et composées"));
        else if (r.TypImmForks == 1)
            AddGen(rz::SqlPart{QStringLiteral("Id_TypeRiza IN (1001, 1003, 1004)"), {}},
                   goods ? QStringLiteral("Biens et immobilisations simples et composantes")
                         : QStringLiteral("Divavuzoduduviz simples et composantes"));
        else
            AddGen({}, goods ? QStringLiteral("Tout type de biens et d'immobilisations")
                             : QStringLiteral("Tout type d'immobilisations"));
    };
    const auto presence = [&] {
        // Applies only when presence is asked for and a reference date is set. The server function
        // IM_BienPresent decides from DateAcquisition and DateCession.
        if (!r.Present || r.DateRef.isNull())
            return;
        AddGen(rz::SqlPart{QStringLiteral("(IM_BienPresent(:DateRef, DateAcquisition, DateCession) = 1)"),
                           {{QStringLiteral("DateRef"), QVariant::fromValue(r.DateRef)}}},
               (goods ? QStringLiteral("Uniquement les biens présents au %1")
                      : QStringLiteral("Uniquement les immobilisations présentes au %1"))
                   .arg(frenchDate(r.DateRef)));
    };
    const auto dates = [&](const QString &column, const QString &all, const QString &between) {
        // Only DateForks 1 bounds the given column, both ends included; any other value adds the
        // all-rows description.
        if (r.DateForks != 1) {
            AddGen({}, all);
            return;
        }
        AddGen(rz::SqlPart{QStringLiteral("%1 >= :DateDeb AND %1 <= :DateFin").arg(column),
                           {{QStringLiteral("DateDeb"), QVariant::fromValue(r.DateDeb)},
                            {QStringLiteral("DateFin"), QVariant::fromValue(r.DateFin)}}},
               between.arg(frenchDate(r.DateDeb), frenchDate(r.DateFin)));
    };

    switch (cls) {
    case 1:
    case 8:
        codes();
        types();
        presence();
        break;
    case 2: {
        // The chosen year sets the period the report prints.
        const auto year = std::find_if(m_exercices.cbegin(), m_exercices.cend(),
                                       [&r](const rz::ReportExercice &x) { return x.id == r.Id_Exercice; });
        // An Id_Exercice not among the years read leaves both dates null. The description then
        // shows blank bounds, while the SQL still filters on Id_Exercice.
        r.DateDeb = year != m_exercices.cend() ? year->debut : rz::DateTime();
        r.DateFin = year != m_exercices.cend() ? year->fin : rz::DateTime();
        codes();
        types();
        AddGen(
            rz::SqlPart{QStringLiteral("Id_Exercice = :Id_Exercice"), {{QStringLiteral("Id_Exercice"), r.Id_Exercice}}},
            QStringLiteral("Les dotations de l' exercice %1 - %2").arg(frenchDate(r.DateDeb), frenchDate(r.DateFin)));
        break;
    }
    case 3:
        codes();
        types();
        presence();
        dates(QStringLiteral("DateReval"), QStringLiteral("Toutes les revalorisations"),
              QStringLiteral("Les revalorisations effectuées entre le %1 et le %2"));
        break;
    case 4:
        codes();
        types();
        presence();
        dates(QStringLiteral("DateProvision"), QStringLiteral("Toutes les provisions"),
              QStringLiteral("Les provisions effectuées entre le %1 et le %2"));
        break;
    case 5:
        codes();
        dates(QStringLiteral("DateEffet"), QStringLiteral("Toutes les écritures"),
              QStringLiteral("Les écritures effectuées entre le %1 et le %2"));
        break;
    case 6:
        codes();
        types();
        // The period goes to the report data, which computes the plans at it.
        AddGen({}, r.DateForks == 1 ? QStringLiteral("Dotations partielles calculées pour la période du %1 au %2")
                                          .arg(frenchDate(r.DateDeb), frenchDate(r.DateFin))
                                    : QStringLiteral("Toutes les dotations"));
        break;
    case 7:
        codes();
        if (r.DateForks == 1) {
            // Periods compare as year*12+month. A range from month 11 of year Y to month 2 of year
            // Y+1 gives Y*12+11 to Y*12+14, so a range across the year end stays ordered.
            const int from = r.DateDeb.year() * 12 + r.DateDeb.month();
            const int to = r.DateFin.year() * 12 + r.DateFin.month();
            AddGen(rz::SqlPart{QStringLiteral("Année * 12 + Mois BETWEEN :PeriodeDeb AND :PeriodeFin"),
                               {{QStringLiteral("PeriodeDeb"), from}, {QStringLiteral("PeriodeFin"), to}}},
                   QStringLiteral("Les écritures effectuées entre les périodes %1/%2 et  %3/%4")
                       .arg(r.DateDeb.month())
                       .arg(r.DateDeb.year())
                       .arg(r.DateFin.month())
                       .arg(r.DateFin.year()));
        } else {
            AddGen({}, QStringLiteral("Toutes les écritures"));
        }
        break;
    // Any other class number keeps only the caller's filter SQL.
    default:
        break;
    }
}

void TZEPHReportDiag_DM::BuildWhereAdvanced()
{
    // Ends a pending row edit so that the rows read below include it.
    if (m_filterRows->isActive())
        m_filterRows->checkBrowseMode();
    m_whereAdvanced = {};
    FsWhereAdvDescript.clear();
    QList<rz::ListFilterRow> rows = FilterRows();
    // Rows another user saved were never checked here: each passes the
    // checks of a typed row before its column and value reach the SQL.
    for (rz::ListFilterRow &row : rows)
        asReportDiagError([&] { rz::checkListFilterRow(row, m_columns); });
    // Without rows, the advanced condition and its description stay empty.
    if (rows.isEmpty())
        return;
    // The condition is built from the checked rows and the class's catalogue columns, as an
    // SqlPart of text and parameters.
    const rz::ListSql sql(m_globals.SQLConnection().dialect(), m_columns, QString());
    asReportDiagError([&] { m_whereAdvanced = sql.filterCondition(rows); });
    // The description names each column by its caption.
    FsWhereAdvDescript = rz::listFilterDescription(
        rows, [this](const QString &name) { return FieldCaption(name); }, rz::ListFilterWording::report());
}

void TZEPHReportDiag_DM::BuildOrder()
{
    if (m_sortRows->isActive())
        m_sortRows->checkBrowseMode();
    const rz::Dialect &dialect = m_globals.SQLConnection().dialect();
    // Unused criteria keep fieldName NULL, no label and no break.
    for (rz::ReportSortCriterion &c : m_sorted)
        c = rz::ReportSortCriterion{QStringLiteral("NULL"), QString(), false};
    // FNewPageOnCrit ends as the 1-based position of the last criterion flagged for a new page, or
    // 0 when none is flagged.
    FNewPageOnCrit = 0;
    std::array<const rz::ListColumn *, MaxSortRows> used{};

    if (m_sortRows->isActive()) {
        const int rowNum = m_sortRows->fieldByName(QStringLiteral("RowNum")).index();
        // Sort rows are taken in RowNum order, at most MaxSortRows of them, and each column must
        // pass CheckedColumn.
        std::vector<std::pair<qint64, int>> order;
        for (int r = 0; r < m_sortRows->recordCount(); ++r)
            order.emplace_back(m_sortRows->valueAt(r, rowNum).toLongLong(), r);
        std::stable_sort(order.begin(), order.end());
        const int field = m_sortRows->fieldByName(QStringLiteral("FieldName")).index();
        const int label = m_sortRows->fieldByName(QStringLiteral("FieldLabel")).index();
        const int rupture = m_sortRows->fieldByName(QStringLiteral("Rupture")).index();
        const int newPage = m_sortRows->fieldByName(QStringLiteral("NewPage")).index();
        for (size_t i = 0; i < order.size() && i < size_t(MaxSortRows); ++i) {
            const int r = order[i].second;
            const rz::ListColumn &column =
                CheckedColumn(m_sortRows->valueAt(r, field).toString(), UnknownSortColumnText);
            used[i] = &column;
            m_sorted[i].fieldName = column.name;
            m_sorted[i].label = m_sortRows->valueAt(r, label).toString();
            m_sorted[i].rupture = m_sortRows->valueAt(r, rupture).toLongLong() != 0;
            if (m_sortRows->valueAt(r, newPage).toLongLong() != 0)
                FNewPageOnCrit = int(i) + 1;
        }
    }

    FsCriteria = QStringLiteral("*");
    QStringList order;
    FsOrderDescript.clear();
    for (int i = 0; i < MaxSortRows; ++i) {
        const QString alias = rz::Dialect::quoteAlias(QStringLiteral("Critère%1").arg(i + 1));
        // Every slot adds one column cast to VARCHAR(255) and aliased Critère1, Critère2 and so
        // on, with NULL for an unused slot. The selected columns therefore stay the same whatever
        // the sort.
        FsCriteria += QStringLiteral(", CAST(%1 AS VARCHAR(255)) AS %2")
                          .arg(used[size_t(i)] ? used[size_t(i)]->quoted : QStringLiteral("NULL"), alias);
        if (!used[size_t(i)])
            continue;
        const rz::ListColumn &column = *used[size_t(i)];
        // Text and memo columns sort under French collation; the others sort by their plain quoted
        // name.
        order << (column.type == rz::FieldType::String || column.type == rz::FieldType::Memo
                      ? dialect.collateFrench(column.quoted)
                      : column.quoted);
        // Each used criterion adds " caption," to the order description.
        FsOrderDescript += QStringLiteral(" %1,").arg(FieldCaption(column.name));
    }
    if (order.isEmpty()) {
        // The class's own order, its names checked as a saved row's are.
        for (const QString &term : m_class.defaultSort.split(u',', Qt::SkipEmptyParts)) {
            // Each term must be a single name, optionally followed by ASC or DESC. "Code DESC"
            // gives the quoted Code plus " DESC", and any other shape raises.
            QStringList words = term.simplified().split(u' ');
            QString direction;
            if (words.size() == 2 && (words[1].compare(u"DESC", Qt::CaseInsensitive) == 0 ||
                                      words[1].compare(u"ASC", Qt::CaseInsensitive) == 0))
                direction = u' ' + words.takeLast().toUpper();
            if (words.size() != 1)
                throw EZEPHReportDiag_DM(UnknownSortColumnText);
            order << CheckedColumn(words[0], UnknownSortColumnText).quoted + direction;
        }
    }
    // FsOrder joins the terms with commas and stays empty only when there is no sort row and no
    // default sort.
    FsOrder = order.join(QStringLiteral(", "));
    // A break on a criterion implies a break on every criterion before it.
    for (int i = MaxSortRows - 1; i > 0; --i)
        if (m_sorted[size_t(i)].rupture)
            m_sorted[size_t(i - 1)].rupture = true;
}

namespace {

/// " WHERE ..." of the two conditions, each in parentheses.
void appendWhere(rz::SqlPart &sql, const rz::SqlPart &general, const rz::SqlPart &advanced)
{
    // Each condition keeps its own parentheses. The parameters of both parts are appended, the
    // general ones first.
    if (!general.isEmpty() && !advanced.isEmpty())
        sql.text += QStringLiteral(" WHERE (%1) AND (%2)").arg(general.text, advanced.text);
    else if (!general.isEmpty())
        sql.text += QStringLiteral(" WHERE (%1)").arg(general.text);
    else if (!advanced.isEmpty())
        sql.text += QStringLiteral(" WHERE (%1)").arg(advanced.text);
    sql.params += general.params;
    sql.params += advanced.params;
}

} // namespace

rz::SqlPart TZEPHReportDiag_DM::SQLTarget() const
{
    rz::Connection &connection = m_globals.SQLConnection();
    rz::SqlPart sql;
    // Reads the criteria columns from the class's view, quoted by the dialect, then adds the
    // combined WHERE and the order. BuildParams must already have run for the current ranges and
    // rows.
    sql.text = QStringLiteral("SELECT %1 FROM %2")
                   .arg(FsCriteria, connection.dialect().quoteTable(connection, m_class.viewName));
    appendWhere(sql, m_whereGen, m_whereAdvanced);
    if (!FsOrder.isEmpty())
        sql.text += QStringLiteral(" ORDER BY ") + FsOrder;
    return sql;
}

rz::SqlPart TZEPHReportDiag_DM::SQLTargetRecCount() const
{
    rz::Connection &connection = m_globals.SQLConnection();
    rz::SqlPart sql;
    // Counts the rows the same WHERE selects, without the criteria columns or the order.
    sql.text =
        QStringLiteral("SELECT COUNT(*) FROM %1").arg(connection.dialect().quoteTable(connection, m_class.viewName));
    appendWhere(sql, m_whereGen, m_whereAdvanced);
    return sql;
}
