#pragma once

#include "framework/ZEPHException.h"
#include "platform/data/DataSet.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantMap>
#include <QtWidgets/QWidget>

#include <functional>

class TZEPHHelpList_Frm;

namespace rz::report {
struct Report;
}

namespace rz {
class Connection;
class SettingsStore;
} // namespace rz

ZEPH_DECLARE_EXCEPTION(EZEPHFullList, EZEPHException);

/// A column title without the rank "N:" that the grid sort manager puts
/// before it: when \a s holds ":" and the text before the first ":" is an
/// integer, the text after it; otherwise \a s as it is ("Date: début" and
/// ":x" stay, "2:Code" gives "Code", "12:" gives "").
QString fnStripNumPrefix(const QString &s);

/// The common base of the list components: the SQL text of the list, the
/// folder's connection, where the window keeps its placement, its title, the
/// chosen value and the preparation of the list's fields. Each component
/// creates its window on demand, owns it (deleting it with itself) and
/// forgets it when the window is freed.
class TZEPHCustomList : public QObject
{
    Q_OBJECT
public:
    explicit TZEPHCustomList(QObject *AOwner = nullptr);
    ~TZEPHCustomList() override;

    /// Lets the owner report a failed synchronisation of the target: the
    /// window, the attempt (from 0), the message to show (may be changed),
    /// whether the handler showed it itself, whether to try again.
    using TTargetSynchroFailEvent =
        std::function<void(QObject *Sender, int iRetryCount, QString &sMessage, bool &bDisplayDone, bool &bRetry)>;
    /// Lets the owner adjust each field of the list.
    using TInventoryFieldEvent = std::function<void(TZEPHCustomList *Sender, rz::Field &aField)>;

    const QString &CommandText() const { return FCommandText; }
    virtual void SetCommandText(const QString &sCommandText) = 0;
    /// The values bound to the named parameters of the SQL text (":Name").
    const QVariantMap &CommandParams() const { return FCommandParams; }
    void SetCommandParams(const QVariantMap &params) { FCommandParams = params; }
    /// The folder's connection (does NOT take ownership; it must outlive the list's window).
    rz::Connection *SQLConnection() const { return FSQLConnection; }
    void SetSQLConnection(rz::Connection *connection) { FSQLConnection = connection; }
    /// Where the window keeps its placement (does NOT take ownership; null:
    /// the application options' store).
    rz::SettingsStore *AppStorage() const { return FAppStorage; }
    void SetAppStorage(rz::SettingsStore *storage) { FAppStorage = storage; }
    /// The placement path of the window ("HelpListBiens\" ...).
    const QString &AppStoragePath() const { return FAppStoragePath; }
    void SetAppStoragePath(const QString &path) { FAppStoragePath = path; }
    /// The field of the list whose value is the result.
    const QString &ResultDataFieldName() const { return FResultDataFieldName; }
    void SetResultDataFieldName(const QString &name) { FResultDataFieldName = name; }
    /// The window's caption; changing it renames an open window.
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &title);
    /// The folder's name, printed on list reports.
    const QString &Etablishment() const { return FEtablishment; }
    void SetEtablishment(const QString &name) { FEtablishment = name; }
    /// The dataset that the list positions (does NOT take ownership;
    /// forgotten when it is destroyed).
    rz::DataSet *TargetDataSource() const { return FTargetDataSource; }
    virtual void SetTargetDataSource(rz::DataSet *dataSet) { FTargetDataSource = dataSet; }
    /// The chosen value, also the value to show first.
    const QVariant &ResultData() const { return FResultData; }
    void SetResultData(const QVariant &value) { FResultData = value; }
    /// Display and edit format of the decimal fields (the folder's amount mask).
    const QString &DisplayNumFormat() const { return FDisplayNumFormat; }
    void SetDisplayNumFormat(const QString &format) { FDisplayNumFormat = format; }
    /// Passed to the list's error collection: short or full error texts.
    bool ErrorFullDisplay() const { return FErrorFullDisplay; }
    void SetErrorFullDisplay(bool on) { FErrorFullDisplay = on; }

    TTargetSynchroFailEvent OnTargetSynchroFail;
    TInventoryFieldEvent OnInventoryField;

    /// Opens the list's window; see each component.
    virtual bool Execute() = 0;

    /// Prepares one field of a list's dataset once it is open: a decimal
    /// field takes DisplayNumFormat and stands right; a memo shows its rich
    /// text as one plain line (each non-empty line trimmed and followed by a
    /// space); an integer stands right, anything else left; then
    /// OnInventoryField runs.
    void DoInventoryField(rz::Field &aField);

    /// The window while it exists.
    QWidget *ListForm() const { return FZEPHList_Frm; }

protected:
    /// Takes ownership of \a form (deleted with this component unless it is
    /// freed first, as a closed window is).
    void SetListForm(QWidget *form);

    QString FCommandText;
    QVariantMap FCommandParams;

