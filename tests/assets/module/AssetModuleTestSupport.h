#pragma once

#include "assets/module/VazorDM.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/db/Procedures.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/FolderProcedures.h"
#include "shell/GlobalDM.h"
#include "tests/assets/TestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ThrowsWithMessage.h"

#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rz::test {

using testsupport::C;
using testsupport::D;

inline QString U(const char *text)
{
    return QString::fromUtf8(text);
}

/// The long texts of the errors of a save, in order.
inline QStringList longTexts(const TZEPHDBXErrors &errors)
{
    QStringList out;
    for (int i = 0; i < errors.Count(); ++i)
        out << errors.getError(i)->LongDescript();
    return out;
}

/// Watches calls of folder procedures on one connection (by default the
/// posting ones): counts them and keeps the parameters each call ended
/// with; a status set in \a statuses replaces the "Status" that the
/// procedure answered, as a failing accounting would answer it.
class ProcedureSpy
{
public:
    explicit ProcedureSpy(Connection &connection,
                          std::initializer_list<const char *> procNames = {
                              "IMkv_spUpdateEcritures", "IMkv_spDeleteEcritures", "IM_spPurgeAnaRepart"})
    {
        auto registry = std::make_shared<ProcedureRegistry>(connection.procedures());
        for (const char *procName : procNames) {
            ProcedureDef def = *registry->procedure(U(procName));
            ProcRoutine inner = def.routine;
            const QString key = U(procName);
            def.routine = [this, inner, key](Connection &c, ProcParams &params) {
                ++calls[key];
                order.push_back(key);
                inner(c, params);
                if (const auto status = statuses.find(key); status != statuses.end()) {
                    for (ProcParam &param : params) {
                        if (param.name == u"Status")
                            param.value = status->second;
                    }
                }
                received[key].push_back(params);
            };
            registry->addProcedure(def);
        }
        connection.setProcedures(registry);
    }
    int total() const
    {
        int n = 0;
        for (const auto &[key, count] : calls)
            n += count;
        return n;
    }
    /// The value of \a param in each call of \a procName, in order.
    QVariantList values(const char *procName, const char *param) const
    {
        QVariantList out;
        const auto found = received.find(U(procName));
        if (found == received.end())
            return out;
        for (const ProcParams &params : found->second) {
            for (const ProcParam &p : params) {
                if (p.name == U(param))
                    out.append(p.value);
            }
        }
        return out;
    }

    std::map<QString, int> calls;
    /// The procedures called, in the order of the calls.
    std::vector<QString> order;
    std::map<QString, std::vector<ProcParams>> received;
    std::map<QString, int> statuses;
};

/// An owner that notes what the module tells it, and answers the template
/// question with the template of code templateCode (none when empty).
class RecordingOwner : public AssetModuleOwner
{
public:
    explicit RecordingOwner(AssetOwnerKind kind) : m_kind(kind) {}

    AssetOwnerKind ownerKind() const override { return m_kind; }
    void recordChanged(bool analytic) override
    {
        ++recordChanges;
        lastAnalytic = analytic;
    }
    void optionsChanged() override { ++optionChanges; }
    bool askTemplate() override
    {
        ++templateQuestions;
        return module && !templateCode.isEmpty() && module->cldsModeles.locate(QStringLiteral("Code"), templateCode);
    }

    TVazor_DM *module = nullptr; // not owned
    QString templateCode;
    int recordChanges = 0;
    bool lastAnalytic = false;
    int optionChanges = 0;
    int templateQuestions = 0;

private:
    AssetOwnerKind m_kind;
};

/// One asset row of the folder, with the values the tests look at.
struct AssetRow
{
    int id = 0;
    QString code;
    int type = 1001;
    int parent = 0;
    DateTime acquisition = D(2023, 1, 1);
    DateTime service = D(2023, 1, 1);
    Currency valeurHT = C("1000");
    int nature = 102;
    int plafond = 0;
    QString compteRiza = QStringLiteral("2183");
};

/// A folder laid from the Scripts tree, the global data module connected to
/// it, and the rows a test needs, written through the test's own connection.
class AssetModuleTest : public ShellDatabaseTest
{
protected:
    void SetUp() override { SetUpOnLaidFolder(integratedFolder()); }

    void TearDown() override
    {
        m_other.reset();
        m_global.reset();
        ShellDatabaseTest::TearDown();
    }

    virtual bool integratedFolder() const { return false; }

    /// The global data module, connected and with its preferences loaded at first use.
    TGlobalDataModule &global()
    {
        if (!m_global)
            m_global = connectedGlobal();
        return *m_global;
    }
    /// The global data module of another user's workstation, on the same folder.
    TGlobalDataModule &otherGlobal()
    {
        if (!m_other)
            m_other = connectedGlobal();
        return *m_other;
    }
    std::unique_ptr<TGlobalDataModule> connectedGlobal()
    {
        auto global = std::make_unique<TGlobalDataModule>();
        global->SetProgramDir(QFileInfo(QStringLiteral(RIZA_TEST_SCRIPTS_DIR)).absolutePath());
        database().configure(global->SQLConnection());
        global->SQLConnection().open();
        global->CheckBaseVersion();
        global->LoadPreferences();
        return global;
    }

