// The accounting's analytic plans and models as an integrated folder shows
// them: the totals of a model's plans, the warning of an inactive plan, the
// positioning on a model, and the two read-only windows.
#include "accounting/analytics/AnaModelesDM.h"
#include "accounting/analytics/AnaModelesFrm.h"
#include "accounting/analytics/AnaPlansDM.h"
#include "accounting/analytics/AnaPlansFrm.h"
#include "platform/databind/DBGrid.h"
#include "platform/databind/DBLineEdits.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>

namespace rz::test {
namespace {

/// The stand-in accounting's plan ACT (active) and model ATELIER (75 % and
/// 25 % of ACT), plus, written here, the inactive plan ZONE with three
/// sections and the model TIERS: a third of ZONE on each of its sections
/// (33.33 + 33.33 + 33.34) and the whole of ACT on one section.
class Analytics : public RecordsTest
{
protected:
    bool integrated() const override { return true; }

    void SetUp() override
    {
        RecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        // ANPISACTIF 0 makes ZONE the inactive plan that the warning is about.
        run("INSERT INTO ANAPLANS (ANPID, ANPCODE, ANPINTITULE, ANPLGSECTION, ANPISCLASS67, ANPISACTIF) "
            "VALUES (2, 'ZONE', 'Zones géographiques', 4, 0, 0)");
        for (const auto &[id, code] : {std::pair{4, "EST"}, {5, "NORD"}, {6, "SUD"}})
            run("INSERT INTO ANASECTIONS (ANSID, ANPID, ANSCODE, ANSINTITULE) VALUES (?, 2, ?, ?)",
                {id, QString::fromUtf8(code), QStringLiteral("Zone ") + QString::fromUtf8(code)});
        run("INSERT INTO ANAMODELEENT (ANMID, ANMCODE, ANMINTITULE) VALUES (2, 'TIERS', 'Un tiers par zone')");
        // The first three shares sum to 1 over ZONE's sections, and section 1, ACT's FAB, takes
        // the whole of ACT; the tests expect each of these sums to show as a total of 100.
        for (const auto &[section, share] : {std::pair{4, "0.3333"}, {5, "0.3333"}, {6, "0.3334"}, {1, "1"}})
            run("INSERT INTO ANAMODELELIG (ANMID, ANSID, ANMVALUE) VALUES (2, ?, ?)",
                {section, QVariant::fromValue(Currency::parse(QString::fromUtf8(share)))});
    }

    // Every row written here goes through the other user's connection.
    void run(const char *sql, const QVariantList &values = {}) { Query::run(other(), QString::fromUtf8(sql), values); }
};

TEST_F(Analytics, AModelsPlansCarryTheirTotalToTheCentAndTheWarningOfAnInactivePlan)
{
    TAnaModeles_DM module(globals());
    DataSet &plans = module.cldsPlans();
    // Positions the module on model 2, TIERS, whose plans come in the order ACT then ZONE.
    ASSERT_TRUE(module.SynchroAnaModele(2));
    struct Expected
    {
        const char *code;
        const char *total;
        bool warned;
        QStringList sections;
    };
    const Expected expected[] = {
        {"ACT", "100", false, {QStringLiteral("FAB")}},
        {"ZONE", "100", true, {QStringLiteral("EST"), QStringLiteral("NORD"), QStringLiteral("SUD")}},
    };
    ASSERT_EQ(plans.recordCount(), int(std::size(expected)));
    // The plans are walked in step with expected, so the order of that array matters.
    plans.first();
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.code);
        EXPECT_EQ(plans.fieldByName(QStringLiteral("ANPCODE")).asString(), QString::fromUtf8(e.code));
        const Field &total = plans.fieldByName(QStringLiteral("TOTALREPART"));
        EXPECT_EQ(total.dataType(), FieldType::Currency);
        EXPECT_EQ(total.asCurrency(), Currency::parse(QString::fromUtf8(e.total)));
        // Both totals show with a decimal comma and two places, including ZONE's 33.33 + 33.33 +
        // 33.34.
        EXPECT_EQ(total.displayText(), QStringLiteral("100,00"));
        EXPECT_EQ(plans.fieldByName(QStringLiteral("WarningNonActif")).asString(),
                  e.warned ? TAnaModeles_DM::InactivePlanWarning : QString());
        QStringList sections;
        // The sections follow the current plan: for ACT only FAB, the one section the model uses.
        DataSet &s = module.cldsSections();
        for (s.first(); !s.eof(); s.next())
            sections << s.fieldByName(QStringLiteral("ANSCODE")).asString();
        EXPECT_EQ(sections, e.sections);
        plans.next();
    }
}

TEST_F(Analytics, PositioningOnAMissingModelSaysSoAndStaysWhereItWas)
{
    TAnaModeles_DM module(globals());
    ASSERT_TRUE(module.SynchroAnaModele(2));
    // An unknown model answers false and leaves the current model on TIERS.
    EXPECT_FALSE(module.SynchroAnaModele(99));
    EXPECT_EQ(module.cldsMain().fieldByName(QStringLiteral("ANMCODE")).asString(), QStringLiteral("TIERS"));
    // Model 1, ATELIER, then holds one plan and two sections, its 75 % and 25 % lines.
    EXPECT_TRUE(module.SynchroAnaModele(1));
    EXPECT_EQ(module.cldsPlans().recordCount(), 1);
    EXPECT_EQ(module.cldsSections().recordCount(), 2);
}