private:
    rz::Connection *FSQLConnection = nullptr; // not owned
    rz::SettingsStore *FAppStorage = nullptr; // not owned
    QString FAppStoragePath;
    QString FResultDataFieldName;
    QString FTitle;
    QString FEtablishment;
    QPointer<rz::DataSet> FTargetDataSource;
    QPointer<QWidget> FZEPHList_Frm;
    QVariant FResultData;
    QString FDisplayNumFormat;
    bool FErrorFullDisplay = false;
};

/// The help (lookup) list of a card or a dialog: opens the help list window
/// on its SQL text, which lets the user pick a row and brings the target
/// dataset to it, or hands the chosen value back through ResultData.
class TZEPHHelpList : public TZEPHCustomList
{
    Q_OBJECT
public:
    explicit TZEPHHelpList(QObject *AOwner = nullptr);
    ~TZEPHHelpList() override;

    /// A modal window with "OK" and "Annuler" instead of an MDI child.
    bool ModalShowing() const { return FbModalShowing; }
    void SetModalShowing(bool on) { FbModalShowing = on; }

    /// Stores a different text and reloads an open window with it.
    void SetCommandText(const QString &sCommandText) override;
    void SetTargetDataSource(rz::DataSet *dataSet) override;

    /// An open window is brought to the target again and shown. Otherwise
    /// the window is created (errors of the list's SQL propagate): modal, the
    /// answer is true when it closes with "OK"; else it becomes an MDI child
    /// of the main window (a window of its own without one) and the answer is
    /// true.
    bool Execute() override;

    TZEPHHelpList_Frm *HelpListForm() const;

private:
    bool FbModalShowing = false;
};

namespace rz {

/// What the full list needs of its window. The list window implements it
/// beside its widget and registers a factory (FullListWindowFactory); the
/// component does NOT take ownership of the interface, only of the widget.
class FullListWindow
{
public:
    virtual ~FullListWindow() = default;
    virtual QWidget *widget() = 0;
    /// The window's data module reads its profiles again.
    virtual void refreshProfiles() = 0;
    /// Applies the current profile to the window.
    virtual void applyCurrentProfile() = 0;
    virtual void setRefreshInterval(int milliseconds) = 0;
    /// Shows the commands that VisibleDetailItems names.
    virtual void applyVisibleDetailItems() = 0;
};

} // namespace rz

/// The generic browse list (assets, leased goods): its window shows the rows
/// in a tree and a grid with per-user profiles; record commands go to the
/// owner's events or open the record window through OnTargetShowFrm.
class TZEPHFullList : public TZEPHCustomList
{
    Q_OBJECT
public:
    /// The commands of the list window (bit positions of VisibleDetailItems).
    enum TDetailItem {
        diAddRecord,
        diEditRecord,
        diDeleteRecord,
        diDupliqueRecord,
        diPrinList,
        diSendList,
        diExportList,
        diSeekRecord,
        diSearchCol,
        diFilterRecord
    };
    /// The window's re-entrance guards (bit positions of FullListStates).
    enum TFullListState {
        fsFrmLoading,
        fsFrmClosing,
        fsEditProfil,
        fsEditProfilLoading,
        fsApplyProfilToDetail,
        fsDisplayDetail,
        fsApplyProfilToTree,
        fsDisplayTree,
        fsProfilToCtrls,
        fsRefreshProfils,
        fsLoadClassicFilterRows
    };
    /// The action asked of the record window.
    enum { TargetEdit = 0, TargetAdd = 1, TargetDelete = 2, TargetDuplicate = 3 };
    /// The error index of a record deleted by someone else.
    static constexpr int RecordGoneErrorIndex = 1001;
    /// Every command but "send".
    static constexpr int DefaultVisibleDetailItems = 991;

    using TTargetShowFrmEvent = std::function<void(TZEPHFullList *Sender, int iID, int iAction)>;
    using TRecordEvent = std::function<void(TZEPHFullList *Sender, rz::DataSet &aDataSet)>;
    /// Lets the owner adjust the list report before it is prepared.
    using TConfigReportEvent = std::function<void(TZEPHFullList *Sender, rz::report::Report *frxReport)>;
    /// Creates the list window of a component (takes ownership of nothing;
    /// the component owns the widget it returns). Null: the window closed
    /// before it was shown (the user chose to create no profile).
    using WindowFactory = std::function<rz::FullListWindow *(TZEPHFullList &list)>;

    explicit TZEPHFullList(QObject *AOwner = nullptr);
    ~TZEPHFullList() override;

    /// The list window, installed by the program that has one.
    static void SetWindowFactory(WindowFactory factory);
    static bool HasWindowFactory();

    /// Stores the text (an open window keeps the one it has).
    void SetCommandText(const QString &sCommandText) override;

