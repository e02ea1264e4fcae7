#pragma once

#include "framework/forms/ZEPHBroadcast.h"
#include "platform/core/MessageBox.h"
#include "platform/db/Query.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/FormRegistry.h"
#include "platform/ui/WindowMessage.h"
#include "shell/GlobalDM.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QWidget>

#include <memory>

namespace rz::test {

/// A folder laid from the delivered scripts, the program's global data
/// module connected to it (the user), and db(), a second connection to the
/// same folder (another user). Message boxes are answered and recorded; the
/// broadcasts and the transactions the global module begins are counted.
/// A fixture whose integrated() answers true gets a folder integrated into
/// the stand-in accounting of tests/fixtures/accounting.
class RecordsTest : public ShellDatabaseTest
{
protected:
    virtual bool integrated() const { return false; }

    void SetUp() override
    {
        SetUpOnLaidFolder(integrated());
        if (HasFatalFailure())
            return;
        m_globals = std::make_unique<TGlobalDataModule>();
        m_globals->SetProgramDir(QFileInfo(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)).absolutePath());
        m_globals->SetSettingsStore(&m_settings);
        database().configure(m_globals->SQLConnection());
        m_globals->SQLConnection().open();
        m_globals->CheckBaseVersion();
        m_globals->LoadPreferences();
        m_globals->SetMessageHook([this](quint16 msg, qint32 wParam, qint32) {
            if (msg == UM_LOOKUP_CHANGED)
                lookups << Lookup{wParam, m_globals->InTrans()};
        });
        m_globals->SetTransactionHooks({[this] { ++transactionsBegun; }, {}, {}});
    }

    void TearDown() override
    {
        m_globals.reset();
        ShellDatabaseTest::TearDown();
    }

    TGlobalDataModule &globals() { return *m_globals; }
    /// The other user.
    Connection &other() { return db(); }

    int countRows(const QString &sql, const QVariantList &values = {})
    {
        return int(Query::scalar(other(), sql, values).toLongLong());
    }

    struct Lookup
    {
        int code;
        bool inTransaction;
    };
    QList<Lookup> lookups;
    int transactionsBegun = 0;
    ScriptedMessageBoxes boxes;

private:
    QTemporaryDir m_settingsDir;
    SettingsStore m_settings{m_settingsDir.filePath(QStringLiteral("riza.ini"))};
    std::unique_ptr<TGlobalDataModule> m_globals;
};

/// The program's main window as far as broadcasts go: it notes each lookup
/// change it hears and whether the folder's transaction was still open.
class LookupListener : public QWidget
{
public:
    explicit LookupListener(TGlobalDataModule &globals) : m_globals(globals)
    {
        FormRegistry::instance().setMainForm(this);
    }
    ~LookupListener() override { FormRegistry::instance().setMainForm(nullptr); }

    QList<std::pair<int, bool>> heard; // code, in a transaction

protected:
    bool event(QEvent *e) override
    {
        if (WindowMessage *m = WindowMessage::from(e)) {
            if (m->msg() == UM_LOOKUP_CHANGED)
                heard.append({int(m->wParam()), m_globals.InTrans()});
            return true;
        }
        return QWidget::event(e);
    }

private:
    TGlobalDataModule &m_globals;
};

/// The global data module broadcasts as the program's does: through the
/// queue that holds the messages until the folder's transaction commits.
inline void broadcastAfterCommit(TGlobalDataModule &globals)
{
    globals.SetMessageHook(
        [](quint16 msg, qint32 wParam, qint32 lParam) { fnBroadcastMessageAfterCommit(msg, wParam, lParam); });
    globals.SetTransactionHooks({[] { rz::DeferredBroadcasts::instance().transactionStarted(); },
                                 [] { rz::DeferredBroadcasts::instance().transactionCommitted(); },
                                 [] { rz::DeferredBroadcasts::instance().transactionRolledBack(); }});
}

/// The rows of a grouping, as another user writes them.
inline void insertGrouping(Connection &connection, int id, int idType, const QString &label)
{
    Query::run(connection,
               QStringLiteral("INSERT INTO IM_Regroupements (Id_Regroupement, Id_Type, Libellé) VALUES (?, ?, ?)"),
               {id, idType, label});
}

/// An asset filed under grouping \a idType's row \a id.
inline void insertAssetUsing(Connection &connection, int assetId, int idType, int id)
{
    Query::run(connection,
               QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Id_Regroupement_%1) VALUES (?, ?, ?)").arg(idType),
               {assetId, QStringLiteral("B%1").arg(assetId), id});
}

} // namespace rz::test
