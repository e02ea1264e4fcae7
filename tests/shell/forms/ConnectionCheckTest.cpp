#include "shell/ConnectionCheck.h"
#include "framework/connect/ZEPHDbxConnect.h"
#include "platform/core/Currency.h"
#include "platform/core/MessageBox.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "shell/AdminDM.h"
#include "shell/FolderCheck.h"
#include "shell/GlobalDM.h"
#include "tests/shell/ShellTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopeGuard>
#include <gtest/gtest.h>

namespace rz::test {
namespace {

/// A laid folder, and the global data module connected to it as the program
/// connects: through the connection component and the check.
class ConnectionCheckTest : public ShellDatabaseTest
{
protected:
    virtual bool integrated() const { return false; }
    void SetUp() override
    {
        SetUpOnLaidFolder(integrated());
        if (HasFatalFailure())
            return;
        database().configure(module.SQLConnection());
        connect.SetSQLConnection(&module.SQLConnection());
        connect.SetOnCheckConnexion([this](QObject *, bool &ok) { check.Check(ok); });
    }
    void TearDown() override
    {
        module.SQLConnection().close();
        ShellDatabaseTest::TearDown();
    }

    void setIdentity(const QString &appName, const QString &version)
    {
        Query update(db(), QStringLiteral("UPDATE IM_SysAppInfo SET AppName = :AppName, Version = :Version"));
        update.bind(QStringLiteral("AppName"), appName);
        update.bind(QStringLiteral("Version"), version);
        update.exec();
    }

    TGlobalDataModule module;
    TZEPHCustomDbxConnect connect;
    ConnectionCheck check{module, [this] { return connect.OnlyDataBasesAdmin(); }};
};

TEST_F(ConnectionCheckTest, AFolderOfThisVersionIsAccepted)
{
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(connect.SilentConnect()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(module.BaseCanWork());
    EXPECT_EQ(module.BaseAppName(), QStringLiteral("Divavuzoduduviz"));
    EXPECT_FALSE(module.KVIntegrated());
}

TEST_F(ConnectionCheckTest, TheServerAloneIsAcceptedAsItIs)
{
    connect.SetDataBaseName(QString());
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(connect.SilentConnect()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_TRUE(connect.OnlyDataBasesAdmin());
    EXPECT_FALSE(module.BaseCanWork());
    EXPECT_TRUE(module.BaseAppName().isEmpty());
}

TEST_F(ConnectionCheckTest, ADatabaseOfAnotherProgramIsRefusedByName)
{
    setIdentity(QStringLiteral("Comptabilité"), QStringLiteral("6.2"));
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(connect.SilentConnect());
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(
        boxes.texts().at(0),
        QStringLiteral("Le dossier '%1' n'est pas une base contenant des immobilisations'").arg(database().name()));
    EXPECT_FALSE(module.SQLConnection().isConnected());
    EXPECT_FALSE(module.BaseCanWork());
    EXPECT_TRUE(connect.LastUsedBases().isEmpty());
}

TEST_F(ConnectionCheckTest, AnEmptyDatabaseIsNoFolder)
{
    TestDatabase empty(engine());
    empty.configure(module.SQLConnection());
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(connect.SilentConnect());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Le dossier '%1' n'est pas une base contenant des "
                                                        "immobilisations'")
                                             .arg(empty.name())});
    EXPECT_FALSE(module.SQLConnection().isConnected());
}

TEST_F(ConnectionCheckTest, ALoginWithoutRightsOnTheFolderIsToldSo)
{
    // A login that may connect but not read the folder's identity: the
    // folder is not called foreign, the user reads the engine's refusal.
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the rights on a folder's tables are the server's";
    const QString role = QStringLiteral("rz%1_sansdroit").arg(QCoreApplication::applicationPid());
    db().execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'mot de passe'").arg(role));
    const auto dropRole = qScopeGuard([&] {
        module.SQLConnection().close();
        db().execute(QStringLiteral("DROP OWNED BY %1").arg(role));
        db().execute(QStringLiteral("DROP ROLE %1").arg(role));
    });
    db().execute(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database().name(), role));
    module.SQLConnection().setUserName(role);
    module.SQLConnection().setPassword(QStringLiteral("mot de passe"));
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(connect.SilentConnect());
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).startsWith(QStringLiteral("Droits insuffisants")))
        << boxes.texts().at(0).toStdString();
    EXPECT_FALSE(module.SQLConnection().isConnected());
    EXPECT_FALSE(module.BaseCanWork());
}

