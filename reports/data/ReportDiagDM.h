#pragma once

#include "framework/ZEPHException.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/core/DateTime.h"
#include "reports/selection/ListColumns.h"
#include "reports/selection/ListFilter.h"
#include "reports/selection/ListSql.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <map>
#include <memory>
#include <vector>

class TGlobalDataModule;

namespace rz {
class DataSet;
class Provider;
class QueryRowSource;
class StoredProc;
} // namespace rz

ZEPH_DECLARE_EXCEPTION(EZEPHReportDiag_DM, EZEPHException);

namespace rz {

/// A report class as the folder's class table describes it.
struct ReportClassRow
{
    int id = 0;
    QString code;
    QString viewName;
    QString defaultSort;
};

/// The ranges a report prints (the dialog's range record): codes, dates,
/// types, presence at a date and the financial year.
struct ReportRanges
{
    QString Code;
    QString CodeDeb;
    QString CodeFin;
    DateTime DateRef;
    DateTime DateDeb;
    DateTime DateFin;
    int CodeForks = 0;   ///< 0 all, 1 one code, 2 from-to
    int DateForks = 0;   ///< 0 all, 1 between
    int TypImmForks = 1; ///< 0 simple and composite, 1 simple and components, 2 any
    bool Present = true;
    int Id_Exercice = 0;
};

/// A financial year of the folder for the year list.
struct ReportExercice
{
    int id = 0;
    DateTime debut;
    DateTime fin;
    bool clos = false;
    /// "01/01/2024 - 31/12/2024", followed by " (Clos)" when closed.
    QString description;
};

/// A help list of a column of the class's view.
struct ReportHelpList
{
    QString fieldName;
    QString commandText;
    QString returnFieldName;
    QString title;
};

/// The range page of the dialog that shows the ranges of \a reportClass
/// (-1 for a class outside 1 to 8).
int reportRangePage(int reportClass);

/// One sort criterion of the report: the column (quoted) or none.
struct ReportSortCriterion
{
    QString fieldName; ///< "NULL" when none
    QString label;
    bool rupture = false;
};

} // namespace rz

/// The selection of a report: its class, the ranges, the saved filters and
/// sorts of the folder (public ones and the user's), the help lists of the
/// class's columns, and the SQL that the choices build for the report data.
///
/// Every value reaches the SQL bound: codes, dates and filter values become
/// parameters of the two queries; the column names of the saved filter and
/// sort rows (which any user may write) are checked against the class's view
/// and quoted by the dialect; the report's own stored filter (a layout's
/// FiltreSQL) is the only text taken as written.
///
/// Filters and sorts are edited in datasets with cached updates (headers and
/// their rows as details); new ones take provisional identifiers (-1, -2...)
/// until saved, in one transaction, with the folder's real identifiers.
///
/// Does NOT take ownership of the global data module, which must outlive it.
class TZEPHReportDiag_DM : public QObject
{
    Q_OBJECT
public:
    /// A sort holds at most this many rows.
    static constexpr int MaxSortRows = 3;

    explicit TZEPHReportDiag_DM(TGlobalDataModule &globals, QObject *parent = nullptr);
    ~TZEPHReportDiag_DM() override;

    TGlobalDataModule &Globals() const { return m_globals; }

    /// Keeps the user and the report's own filter, opens the folder's
    /// classes, filters, sorts, help lists and years, and selects \a iClass
    /// (raises "La classe d'état [%d] n'existe pas" when the folder lacks it).
    void Open(int iClass, const QString &sUserName, const QString &sFilterSQL);

    /// The report's stored filter: blank gives none, otherwise "(%s)".
    void SetFilterSQL(const QString &sFilterSQL);
    QString FilterSQL() const { return FsFilterSQL; }
    int ClassReport() const { return FiClassReport; }
    /// Selects a class; raises EZEPHReportDiag_DM when the folder has none of that number.
    void SetClassReport(int iClass);
    const rz::ReportClassRow &CurrentClass() const { return m_class; }
    /// The columns of the class's view, with their kinds (from the catalogue).
    const rz::ListColumns &Columns() const { return m_columns; }
    QString UserName() const { return FuserName; }

    // ---- ranges ----
    rz::ReportRanges &Ranges() { return m_ranges; }
    const rz::ReportRanges &Ranges() const { return m_ranges; }
    /// The range record's defaults for the current class and today.
    void InitRanges();
    const std::vector<rz::ReportExercice> &Exercices() const { return m_exercices; }

    // ---- lists of the window ----
    /// The columns shown (grouping columns under the folder's captions),
    /// sorted, and in the same order the real names.
    void GetFieldNames(QStringList &ListItems, QStringList &ListValues) const;
    /// The caption of a column in descriptions (the folder's grouping captions).
    QString FieldCaption(const QString &fieldName) const;
    void GetFilterCodes(QStringList &ListItems);
    void GetSortCodes(QStringList &ListItems);
    const QStringList &FilterCodes() const { return FFilterListItems; }
    const QStringList &SortCodes() const { return FSortListItems; }
    bool FindHelpList(const QString &sCode) const;
    /// The help list of a column (compared without case), or null.
    const rz::ReportHelpList *HelpListOf(const QString &sCode) const;
    /// The title of a column's help list: a grouping identifier column gets
    /// "Sélectionner un regroupement '%s'" with the grouping's caption.
    QString HelpListTitle(const rz::ReportHelpList &list) const;

