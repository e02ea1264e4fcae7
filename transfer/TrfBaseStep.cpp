#include "transfer/TrfBaseDM.h"

#include "platform/core/Exception.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerAdmin.h"
#include "platform/db/Transaction.h"

QString TTrfBase_DM::otherSessionsText(const QString &folder, int sessions)
{
    return QStringLiteral("Le dossier '%1' est ouvert par %2 autre(s) session(s). Fermez-les (Riza, sauvegarde...) "
                          "avant de lancer le transfert.")
        .arg(folder)
        .arg(sessions);
}

void TTrfBase_DM::checkStop() const
{
    if (stopRequested())
        throw ETrfBase_DM(rz::BatchRun::StoppedText);
}

void TTrfBase_DM::RunTransfer(rz::LogSink *log)
{
    SetLog(log);
    clearStop();
    rz::Connection &source = SQLCxSource();
    rz::Connection &target = SQLCxTarget();
    // Nobody else may write either folder meanwhile: a journal added to the
    // source after the verification would have no equivalence, and a user of
    // the target would see its register vanish under him.
    {
        const auto admin = rz::ServerAdmin::forConnection(target);
        for (rz::Connection *folder : {&source, &target}) {
            // This module's own connection counts once.
            const int others = admin->otherSessionsOnDatabase(folder->databaseName());
            if (others > 0)
                throw ETrfBase_DM(otherSessionsText(folder->databaseName(), others));
        }
    }
    // Repeatable read: the target's rows read by the cleaning stay as they
    // were while it runs. Every table of the source comes from the same
    // instant, even while Riza's users save in it. Both end, rolled back, on
    // any failure; the snapshot of the source after the target's commit.
    rz::Transaction writing(target, rz::Connection::Isolation::RepeatableRead);
    const rz::Transaction reading(source, rz::Connection::Isolation::Snapshot);
    if (copyOperation) {
        copyOperation();
    } else {
        CleanTarget(log);
        TransferData(log);
    }
    checkStop();
    writing.commit();
}