TEST_F(ConnectionCheckTest, VersionRefusalsReachTheCallerWithTheFolderClosed)
{
    struct Case
    {
        const char *what;
        const char *folderVersion;
        QList<MessageButton> answers;
        const char *message;
        int questions;
    };
    const Case cases[] = {
        {"newer folder",
         "7.0",
         {},
         "La version du dossier '%1' (7.0) est postérieure à la version de l'application "
         "(6.2.0.0)",
         0},
        {"older folder, upgrade refused",
         "6.1",
         {MessageButton::No},
         "Le dossier n'a pas été mis à jour, et ne peut être ouvert!",
         1},
    };
    for (const Case &c : cases) {
        setIdentity(QStringLiteral("Divavuzoduduviz"), QString::fromUtf8(c.folderVersion));
        ScriptedMessageBoxes boxes(c.answers);
        try {
            connect.SilentConnect();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const EAdmin_DM &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message).arg(database().name())) << c.what;
        }
        EXPECT_EQ(boxes.shown().size(), c.questions) << c.what;
        EXPECT_FALSE(module.SQLConnection().isConnected()) << c.what;
        EXPECT_FALSE(module.BaseCanWork()) << c.what;
    }
}

TEST_F(ConnectionCheckTest, TheFolderCheckNeedsTheFolderToItself)
{
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(connect.SilentConnect()) << boxes.texts().join(u'\n').toStdString();
    struct Case
    {
        const char *what;
        int connections;
        bool childrenClose;
        bool ran;
        const char *message;
    };
    const Case cases[] = {
        {"another user", 2, true, false,
         "Il y a au moins un autre utilisateur connecté au dossier. Vérification impossible!"},
        {"a window stays open", 1, false, false, nullptr},
        {"alone", 1, true, true, "La vérification de dossier à été effectuée!"},
    };
    for (const Case &c : cases) {
        ScriptedMessageBoxes shown;
        int closings = 0;
        FolderCheck folderCheck(
            module.SQLConnection(), [&c] { return c.connections; },
            [&] {
                ++closings;
                return c.childrenClose;
            });
        EXPECT_EQ(folderCheck.Execute(), c.ran) << c.what;
        EXPECT_EQ(shown.texts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.what;
        EXPECT_EQ(closings, c.connections > 1 ? 0 : 1) << c.what << ": windows close only when the check may run";
    }
}

// A folder laid with the coefficient bounds of an earlier release (49 months
// for the second band, 84 for the third) gets the bounds of the tax code
// when it is opened, once, and is told to recompute its plans; a row its
// user changed since stays as it is.
TEST_F(ConnectionCheckTest, DeliveredCoefficientBoundsAreCorrectedWhenTheFolderOpens)
{
    const QString setBound = QStringLiteral("UPDATE IM_Coefficients SET Durée = ? WHERE Id_Coefficient = ?");
    for (int id : {2, 10, 14})
        Query::run(db(), setBound, {49, id});
    for (int id : {3, 7, 11, 15})
        Query::run(db(), setBound, {84, id});
    Query::run(db(), QStringLiteral("UPDATE IM_Coefficients SET Durée = ?, Coefficient = ? WHERE Id_Coefficient = ?"),
               {49, QVariant::fromValue(Currency::parse(QStringLiteral("1.3"))), 6});

    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(connect.SilentConnect()) << boxes.texts().join(u'\n').toStdString();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).icon, MessageIcon::Information);
    EXPECT_EQ(boxes.texts().at(0),
              QStringLiteral("Les bornes de durée des coefficients de dégressivité du dossier ont été corrigées (trois "
                             "ou quatre ans : de 36 à 59 mois ; cinq ou six ans : de 60 à 72 mois ; plus de six ans : "
                             "à partir de 73 mois).\nRecalculez les plans des immobilisations amorties en dégressif "
                             "(Outils\\Recalculer les plans d'amortissement)."));
    QStringList bounds;
    Query rows(db(), QStringLiteral("SELECT Id_Coefficient, Durée, Coefficient FROM IM_Coefficients ORDER BY "
                                    "Id_Coefficient"));
    rows.exec();
    while (rows.next())
        bounds << QStringLiteral("%1:%2:%3")
                      .arg(rows.integer(0))
                      .arg(rows.isNull(1) ? QStringLiteral("-") : QString::number(rows.integer(1)))
                      .arg(rows.currency(2).toString());
    rows.finish();
    EXPECT_EQ(bounds.join(u' '),
              QStringLiteral("1:36:0 2:60:1.5 3:73:2 4:-:2.5 5:36:0 6:49:1.3 7:73:1.75 8:-:2.25 9:36:0 10:60:1.75 "
                             "11:73:2.25 12:-:2.75 13:36:0 14:60:1.25 15:73:1.75 16:-:2.25"));

    // Corrected once: the next opening finds nothing to do.
    ScriptedMessageBoxes quiet;
    ASSERT_TRUE(connect.SilentConnect());
    EXPECT_TRUE(quiet.shown().isEmpty());
}

