// The transfer of the depreciation entries to the integrated accounting:
// the dates offered, each asset's line from the statuses the accounting
// answers, and a run broken at one asset.
#include "BatchTestSupport.h"

#include "assets/batch/TrfDotFrm.h"
#include "assets/engine/EcrTrfStatus.h"
#include "framework/BatchRun.h"
#include "platform/db/DbError.h"
#include "platform/db/Procedures.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

namespace rz::test {
namespace {

// Statuses 0 and 3 leave the line bare; every other one is written, 8 and 9
// included, the intermediate entries' first.
TEST(TrfDotStatus, TheStatusTextOfAnAsset)
{
    const struct
    {
        int intermediate, main;
        QString text;
    } cases[] = {
        {0, 0, QString()},
        {3, 3, QString()},
        {3, 0, QString()},
        {-2, 0, U(" - I:") + EcrTrfStatusLib[-2]},
        {0, -1, U(" - P:") + EcrTrfStatusLib[-1]},
        {8, 9, U(" - I:") + EcrTrfStatusLib[8] + U(" - P:") + EcrTrfStatusLib[9]},
        {2, 7, U(" - I:") + EcrTrfStatusLib[2] + U(" - P:") + EcrTrfStatusLib[7]},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TTrfDot_DM::StatusText(c.intermediate, c.main), c.text) << c.intermediate << " " << c.main;
}

class TrfDotTest : public IntegratedAssetModuleTest
{
protected:
    void SetUp() override
    {
        IntegratedAssetModuleTest::SetUp();
        for (int id = 1; id <= 3; ++id)
            addAsset({.id = id,
                      .code = QStringLiteral("T%1").arg(id),
                      .acquisition = D(2023, 1, 1),
                      .service = D(2023, 1, 1)});
        addAsset({.id = 4, .code = U("T4"), .acquisition = D(2025, 1, 1), .service = D(2025, 1, 1)});
        Query::run(db(), U("UPDATE IM_Biens SET DateModif = NULL"));
    }