    // ---- saved filters and sorts ----
    rz::DataSet &cldsFilters() const { return *m_filters; }
    rz::DataSet &cldsFilterRows() const { return *m_filterRows; }
    rz::DataSet &cldsSorts() const { return *m_sorts; }
    rz::DataSet &cldsSortRows() const { return *m_sortRows; }
    /// A new filter (or sort), empty and private, after every pending
    /// change was cancelled.
    void NewFilter();
    void NewSort();
    /// Selects the filter of that code (trimmed, without case), or creates a
    /// new one holding the rows on screen.
    void SearchFilter(const QString &sCode);
    void SearchSort(const QString &sCode);
    /// Saves the current filter (or deletes it with \a bDelete): true when
    /// saved. A failure writes nothing and shows the errors.
    bool ApplyUpdateFilters(bool bDelete = false);
    bool ApplyUpdateSorts(bool bDelete = false);
    void CancelUpdateFilters();
    void CancelUpdateSorts();
    bool DataFiltersModified() const;
    bool DataSortsModified() const;
    /// Deletes the current filter (an unsaved one is only cancelled).
    void DeleteFilter();
    void DeleteSort();
    /// Leaves edit mode on the rows (their checks run).
    void CheckEntries();
    /// The filter rows in order, as the dataset holds them.
    QList<rz::ListFilterRow> FilterRows() const;
    /// The logic values as OK leaves them; true when one had to change.
    bool CorrectFilterLogic();
    /// The errors of the last failed save, as shown.
    QStringList LastErrors() const { return m_lastErrors; }
    /// Whether a failed save shows its errors (tests turn it off).
    void SetShowErrors(bool on) { m_showErrors = on; }

    // ---- what the report data reads ----
    /// Builds the sort, the ranges and the filter, in this order.
    void BuildParams();
    void BuildOrder();
    void BuildWhereGen();
    void BuildWhereAdvanced();
    /// "SELECT <columns> FROM <view> [WHERE ...] [ORDER BY ...]" with its values.
    rz::SqlPart SQLTarget() const;
    /// "SELECT COUNT(*) FROM <view> [WHERE ...]" with the same values.
    rz::SqlPart SQLTargetRecCount() const;
    const rz::ReportSortCriterion &SortCriterion(int i) const { return m_sorted[size_t(i)]; }
    int NewPageOnCrit() const { return FNewPageOnCrit; }
    QString OrderDescript() const { return FsOrderDescript; }
    QString WhereGenDescript() const { return FsWhereGenDescript; }
    QString WhereAdvDescript() const { return FsWhereAdvDescript; }
    const rz::SqlPart &WhereGen() const { return m_whereGen; }
    const rz::SqlPart &WhereAdvanced() const { return m_whereAdvanced; }
    QString Order() const { return FsOrder; }
    QString ClassCode() const { return m_class.code; }
    /// The folder's grouping labels, cleaned with "_" (i from 1 to 3).
    QString RgLabel(int i) const;

private:
    struct Saved;
    void OpenDataSets();
    void ReadClasses();
    void ReadHelpLists();
    void ReadExercices();
    void CreateSaved(Saved &saved);
    void SearchSaved(Saved &saved, const QString &sCode);
    void NewSaved(Saved &saved);
    bool ApplySaved(Saved &saved, bool bDelete);
    void CancelSaved(Saved &saved);
    bool SavedModified(const Saved &saved) const;
    void DeleteSaved(Saved &saved);
    void RefreshSaved(Saved &saved, const QString &code);
    void CheckFilterRow(rz::DataSet &rows);
    void CheckSortRow(rz::DataSet &rows);
    const rz::ListColumn &CheckedColumn(const QString &name, const QString &unknownMessage) const;
    void AddGen(const rz::SqlPart &part, const QString &description);

    TGlobalDataModule &m_globals;
    TZEPHDBXErrors FDbxErrors;
    std::unique_ptr<rz::StoredProc> m_incId;
    std::unique_ptr<Saved> m_filterSaved;
    std::unique_ptr<Saved> m_sortSaved;
    rz::DataSet *m_filters;
    rz::DataSet *m_filterRows;
    rz::DataSet *m_sorts;
    rz::DataSet *m_sortRows;

    std::vector<rz::ReportClassRow> m_classes;
    rz::ReportClassRow m_class;
    rz::ListColumns m_columns;
    std::vector<rz::ReportHelpList> m_helpLists;
    std::vector<rz::ReportExercice> m_exercices;
    rz::ReportRanges m_ranges;

    int FiClassReport = 0;
    int FiIDLocal = 0;
    QString FuserName;
    QStringList FFilterListItems;
    QStringList FSortListItems;
    std::array<rz::ReportSortCriterion, MaxSortRows> m_sorted;
    int FNewPageOnCrit = 0;
    QString FsCriteria;
    QString FsOrder;
    QString FsOrderDescript;
    rz::SqlPart m_whereGen;
    QString FsWhereGenDescript;
    rz::SqlPart m_whereAdvanced;
    QString FsWhereAdvDescript;
    QString FsFilterSQL;
    QStringList m_lastErrors;
    bool m_showErrors = true;
};