// A folder laid before the linear formulas were corrected gets, when it is
// opened, the texts a new folder holds, in the delivered linear rules only
// and only where the text is still the delivered one; the user is told to
// recompute the plans once.
TEST_F(ConnectionCheckTest, DeliveredLinearFormulasAreCorrectedWhenTheFolderOpens)
{
    const QString delivered = QStringLiteral(
        R"eva(VNCVODEB * MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), IF(ANCESSION, DateCession, FINEX), 0) / (DV - MONTHSPAN(MAXNUM(DATEREF, DATEEX1), DEBUTEX - 1, 0))
; Linéaire : ce qui reste à amortir de la valeur d'origine au début de l'annuité, réparti sur la durée
; d'utilisation restant à courir au prorata des mois de l'annuité, comptés depuis la date de
; référence ; l'année de la cession, jusqu'à la date de cession. La dernière annuité complète
; le plan, de sorte que le total amorti égale la base au centime près.
)eva");
    const auto formula = [this](int rule) {
        return Query::scalar(
                   db(), QStringLiteral("SELECT FormuleDOTAcqu FROM IM_RèglesCalcul WHERE Id_RègleCalcul = ?"), {rule})
            .toString();
    };
    const QString corrected = formula(1);
    ASSERT_NE(corrected, delivered);
    const QString edited = delivered + QStringLiteral("; ajusté");
    const struct
    {
        int rule;
        QString held;     // as the folder holds it before the opening
        QString expected; // after
    } cases[] = {
        {1, delivered, corrected}, // delivered, untouched since
        {6, delivered, corrected},
        {3, edited, edited},       // its user changed it
        {2, delivered, delivered}, // not a linear rule
    };
    for (const auto &c : cases)
        Query::run(db(), QStringLiteral("UPDATE IM_RèglesCalcul SET FormuleDOTAcqu = ? WHERE Id_RègleCalcul = ?"),
                   {c.held, c.rule});

    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(connect.SilentConnect()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral(
                  "Les formules des règles de calcul linéaires livrées ont été corrigées : l'annuité compte les mois "
                  "que le plan retient (l'exercice entier, ou depuis la date de référence quand la règle est au "
                  "prorata temporis) sur la durée restant à courir.\nRecalculez les plans des immobilisations amorties "
                  "en linéaire (Outils\\Recalculer les plans d'amortissement).")});
    for (const auto &c : cases)
        EXPECT_EQ(formula(c.rule), c.expected) << "rule " << c.rule;

    // Corrected once: the next opening finds nothing to do.
    ScriptedMessageBoxes quiet;
    ASSERT_TRUE(connect.SilentConnect());
    EXPECT_TRUE(quiet.shown().isEmpty());
}

class IntegratedConnectionCheckTest : public ConnectionCheckTest
{
protected:
    bool integrated() const override { return true; }
};

TEST_F(IntegratedConnectionCheckTest, TheAccountingsDecimalsAreTakenAndTold)
{
    Query::run(db(), QStringLiteral("UPDATE PREFERENCES SET PRFNBDEC = 0"));
    Query::run(db(), QStringLiteral("UPDATE IM_Params SET NbrDecimales = 2, NbrDecimalesDemande = 2"));
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(connect.SilentConnect()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_TRUE(module.KVIntegrated());
    EXPECT_EQ(module.nbDecDossierRequired(), 0);
    EXPECT_EQ(module.nbDecDossier(), 2);
    EXPECT_EQ(Query::scalar(db(), QStringLiteral("SELECT NbrDecimalesDemande FROM IM_Params")).toInt(), 0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).icon, MessageIcon::Information);
    EXPECT_EQ(boxes.texts().at(0),
              QStringLiteral("Les paramètres ont été modifiés: il a été demandé à ce que les montants soient exprimés "
                             "sur 0 décimales au lieu de 2 actuellement.\nCette modification ne sera effective "
                             "qu'après un recalcul complet des plans d'amortissement!"));
    EXPECT_TRUE(module.SQLConnection().isConnected()) << "the connection stays accepted";

    // Agreeing decimals: nothing to tell.
    Query::run(db(), QStringLiteral("UPDATE PREFERENCES SET PRFNBDEC = 2"));
    Query::run(db(), QStringLiteral("UPDATE IM_Params SET NbrDecimales = 2, NbrDecimalesDemande = 2"));
    ScriptedMessageBoxes quiet;
    ASSERT_TRUE(connect.SilentConnect());
    EXPECT_TRUE(quiet.shown().isEmpty());
}

} // namespace
} // namespace rz::test