    /// A module opened as the asset card opens it, on the asset \a id of the
    /// family \a parent (0: a simple asset). Its owner lives as long as the test.
    std::unique_ptr<TVazor_DM> cardOn(int id, int parent = 0)
    {
        auto &owner = m_cardOwners.emplace_back(std::make_unique<RecordingOwner>(AssetOwnerKind::Card));
        auto dm = std::make_unique<TVazor_DM>(global(), owner.get());
        owner->module = dm.get();
        dm->OpenDataSets(true);
        EXPECT_TRUE(dm->LoadCldsMain(id, parent));
        return dm;
    }

    /// The accounting depreciation of \a id by the year it starts, as stored.
    std::map<int, Currency> annuities(int id)
    {
        std::map<int, Currency> byYear;
        Query q(db(), QStringLiteral("SELECT DébutEx, DotCptAcquisition FROM IM_Annuités WHERE Id_Bien = ?"));
        q.bindAll({id});
        q.exec();
        while (q.next())
            byYear[q.dateTime(0).year()] += q.currency(1);
        return byYear;
    }

    // ---- rows of the folder ------------------------------------------------------
    void addYear(int id, int year, bool closed = false)
    {
        Query::run(db(), QStringLiteral("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (?, ?, ?, ?)"),
                   {id, QVariant::fromValue(D(year, 1, 1)), QVariant::fromValue(D(year, 12, 31)), closed ? 1 : 0});
    }
    void addYears(int first, int count, int closed = 0)
    {
        for (int i = 0; i < count; ++i)
            addYear(100 + i, first + i, i < closed);
    }
    void closeYear(int year)
    {
        Query::run(db(), QStringLiteral("UPDATE IM_Exercices SET Clos = 1 WHERE Début = ?"),
                   {QVariant::fromValue(D(year, 1, 1))});
    }
    void addAsset(const AssetRow &a)
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé, Id_TypeRiza, Id_Parent, Id_Nature, "
                                  "DateAcquisition, DateMiseEnService, Id_TypeAnnée, ValeurHT, MontantTVA, Id_Plafond, "
                                  "CompteRiza) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 201, ?, ?, ?, ?)"),
                   {a.id, a.code, QStringLiteral("Bien ") + a.code, a.type, a.parent ? QVariant(a.parent) : QVariant(),
                    a.nature, QVariant::fromValue(a.acquisition), QVariant::fromValue(a.service),
                    QVariant::fromValue(a.valeurHT), QVariant::fromValue(C("200")),
                    a.plafond ? QVariant(a.plafond) : QVariant(), a.compteRiza});
    }
    /// A calendar-year annuity of the accounting plan.
    void addAnnuity(int id, int bien, int year, const char *dotation)
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Annuités (Id_Annuité, Id_Bien, DébutEx, FinEx, DuréeComptable, "
                                  "VNCDébutComptable, DotCptAcquisition) VALUES (?, ?, ?, ?, 12, 1000, ?)"),
                   {id, bien, QVariant::fromValue(D(year, 1, 1)), QVariant::fromValue(D(year, 12, 31)),
                    QVariant::fromValue(C(dotation))});
    }
    void addProvision(int id, int bien, DateTime date, const char *montant, const char *induit = nullptr)
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Provisions (Id_Provision, Id_Bien, DateProvision, Montant, "
                                  "MontantInduit) VALUES (?, ?, ?, ?, ?)"),
                   {id, bien, QVariant::fromValue(date), QVariant::fromValue(C(montant)),
                    induit ? QVariant::fromValue(C(induit)) : QVariant()});
    }
    void addRevaluation(int id, int bien, DateTime date, const char *montant)
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Revalorisations (Id_Revalorisation, Id_Bien, DateReval, Montant) "
                                  "VALUES (?, ?, ?, ?)"),
                   {id, bien, QVariant::fromValue(date), QVariant::fromValue(C(montant))});
    }
    void addEntry(int id, int bien, DateTime date, bool cancelled)
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, Débit, "
                                  "Annulée) VALUES (?, 401, ?, ?, '2183', 1000, ?)"),
                   {id, bien, QVariant::fromValue(date), cancelled ? 1 : 0});
    }
    void addRule(int id, const char *label)
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé, Id_Type, Id_DateRef, "
                                  "DuréeMinimale) VALUES (?, ?, 501, 601, 30)"),
                   {id, U(label)});
    }
    void addCeiling(int id, int category, DateTime from, const char *amount)
    {
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_Plafonds (Id_Plafond, Id_Catégorie, DateDébut, Plafond) "
                                  "VALUES (?, ?, ?, ?)"),
                   {id, category, QVariant::fromValue(from), QVariant::fromValue(C(amount))});
    }

    /// One journal (902, "IMOD") for the entries of every type.
    void setOneJournal()
    {
        Query::run(db(), QString::fromUtf8("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) "
                                           "VALUES (902, 'IMOD', 'Opérations diverses')"));
        Query::run(db(), QStringLiteral("DELETE FROM IM_ParamsJournaux"));
        Query::run(db(), QStringLiteral("INSERT INTO IM_ParamsJournaux (Id_ParamJournaux, Id_JournAcquisition, "
                                        "Id_JournDotation, Id_JournCession, Id_JournReval, Id_JournProvision, "
                                        "Id_JournDotInterm) VALUES (1, 902, 902, 902, 902, 902, 902)"));
    }

    // ---- plans: an asset's depreciation settings --------------------------------------
    /// The plan settings of an asset: both bases, both lives (months), both rules.
    void setPlans(int bien, const char *base, int accountingRule, int accountingLife, int taxRule, int taxLife)
    {
        Query::run(
            db(),
            QStringLiteral("UPDATE IM_Biens SET BaseComptable = ?, BaseFiscale = ?, Id_RègleCalculComptable = ?, "
                           "DuréeVieComptable = ?, Id_RègleCalculFiscale = ?, DuréeVieFiscale = ? "
                           "WHERE Id_Bien = ?"),
            {QVariant::fromValue(C(base)), QVariant::fromValue(C(base)), accountingRule, accountingLife, taxRule,
             taxLife, bien});
    }
    /// A disposal of the asset: its type, date and price.
    void setDisposal(int bien, int type, DateTime date, const char *price)
    {
        Query::run(db(),
                   QStringLiteral("UPDATE IM_Biens SET Id_TypeCession = ?, DateCession = ?, MontantCession = ? "
                                  "WHERE Id_Bien = ?"),
                   {type, QVariant::fromValue(date), QVariant::fromValue(C(price)), bien});
    }

    /// Closes every year ending on or before 31 December of \a year as the
    /// closing does, the closed totals stored as \a closing says.
    void closeThrough(int year, ClosedDepreciation closing = ClosedDepreciation::Booked)
    {
        Transaction transaction(db());
        const QVariant end = QVariant::fromValue(D(year, 12, 31));
        Query::run(db(), U("UPDATE IM_Ecritures SET ATransferer = 0 WHERE DateEffet <= ?"), {end});
        Query::run(db(), U("UPDATE IM_Exercices SET Clos = 1 WHERE Fin <= ?"), {end});
        if (closing == ClosedDepreciation::Booked) {
            StoredProc procedure(db(), U("IM_spUpdateClosedDot"));
            procedure.execProc();
        } else {
            updateClosedDepreciation(db(), closing);
        }
        transaction.commit();
    }

    /// What the years up to \a end hold of the assets \a assets (a list of
    /// identifiers for SQL's IN), as text: their annuities and their entries,
    /// all but the entries' labels (they follow the asset's code and name)
    /// and stamps.
    QStringList closedYearsOf(const QString &assets, DateTime end)
    {
        const QString annuities = U("SELECT * FROM IM_Annuités WHERE Id_Bien IN (%1) AND FinEx <= ? "
                                    "ORDER BY Id_Bien, DébutEx");
        const QString entries = U("SELECT * FROM IM_Ecritures WHERE Id_Bien IN (%1) AND DateEffet <= ? "
                                  "ORDER BY Id_Ecriture");
        return rowsAsText(annuities.arg(assets), end, {}) +
               rowsAsText(entries.arg(assets), end, {U("Libellé"), U("DateModif")});
    }

    QStringList rowsAsText(const QString &sql, DateTime end, const QStringList &skipped)
    {
        QStringList rows;
        Query q(db(), sql);
        q.bindAll({QVariant::fromValue(end)});
        q.exec();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i) {
                if (skipped.contains(q.columnName(i), Qt::CaseInsensitive))
                    continue;
                QString value = U("null");
                if (!q.isNull(i)) {
                    switch (q.columnType(i)) {
                    case ColumnType::Currency:
                        value = q.currency(i).toString();
                        break;
                    case ColumnType::DateTime:
                        value = DateTimeToStr(q.dateTime(i));
                        break;
                    default:
                        value = q.value(i).toString();
                    }
                }
                row << q.columnName(i) + u'=' + value;
            }
            rows << row.join(U(", "));
        }
        return rows;
    }

    /// The depreciation entries whose annuity is gone: a save leaves none.
    int entriesWithoutAnnuity()
    {
        return Query::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM IM_Ecritures E WHERE E.Id_Type = 402 AND "
                                                  "COALESCE(E.Id_RefExt, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM "
                                                  "IM_Annuités A WHERE A.Id_Annuité = E.Id_RefExt)"))
            .toInt();
    }

    std::unique_ptr<TGlobalDataModule> m_global;
    std::unique_ptr<TGlobalDataModule> m_other;
    std::vector<std::unique_ptr<RecordingOwner>> m_cardOwners;
};

// ---- an integrated folder ------------------------------------------------------------

/// A folder integrated with the accounting stand-in, its years 2022 to 2024
/// open on the asset side.
class IntegratedAssetModuleTest : public AssetModuleTest
{
protected:
    bool integratedFolder() const override { return true; }
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        Query::run(db(), QStringLiteral("DELETE FROM IM_Exercices"));
        addYears(2022, 3);
    }
};

} // namespace rz::test