TEST_F(Analytics, ThePlansShowTheSectionsOfTheCurrentPlanAndReadOnly)
{
    TAnaPlans_DM module(globals());
    DataSet &plans = module.cldsMain();
    // Unlike the model module, this one lists every plan with all its sections, and its first plan
    // is ACT.
    EXPECT_EQ(plans.recordCount(), 2);
    EXPECT_EQ(module.cldsSections().recordCount(), 3); // ACT: FAB, POSE, TOTAL
    ASSERT_TRUE(plans.locate(QStringLiteral("ANPCODE"), QStringLiteral("ZONE")));
    EXPECT_EQ(module.cldsSections().recordCount(), 3);
    EXPECT_EQ(module.cldsSections().fieldByName(QStringLiteral("ANSISACTIVE")).displayText(), QStringLiteral("Oui"));
    // Both sets refuse editing by throwing.
    EXPECT_THROW(plans.edit(), Exception);
    EXPECT_THROW(module.cldsSections().edit(), Exception);
}

// ---- the windows -------------------------------------------------------------

class AnalyticsWindows : public Analytics
{
protected:
    // Each form gets placement storage in a temporary folder, is shown and made active, and is
    // tracked for TearDown.
    template <typename Form> Form *open()
    {
        auto *form = new Form(globals());
        form->SetPlacementStorage(&placements);
        form->show();
        QApplication::setActiveWindow(form);
        m_forms << form;
        return form;
    }
    void TearDown() override
    {
        // A QPointer turns null once its form is deleted, and deleting null does nothing, so a
        // form already gone is not deleted twice.
        for (const QPointer<QWidget> &form : std::as_const(m_forms))
            delete form.data();
        Analytics::TearDown();
    }

    QTemporaryDir placementDir;
    SettingsStore placements{placementDir.filePath(QStringLiteral("placements.ini"))};

private:
    QList<QPointer<QWidget>> m_forms;
};

TEST_F(AnalyticsWindows, ChoosingAPlanOfTheModelShowsItsDistributionAndItsWarning)
{
    auto *form = open<TAnaModeles_Frm>();
    auto *plan = form->findChild<QComboBox *>(QStringLiteral("cbPlan"));
    auto *warning = form->findChild<QLabel *>(QStringLiteral("lbWarningNonActif"));
    auto *total = form->findChild<DBLineEdit *>(QStringLiteral("edTotal"));
    auto *sections = form->findChild<DBGrid *>(QStringLiteral("dbgSections"));
    ASSERT_TRUE(plan && warning && total && sections);
    // The form opens on ATELIER, which has a single plan and no warning.
    EXPECT_EQ(form->AnaModeles_DM().cldsMain().fieldByName(QStringLiteral("ANMCODE")).asString(),
              QStringLiteral("ATELIER"));
    EXPECT_EQ(plan->count(), 1);
    EXPECT_EQ(total->text(), QStringLiteral("100,00"));
    EXPECT_TRUE(warning->text().isEmpty());

    form->AnaModeles_DM().cldsMain().locate(QStringLiteral("ANMCODE"), QStringLiteral("TIERS"));
    const QStringList codes{plan->itemText(0), plan->itemText(1)};
    EXPECT_EQ(codes, (QStringList{QStringLiteral("ACT"), QStringLiteral("ZONE")}));
    EXPECT_EQ(plan->currentText(), QStringLiteral("ACT"));
    // setCurrentIndex does not emit activated, so the test emits it the way a user's choice would.
    plan->setCurrentIndex(1);
    emit plan->activated(1);
    EXPECT_EQ(warning->text(), TAnaModeles_DM::InactivePlanWarning);
    EXPECT_EQ(sections->model()->rowCount(), 3);
    // Row 2, column 2 is SUD's share, the one that carries the extra hundredth.
    EXPECT_EQ(sections->model()->index(2, 2).data().toString(), QStringLiteral("33,34"));
    EXPECT_TRUE(sections->isReadOnly());
}

TEST_F(AnalyticsWindows, RefreshingReadsWhatTheAccountingChanged)
{
    auto *form = open<TAnaPlans_Frm>();
    auto *sections = form->findChild<DBGrid *>(QStringLiteral("dbgSections"));
    ASSERT_TRUE(sections);
    EXPECT_EQ(sections->model()->rowCount(), 3);
    // The other user adds a section to ACT while the form is open, and only F5 on the plans grid
    // makes it appear.
    run("INSERT INTO ANASECTIONS (ANSID, ANPID, ANSCODE, ANSINTITULE) VALUES (7, 1, 'MAINT', 'Maintenance')");
    QTest::keyClick(form->findChild<DBGrid *>(QStringLiteral("dbgMain")), Qt::Key_F5);
    EXPECT_EQ(sections->model()->rowCount(), 4);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plans analytiques"));
    form->closeAction()->trigger();
}

} // namespace
} // namespace rz::test
