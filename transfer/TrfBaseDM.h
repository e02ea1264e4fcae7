#pragma once

#include "framework/BatchRun.h"
#include "framework/ZEPHException.h"
#include "platform/core/LogSink.h"
#include "platform/data/DataSet.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace rz {
class Connection;
}

ZEPH_DECLARE_EXCEPTION(ETrfBase_DM, EZEPHException);

/// The transfer program's data module: the source folder (an independent
/// asset folder) and the target folder (an accounting folder holding the
/// asset module) on one server, the check of their kinds and versions, the
/// equivalences the user fills (source journal to accounting journal, source
/// account unknown to the accounting to one it knows), their text files and
/// their verification before the copy.
class TTrfBase_DM
{
public:
    static const QString SameServerText;     ///< "ATTENTION : Le dossier source et le dossier cible doivent..."
    static const QString JournauxFileHeader; ///< "KVRiza: Equivalence journaux"
    static const QString ComptesFileHeader;  ///< "KVRiza: Equivalence comptes"

    TTrfBase_DM();
    ~TTrfBase_DM();
    TTrfBase_DM(const TTrfBase_DM &) = delete;
    TTrfBase_DM &operator=(const TTrfBase_DM &) = delete;

    rz::Connection &SQLCxSource() { return *m_source; }
    rz::Connection &SQLCxTarget() { return *m_target; }

    /// Connects the source (or the target) to \a folder of the server of
    /// \a server (its engine, host, login). Both equivalence tables are to be
    /// rebuilt when the host, the folder or the password changed (a change of
    /// user name alone keeps them).
    void ConnectSource(const rz::Connection &server, const QString &folder);
    void ConnectTarget(const rz::Connection &server, const QString &folder);
    /// The warning shown when the target already holds assets (empty when it
    /// holds none).
    QString TargetWarning(const QString &folder);

    /// The folder's version text and integrated flag, through its identity
    /// procedure; an empty version and false on any failure.
    static void GetAppInfo(rz::Connection &connection, QString &version, bool &integrated);
    /// Refuses (ETrfBase_DM) two folders on different servers, an integrated
    /// source, a target that is no accounting folder, and different versions.
    void CheckFolders();

    /// One row per journal of the source, targets empty.
    void BuildEquiJournaux();
    /// One row per account of the source that the accounting does not know,
    /// per kind of account column.
    void BuildEquiComptes();

    /// The target journal of code \a code (compared without regard to case):
    /// its identifier (0 when there is none); \a code becomes the code as
    /// stored.
    int FindTargetJournal(QString &code);
    /// True when the accounting knows \a account (compared without regard to
    /// case); \a account and \a name become the account and name as stored.
    bool FindTargetAccount(QString &account, QString &name);

    void SaveEquiJournaux(const QString &fileName);
    void LoadEquiJournaux(const QString &fileName);
    void SaveEquiComptes(const QString &fileName);
    void LoadEquiComptes(const QString &fileName);

    /// Writes the verification into \a log; true when nothing is missing.
    bool CheckEquivalences(rz::LogSink *log);

    // ---- the transfer (TrfBaseTransfer.cpp) ---------------------------------
    // Both run inside the caller's transaction on the target (and, for a
    // source that cannot change under them, a snapshot of the source), write
    // into \a log and raise on any failure: the caller rolls everything back.
    // A stop request is heard between two tables and between two assets.

    /// Removes the target assets' entries from the accounting, then empties
    /// the target's asset tables (every "IM_" table of the source but the
    /// folder's identity) in passes until one empties nothing.
    void CleanTarget(rz::LogSink *log);
    /// Copies the source's tables into the target with the journals and
    /// accounts replaced through the equivalences, the entries journal by
    /// journal, attaches the assets to the accounting's first establishment,
    /// posts their entries into the accounting and rebuilds the counters.
    /// It reads all it needs first, then maps every table's columns, then
    /// writes.
    void TransferData(rz::LogSink *log);
    /// The tables TransferData copies, in its order (the entries last).
    static QStringList TransferredTables();
    /// Tests: called with a table's name once it is copied (the entries once
    /// they all are); raising there stops the transfer.
    std::function<void(const QString &table)> afterTableCopied;

    /// The "Tranférer" step, writing into \a log after the verification's
    /// lines: refused before anything runs while another session uses the
    /// source or the target; then, in one transaction on the target and one
    /// read snapshot of the source, the cleaning and the copy (CleanTarget,
    /// TransferData); committed only when all of it succeeded. Any failure
    /// (a stop request included) rolls the target back and raises.
    void RunTransfer(rz::LogSink *log);
    /// Tests: what RunTransfer() runs inside its transaction instead of
    /// CleanTarget() and TransferData().
    std::function<void()> copyOperation;
    /// Raises the interruption (rz::BatchRun::StoppedText) when "Annuler"
    /// asked to stop: read between two tables and between two assets.
    void checkStop() const;
    /// The refusal of a transfer while \a sessions other sessions than this
    /// module's use \a folder.
    static QString otherSessionsText(const QString &folder, int sessions);

    /// The log the steps write into (null: nothing is written). Not owned.
    void SetLog(rz::LogSink *log) { m_log = log; }
    /// A header line as it is, any other after three blanks.
    void AddLog(const QString &text, bool header = false);
    void requestStop() { m_run.requestStop(); }
    bool stopRequested() const { return m_run.stopRequested(); }
    void clearStop() { m_run.clearStop(); }

    rz::DataSet jvmEquiJournaux;
    rz::DataSet jvmEquiComptes;
    bool FbRebuildJournaux = true;
    bool FbRebuildComptes = true;
    bool FbLoading = false;

private:
    class Loading;
    class ForwardLog : public rz::LogSink
    {
    public:
        explicit ForwardLog(TTrfBase_DM &dm) : m_dm(dm) {}
        void clearLog() override;

    protected:
        void writeLine(const QString &line, bool title) override;

    private:
        TTrfBase_DM &m_dm;
    };

    void connectFolder(std::unique_ptr<rz::Connection> &connection, const rz::Connection &server,
                       const QString &folder);
    void createTables();
    /// Empties \a d and fills it through \a fill as the module's own rows.
    void rebuildTable(rz::DataSet &d, int sourceFields, const std::function<void()> &fill);
    /// The length the accounting declares for its account labels (0: none).
    int accountLabelSize();
    void checkJournalRow(rz::DataSet &d);
    void checkAccountRow(rz::DataSet &d);
    /// The sections of CheckEquivalences: each writes its lines and returns
    /// true when it found nothing missing.
    bool checkJournalEquivalences();
    bool checkAccountEquivalences();
    /// The source's entries that the copy would leave behind or that wait
    /// for a cancellation.
    bool checkSourceEntries();
    void saveTable(rz::DataSet &table, const QString &header, const QString &fileName);
    void loadTable(rz::DataSet &table, const QString &header, const QString &refusal, int keyFields,
                   const QString &fileName);

    std::unique_ptr<rz::Connection> m_source;
    std::unique_ptr<rz::Connection> m_target;
    rz::LogSink *m_log = nullptr;
    ForwardLog m_forward{*this};
    rz::BatchRun m_run{m_forward};
};