    /// Shows the list: an open window re-reads its profiles and is shown,
    /// otherwise it is created; then the current profile is applied. Always
    /// true (also when the new window closed at once, having no profile).
    /// Raises EZEPHFullList when the program has no list window.
    bool Execute() override;

    const QString &TreeLevel0() const { return FTreeLevel0; }
    void SetTreeLevel0(const QString &text) { FTreeLevel0 = text; }
    int VisibleDetailItems() const { return FVisibleDetailItems; }
    void SetVisibleDetailItems(int items);
    bool IsDetailItemVisible(TDetailItem item) const { return (FVisibleDetailItems >> item) & 1; }
    int MaxRecordToScan() const { return FMaxRecordToScan; }
    void SetMaxRecordToScan(int rows) { FMaxRecordToScan = rows; }
    const QString &IdFieldName() const { return FIdFieldName; }
    void SetIdFieldName(const QString &name) { FIdFieldName = name; }
    int RefreshInterval() const { return FRefreshInterval; }
    void SetRefreshInterval(int milliseconds);
    int FullListStates() const { return FFullListStates; }
    bool HasFullListState(TFullListState state) const { return (FFullListStates >> state) & 1; }
    void IncludeFullListState(TFullListState state) { FFullListStates |= 1 << state; }
    void ExcludeFullListState(TFullListState state) { FFullListStates &= ~(1 << state); }
    const QString &ProfilTableName() const { return FProfilTableName; }
    void SetProfilTableName(const QString &name) { FProfilTableName = name; }
    const QString &UserName() const { return FUserName; }
    void SetUserName(const QString &name) { FUserName = name; }
    /// Row colours given to a new profile (the system's colour integers).
    qint32 DefEvenRowListColor() const { return FclDefEvenRowListColor; }
    void SetDefEvenRowListColor(qint32 color) { FclDefEvenRowListColor = color; }
    qint32 DefOddRowListColor() const { return FclDefOddRowListColor; }
    void SetDefOddRowListColor(qint32 color) { FclDefOddRowListColor = color; }
    const QString &HelpListQuery() const { return FHelpListQuery; }
    void SetHelpListQuery(const QString &sql) { FHelpListQuery = sql; }
    bool ShowRTFOnReport() const { return FShowRTFOnReport; }
    void SetShowRTFOnReport(bool on) { FShowRTFOnReport = on; }

    TConfigReportEvent OnConfigReport;
    TTargetShowFrmEvent OnTargetShowFrm;
    TRecordEvent OnAddRecord;
    TRecordEvent OnEditRecord;
    TRecordEvent OnDeleteRecord;
    TRecordEvent OnDupliqRecord;

    /// A record command of the window on its rows \a aDataSet: the owner's
    /// event when assigned, which then ends the command with the silent
    /// abort; otherwise the record window is asked through TargetShowFrm with
    /// the id of the current row (IdFieldName) and the command's action.
    void AddRecord(rz::DataSet &aDataSet);
    void EditRecord(rz::DataSet &aDataSet);
    void DeleteRecord(rz::DataSet &aDataSet);
    void DupliqRecord(rz::DataSet &aDataSet);

    /// Runs OnTargetShowFrm when assigned. An EZEPHException of error index
    /// 1001 (a record deleted by someone else) comes out as EZEPHFullList
    /// asking to refresh the list; other errors pass unchanged.
    void TargetShowFrm(int iID, int iAction);
    /// Runs OnConfigReport when assigned (the main window's lists take the
    /// folder's style sheet there).
    void ConfigReport(rz::report::Report *frxReport);

    rz::FullListWindow *FullListForm() const;

private:
    void RecordCommand(const TRecordEvent &event, rz::DataSet &aDataSet, int iAction);

    QString FTreeLevel0;
    int FVisibleDetailItems = DefaultVisibleDetailItems;
    int FMaxRecordToScan = 1000;
    QString FIdFieldName;
    int FRefreshInterval = 500;
    int FFullListStates = 0;
    QString FProfilTableName;
    QString FUserName;
    qint32 FclDefEvenRowListColor;
    qint32 FclDefOddRowListColor;
    QString FHelpListQuery;
    bool FShowRTFOnReport = false;
    rz::FullListWindow *m_window = nullptr; // the interface of ListForm(), valid while it exists
};

namespace rz {

/// Sets a state of a full list for a scope (the window's re-entrance guards).
class FullListStateScope
{
public:
    FullListStateScope(TZEPHFullList &list, TZEPHFullList::TFullListState state) : m_list(list), m_state(state)
    {
        m_list.IncludeFullListState(m_state);
    }
    ~FullListStateScope() { m_list.ExcludeFullListState(m_state); }
    FullListStateScope(const FullListStateScope &) = delete;
    FullListStateScope &operator=(const FullListStateScope &) = delete;

private:
    TZEPHFullList &m_list;
    TZEPHFullList::TFullListState m_state;
};

} // namespace rz