    QList<int> stamped()
    {
        QList<int> ids;
        Query q(db(), U("SELECT Id_Bien FROM IM_Biens WHERE DateModif IS NOT NULL ORDER BY Id_Bien"));
        q.exec();
        while (q.next())
            ids << int(q.integer(0));
        return ids;
    }
};

// Every asset acquired and in service by the date, on the date itself
// included, is visited in code order, its intermediate entries posted before
// its main ones, its DateModif stamped; statuses 8 and 9 are written on its
// line.
TEST_F(TrfDotTest, EachAssetIsPostedAndLogged)
{
    addAsset({.id = 5, .code = U("T5"), .acquisition = D(2024, 12, 31), .service = D(2024, 12, 31)});
    Query::run(db(), U("UPDATE IM_Biens SET DateModif = NULL WHERE Id_Bien = 5"));
    ProcedureSpy spy(global().SQLConnection(), {"IMkv_spUpdateEcritures"});
    spy.statuses[U("IMkv_spUpdateEcritures")] = 9;
    HeadlessRun headless;
    TTrfDot_DM dm(global());
    dm.ProcessTrf(headless.run, D(2024, 12, 31));
    EXPECT_EQ(spy.values("IMkv_spUpdateEcritures", "IdBien"), (QVariantList{1, 1, 2, 2, 3, 3, 5, 5}));
    EXPECT_EQ(spy.values("IMkv_spUpdateEcritures", "Type"), (QVariantList{406, 402, 406, 402, 406, 402, 406, 402}));
    EXPECT_EQ(stamped(), (QList<int>{1, 2, 3, 5}));
    const QString status = U(" - I:") + EcrTrfStatusLib[9] + U(" - P:") + EcrTrfStatusLib[9];
    EXPECT_TRUE(headless.has(BatchRun::recordLine(U("T2"), U("Bien T2")) + status))
        << headless.log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(headless.has(U("Transfert des dotations jusqu'au 31/12/2024 en comptabilité ")));
}

// A date before every asset: the closing text, no error.
TEST_F(TrfDotTest, NothingToTransfer)
{
    HeadlessRun headless;
    TTrfDot_DM dm(global());
    dm.ProcessTrf(headless.run, D(2022, 6, 30));
    EXPECT_TRUE(headless.has(U("IL N'Y A AUCUNE DOTATION A TRANSFERER POUR LA PERIODE DEMANDEE!")));
    EXPECT_TRUE(stamped().isEmpty());
}

// The accounting fails at the second asset: the first stays handled, the
// second is undone, the third never visited; the run ends with code 1.
TEST_F(TrfDotTest, AnExceptionEndsTheRunAndKeepsTheAssetsBefore)
{
    Connection &connection = global().SQLConnection();
    auto registry = std::make_shared<ProcedureRegistry>(*connection.sharedProcedures());
    ProcedureDef def = *registry->procedure(U("IMkv_spUpdateEcritures"));
    const ProcRoutine inner = def.routine;
    def.routine = [inner](Connection &c, ProcParams &params) {
        for (const ProcParam &param : params)
            if (param.name == u"IdBien" && param.value.toInt() == 2)
                throw DbError(U("La comptabilité ne répond plus"));
        inner(c, params);
    };
    registry->addProcedure(def);
    connection.setProcedures(registry);

    HeadlessRun headless;
    TTrfDot_DM dm(global());
    try {
        dm.ProcessTrf(headless.run, D(2024, 12, 31));
        ADD_FAILURE() << "no exception";
    } catch (const ETrfDot_DM &e) {
        EXPECT_EQ(e.ErrorIndex(), 1);
        EXPECT_EQ(e.message(), BatchRun::BrokenText);
    }
    EXPECT_EQ(stamped(), (QList<int>{1}));
    EXPECT_TRUE(headless.has(BatchRun::BrokenText.toUpper()));
}

// The dates offered from the accounting's first open year, the OD journal
// (12, open in February 2024 only) taking both kinds of entries: "P:" and
// "I:" for one date; a date whose entries are all posted, a date of a
// closed journal period and a date of the closed year are left out.
TEST_F(TrfDotTest, TheDatesOffered)
{
    int id = 1;
    auto entry = [&](int type, DateTime date, bool toTransfer) {
        Query::run(db(),
                   U("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, Débit, Annulée, "
                     "ATransferer, CategEcr) VALUES (?, ?, 1, ?, '6811', 100, 0, ?, 0)"),
                   {id++, type, QVariant::fromValue(date), toTransfer ? 1 : 0});
    };
    Query::run(db(), U("UPDATE IM_Biens SET GénérerDotation = 1"));
    Query::run(db(), U("UPDATE IM_ParamsJournaux SET Id_JournDotation = 12, Id_JournDotInterm = 12"));
    {
        TTrfDot_DM dm(global());
        EXPECT_TRUE(dm.FillDateDot().isEmpty());
    }
    entry(402, D(2023, 12, 31), true);
    entry(402, D(2024, 1, 31), true);
    entry(402, D(2024, 2, 15), false);
    entry(406, D(2024, 2, 29), true);
    entry(402, D(2024, 2, 29), true);
    TTrfDot_DM dm(global());
    QStringList texts;
    for (const TTrfDot_DM::DateChoice &choice : dm.FillDateDot())
        texts << choice.text;
    EXPECT_EQ(texts, (QStringList{U("P:29/02/2024"), U("I:29/02/2024")}));
}

// The wizard: nothing to post keeps Next disabled; a date chosen leads to
// the log page under its title.
TEST_F(TrfDotTest, TheWizardsFirstPage)
{
    {
        TTrfDot_Frm form(global());
        form.show();
        EXPECT_FALSE(form.button(QWizard::NextButton)->isEnabled());
    }
    Query::run(db(), U("UPDATE IM_Biens SET GénérerDotation = 1"));
    Query::run(db(), U("UPDATE IM_ParamsJournaux SET Id_JournDotation = 12"));
    Query::run(db(),
               U("INSERT INTO IM_Ecritures (Id_Ecriture, Id_Type, Id_Bien, DateEffet, Compte, Débit, Annulée, "
                 "ATransferer, CategEcr) VALUES (1, 402, 1, ?, '6811', 100, 0, 1, 0)"),
               {QVariant::fromValue(D(2024, 2, 29))});
    TTrfDot_Frm form(global());
    form.show();
    ASSERT_TRUE(form.button(QWizard::NextButton)->isEnabled());
    form.next();
    EXPECT_EQ(form.currentId(), form.logPageId());
    EXPECT_EQ(form.logPage().findChild<QLabel *>(U("lTitle"))->text(),
              U("Transférer les écritures de dotation pour l'exercice P:29/02/2024"));
}

} // namespace
} // namespace rz::test
