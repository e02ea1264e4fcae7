/*
 * Tests the asset module's field checks, field handlers and rebuild flags. Each test opens a
 * NotingModule on one of the seeded assets, edits cldsMain or a detail data set, posts, and then
 * checks one of two things: the refusal (its message, the failing field and the card control that
 * got focus) or the plan and entry flags the post left behind. NotingModule records entry building
 * and plan rebuilds instead of running them, so the flags can still be read after a post.
 * FocusOwner records every focus request a card owner receives. refusalOf, flaggedEcrs and
 * planState turn the module's exceptions and flags into values that tests can compare.
 */
#include "AssetModuleTestSupport.h"

#include "assets/module/SavedFlags.h"
#include "platform/core/Exception.h"

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace rz::test {
namespace {

/// A card that notes which page and control the module asked it to show.
class FocusOwner : public RecordingOwner
{
public:
    using RecordingOwner::RecordingOwner;
    // Appends rather than replaces, so a test can assert that a refused post asked for exactly one
    // focus. Tests clear the list before each post they check.
    void focusControl(const QString &page, const QString &control) override { focus.emplace_back(page, control); }
    // One (page, control) pair per request, in the order the module asked.
    std::vector<std::pair<QString, QString>> focus;
};

/// The module with the entry steps it calls noted instead of run.
class NotingModule : public TVazor_DM
{
public:
    using TVazor_DM::TVazor_DM;
    // Records the type and start date without marking anything. Tests compare the whole list, so
    // both the order and the count of calls matter.
    void MarkEcrsToTransfer(TEcrType et, DateTime from) override { marked.emplace_back(et, from); }
    void BuildEcrsOfType(TEcrType et, Field *reference, bool bToDelete) override
    {
        // A null reference field is recorded as id 0, so a build that has no detail record still
        // shows in the list.
        built.push_back({et, reference ? reference->asInteger() : 0, bToDelete});
    }
    /// The rebuild would clear the flags these tests look at: noted only.
    void CheckPlans() override { ++plansChecked; }
    // Incremented in place of each plan rebuild, which leaves the plan flags set for the
    // assertions.
    int plansChecked = 0;
    // One BuildEcrsOfType call: the entry type, the reference record's integer id (or 0), and
    // whether its entries are to be deleted.
    struct Build
    {
        TEcrType et;
        qint64 id;
        bool toDelete;
    };
    // Every MarkEcrsToTransfer call, in call order.
    std::vector<std::pair<TEcrType, DateTime>> marked;
    // Every BuildEcrsOfType call, in call order. Tests read back() for the most recent one.
    std::vector<Build> built;
};

/// What a post of the asset gave: nothing, or the message and its field.
struct Refusal
{
    // The exception's message, compared word for word with the expected French text.
    QString message;
    // Empty when the exception names no field, as for the detail date checks, which refuse the
    // asset as a whole.
    QString field;
};

// Runs the post and catches only EVazor_DM, so any other exception reaches the test unchanged. The
// field name comes from failingField and is an empty QString when that returns null. Returns
// nullopt when the post returns normally, which is how the passing cases are told apart.
std::optional<Refusal> refusalOf(const std::function<void()> &post)
{
    try {
        post();
    } catch (const EVazor_DM &e) {
        const Field *field = failingField(e);
        return Refusal{e.message(), field ? field->fieldName() : QString()};
    }
    return std::nullopt;
}

// Indexed by the TEcrType value, so the order of the names follows the enumeration. The expected
// lists in the tests use these spellings.
const char *const EveryEcrType[] = {"Achat", "Dotation", "Cession", "Reval", "Provision", "PartDot", "EcartDot"};

/// The entry types flagged, by name, for a readable failure.
QStringList flaggedEcrs(const TVazor_DM &dm)
{
    // Built by walking the types in enumeration order, so expected lists must use that order, for
    // example {"Reval", "Provision"} and never the reverse.
    QStringList flagged;
    // Reads one flag per type, from 0 up to EcrTypeCount.
    for (int et = 0; et < EcrTypeCount; ++et)
        if (dm.EcrBuildNeeded(TEcrType(et)))
            flagged << QString::fromUtf8(EveryEcrType[et]);
    return flagged;
}

/// The rebuild state of one plan: not flagged, or flagged from a date.
std::optional<DateTime> planState(const TVazor_DM &dm, TDotType dt)
{
    // A flagged plan whose base date is a default DateTime means the whole plan. Tests compare
    // against a default-constructed value they call whole.
    return dm.PlanBuildNeeded(dt) ? std::optional<DateTime>(dm.PlanBuildBaseDate(dt)) : std::nullopt;
}

// Seeds four years (2021 closed), three calculation rules, one journal used for every entry type,
// and five assets: B20 is plain, B21 was acquired in the closed year, B22 is sold, and C30 is a
// composite with its component C31. Case tables reuse one module per test and reload an asset
// before each case.
class ValidationTest : public AssetModuleTest
{
protected:
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        addYears(2021, 4, 1); // 2021 closed, 2022 to 2024 open
        // Rule 900 has neither restriction, so cases use it as the rule that lets a post through.
        addRule(900, "Linéaire");
        // Rule 910 forbids derogatory depreciation and has no minimum life. Put on either plan
        // with Dérogatoire set, it produces that plan's derogatory refusal, naming the rule by its
        // label.
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé, Id_Type, Id_DateRef, "
                                  "DérogatoireInterdit, DuréeMinimale) VALUES (?, ?, 501, 601, ?, ?)"),
                   {910, U("Sans dérogatoire"), 1, 0});
        // Rule 911 allows derogatory depreciation but sets a 36-month minimum life. The post check
        // and the life field handler both enforce it.
        Query::run(db(),
                   QStringLiteral("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé, Id_Type, Id_DateRef, "
                                  "DérogatoireInterdit, DuréeMinimale) VALUES (?, ?, 501, 601, ?, ?)"),
                   {911, U("Trois ans au moins"), 0, 36});
        // A journal for every entry type: the journal checks pass unless a test says otherwise.
        Query::run(db(), QStringLiteral("INSERT INTO IM_Journaux (Id_Journal, Code, Intitulé) VALUES (901, 'IMMOS', "
                                        "'Immobilisations')"));
        // Emptied first, so the table holds only the parameter row inserted next.
        Query::run(db(), QStringLiteral("DELETE FROM IM_ParamsJournaux"));
        // Every journal column points to journal 901. A missing-journal refusal therefore appears
        // only where a test nulls a column or points it elsewhere.
        Query::run(db(), QStringLiteral("INSERT INTO IM_ParamsJournaux (Id_ParamJournaux, Id_JournAcquisition, "
                                        "Id_JournDotation, Id_JournCession, Id_JournReval, Id_JournProvision, "
                                        "Id_JournDotInterm) VALUES (1, 901, 901, 901, 901, 901, 901)"));

        // B20 keeps the helper's default dates. The batch branch of RelatedFieldsFollowOnTheCard
        // shows that its service date is 1 January 2023.
        addAsset({.id = 20, .code = U("B20")});
        // Acquired in closed 2021 but put into service in 2022. A detail dated between the two
        // dates is before the later one, and an untouched acquisition date in a closed year must
        // still post.
        addAsset({.id = 21, .code = U("B21"), .acquisition = D(2021, 3, 1), .service = D(2022, 1, 1)});
        addAsset({.id = 22, .code = U("B22")});
        // B22 is sold on 1 March 2024 with a generated sale entry and account 775. This gives the
        // disposal checks and the disposal-change cases an existing sale to work on.
        Query::run(db(),
                   QStringLiteral("UPDATE IM_Biens SET Id_TypeCession = 301, DateCession = ?, MontantCession = 500, "
                                  "GénérerCession = 1, CompteCession = '775' WHERE Id_Bien = 22"),
                   {QVariant::fromValue(D(2024, 3, 1))});
        // Type 1002 is the composite loaded by the VAT-of-a-composite case.
        addAsset({.id = 30, .code = U("C30"), .type = 1002});
        // Type 1003 is a component of asset 30. It is loaded with parent 30 so the family is in
        // the data set.
        addAsset({.id = 31, .code = U("C31"), .type = 1003, .parent = 30});
    }

    // Destroys the module first, while the database and global objects it was built on still
    // exist.
    void TearDown() override
    {
        // Resetting the pointer runs NotingModule's destructor here rather than at fixture
        // destruction.
        m_dm.reset();
        AssetModuleTest::TearDown();
    }

    /// The module of the card, standing on \a id (of the family \a parent).
    NotingModule &open(int id, int parent = 0, bool card = true)
    {
        // The previous module is destroyed before the new one is built. With card false the module
        // gets a null owner: this is the batch case, whose refusals request no focus.
        m_dm.reset();
        m_dm = std::make_unique<NotingModule>(global(), card ? &m_card : nullptr);
        // The data sets are opened before LoadCldsMain fills them.
        m_dm->OpenDataSets(true);
        load(id, parent);
        return *m_dm;
    }

    void load(int id, int parent = 0)
    {
        // A record left in Edit or Insert by a refused post is cancelled first, so loading another
        // asset never meets a pending edit. An inactive data set is left alone.
        if (m_dm->cldsMain.isActive() && m_dm->cldsMain.state() != DataSetState::Browse)
            m_dm->cldsMain.cancel();
        // Non-fatal, so a failed load still lets the remaining cases report.
        EXPECT_TRUE(m_dm->LoadCldsMain(id, parent));
        // The edit's start keeps the values as read, as the save's edit step does.
        if (!m_dm->cldsMain.beforeEdit)
            m_dm->cldsMain.beforeEdit = [this](DataSet &d) { m_dm->MainSnapshot()->StoreValues(d); };
    }

public:
    // The cases' changes reach the asset and the preferences through these.
    using AssetModuleTest::global;
    // Looks up a field of the current main record by its UTF-8 name. It needs open to have run,
    // because it dereferences m_dm.
    Field &f(const char *name) const { return m_dm->cldsMain.fieldByName(U(name)); }
    // Same lookup in the provisions data set, whose current record follows the loaded asset.
    Field &prov(const char *name) const { return m_dm->cldsProv.fieldByName(U(name)); }

protected:
    // Shared by every open with card true, so focus requests pile up across loads until a test
    // clears them.
    FocusOwner m_card{AssetOwnerKind::Card};
    // Owned here and replaced by open. TearDown destroys it.
    std::unique_ptr<NotingModule> m_dm;
};

// ---------------------------------------------------------------- checks of the asset

TEST_F(ValidationTest, EachCheckNamesItsFieldAndTheCardControl)
{
    // A plan's rule, then its life in months (the rule sets the life first).
    enum Plan { Cpt, Fisc };
    // Sets the rule before the life. Setting the rule runs the life handler, which would overwrite
    // a life written earlier (see TheLifeFollowsItsYearsMonthsAndTheRulesMinimum).
    const auto ruleAndLife = [](Plan plan, int rule, int months) {
        return [=](ValidationTest &t) {
            t.f(plan == Cpt ? "Id_RègleCalculComptable" : "Id_RègleCalculFiscale").setAsInteger(rule);
            t.f(plan == Cpt ? "DuréeVieComptable" : "DuréeVieFiscale").setAsInteger(months);
        };
    };
    // One edit of one asset and the refusal it must or must not bring. The cases run in order on a
    // single module, so a preference a case changes stays in force afterwards.
    const struct Case
    {
        const char *what;
        int asset;
        std::function<void(ValidationTest &)> change;
        const char *message; // nullptr: the post passes
        // The name failingField reports for the refusal.
        const char *field;
        // The card page the single focus request must name.
        const char *page;
        // The control on that page that must receive focus.
        const char *control;
    } cases[] = {
        {"no value, amounts without tax", 20,
         [](ValidationTest &t) {
             // Selects the wording about the amount without tax. The preference outlives the case,
             // so every case that depends on the wording sets it itself.
             t.global().SetEditTTC(false);
             t.f("ValeurHT").setAsCurrency(C("0"));
         },
         "Veuillez renseigner le montant HT", "ValeurHT", "tsDescription", "edMontantHT"},
        {"no value, amounts with tax", 20,
         [](ValidationTest &t) {
             t.global().SetEditTTC(true);
             // A null value is refused like a zero one, with the wording for amounts with tax.
             t.f("ValeurHT").clear();
             t.f("DateAcquisition").clear(); // the value is checked first
         },
         "Veuillez renseigner le montant TTC", "ValeurHT", "tsDescription", "edMontantHT"},
        {"no acquisition date", 20, [](ValidationTest &t) { t.f("DateAcquisition").clear(); },
         "Veuillez renseigner la date d'acquisition", "DateAcquisition", "tsDescription", "edDateAcqu"},
        {"acquisition outside the years", 20,
         [](ValidationTest &t) { t.f("DateAcquisition").setAsDateTime(D(2019, 5, 1)); },
         "L'exercice incluant la date d'acquisition n'existe pas - Veuillez composer une autre date ou créer "
         "l'exercice!",
         "DateAcquisition", "tsDescription", "edDateAcqu"},
        {"acquisition moved into a closed year", 20,
         [](ValidationTest &t) { t.f("DateAcquisition").setAsDateTime(D(2021, 5, 1)); },
         "L'exercice incluant la date d'acquisition est clos - Veuillez composer une autre date!", "DateAcquisition",
         "tsDescription", "edDateAcqu"},
        {"acquisition left in its closed year", 21,
         [](ValidationTest &t) { t.f("Intitulé").setAsString(U("Renommé")); }, nullptr, nullptr, nullptr, nullptr},
        {"no service date", 20, [](ValidationTest &t) { t.f("DateMiseEnService").clear(); },
         "Veuillez renseigner la date de mise en service", "DateMiseEnService", "tsDescription", "edDateMES"},
        {"service outside the years", 20,
         [](ValidationTest &t) { t.f("DateMiseEnService").setAsDateTime(D(2026, 1, 1)); },
         "L'exercice incluant la date de mise en service n'existe pas - Veuillez composer une autre date ou créer "
         "l'exercice!",
         "DateMiseEnService", "tsDescription", "edDateMES"},
        // An asset acquired in an open year: one acquired in a closed year has
        // its acquisition fields, the date of service among them, locked.
        {"service moved into a closed year", 20,
         [](ValidationTest &t) { t.f("DateMiseEnService").setAsDateTime(D(2021, 6, 1)); },
         "L'exercice incluant la date de mise en service est clos - Veuillez composer une autre date!",
         "DateMiseEnService", "tsDescription", "edDateMES"},
        {"service after the disposal", 22,
         [](ValidationTest &t) { t.f("DateMiseEnService").setAsDateTime(D(2024, 4, 1)); },
         "La date la date de mise en service ne peut être postérieure à la date de cession - Veuillez composer une "
         "autre date!",
         "DateMiseEnService", "tsDescription", "edDateMES"},
        {"derogatory refused by the accounting rule", 20,
         [](ValidationTest &t) {
             // Rule 910 on the accounting plan: the accounting rule is named in the refusal.
             t.f("Id_RègleCalculComptable").setAsInteger(910);
             t.f("Dérogatoire").setAsInteger(1);
         },
         "La règle de calcul comptable 'Sans dérogatoire' n'autorise pas l'amortissement dérogatoire", "Dérogatoire",
         "tsDescription", "edDerogatoire"},
        {"derogatory refused by the tax rule", 20,
         [](ValidationTest &t) {
             // The accounting rule is set to 900 so that it passes, leaving the tax rule 910 as
             // the one refused.
             t.f("Id_RègleCalculComptable").setAsInteger(900);
             t.f("Id_RègleCalculFiscale").setAsInteger(910);
             t.f("Dérogatoire").setAsInteger(1);
         },
         "La règle de calcul fiscale 'Sans dérogatoire' n'autorise pas l'amortissement dérogatoire", "Dérogatoire",
         "tsDescription", "edDerogatoire"},
        {"derogatory allowed by both rules", 20,
         [](ValidationTest &t) {
             // With 900 on both plans, the derogatory flag must post without any refusal or focus.
             t.f("Id_RègleCalculComptable").setAsInteger(900);
             t.f("Id_RègleCalculFiscale").setAsInteger(900);
             t.f("Dérogatoire").setAsInteger(1);
         },
         nullptr, nullptr, nullptr, nullptr},
        {"disposal without date", 20, [](ValidationTest &t) { t.f("Id_TypeCession").setAsInteger(302); },
         "Veuillez préciser la date de cession!", "DateCession", "tsCession", "edDateCession"},
        {"disposal outside the years", 20,
         [](ValidationTest &t) {
             // 302 is a disposal type that needs no price, as the "other disposal without price"
             // case shows. 2025 lies beyond the seeded years.
             t.f("Id_TypeCession").setAsInteger(302);
             t.f("DateCession").setAsDateTime(D(2025, 6, 1));
         },
         "L'exercice incluant la date de cession n'existe pas - Veuillez composer une autre date ou créer "
         "l'exercice!",
         "DateCession", "tsCession", "edDateCession"},
        {"sale without price", 20,
         [](ValidationTest &t) {
             // 301 needs a price, so a dated sale without an amount is refused on the price field.
             t.f("Id_TypeCession").setAsInteger(301);
             t.f("DateCession").setAsDateTime(D(2024, 6, 1));
         },
         "Veuillez préciser le montant de la cession!", "MontantCession", "tsCession", "edPrixCession"},
        {"other disposal without price", 20,
         [](ValidationTest &t) {
             // The same date with type 302 must post, because only a sale requires a price.
             t.f("Id_TypeCession").setAsInteger(302);
             t.f("DateCession").setAsDateTime(D(2024, 6, 1));
         },
         nullptr, nullptr, nullptr, nullptr},
        {"generated sale without account", 22, [](ValidationTest &t) { t.f("CompteCession").setAsString(U("  ")); },
         "Veuillez préciser le compte de cession!", "CompteCession", "tsCession", "edCptCession"},
        {"the value before the dates", 20,
         [](ValidationTest &t) {
             // The value and the date are both missing, and the value's message wins, which fixes
             // the order of the two checks.
             t.global().SetEditTTC(false);
             t.f("DateAcquisition").clear();
             t.f("ValeurHT").setAsCurrency(C("0"));
         },
         "Veuillez renseigner le montant HT", "ValeurHT", "tsDescription", "edMontantHT"},
        // What no asset can have, refused for a batch owner as for the card.
        {"empty code", 20, [](ValidationTest &t) { t.f("Code").setAsString(QString()); },
         "Le code de l' immobilisation doit être renseigné!", "Code", "tsDescription", "edCode"},
        {"blank code, checked first", 20,
         [](ValidationTest &t) {
             // A code of blanks counts as empty, and it is reported before the zero value set on
             // the next line.
             t.f("Code").setAsString(U("   "));
             t.f("ValeurHT").setAsCurrency(C("0"));
         },
         "Le code de l' immobilisation doit être renseigné!", "Code", "tsDescription", "edCode"},
        {"negative life", 20, ruleAndLife(Cpt, 900, -12),
         "La durée de vie comptable doit être comprise entre 1 et 1200 mois", "DuréeVieComptable", "tsDescription",
         "edDureeVieComptableAn"},
        {"life beyond a hundred years", 20, ruleAndLife(Fisc, 900, 2147483647),
         "La durée de vie fiscale doit être comprise entre 1 et 1200 mois", "DuréeVieFiscale", "tsDescription",
         "edDureeVieFiscaleAn"},
        {"a rule without a life", 20, ruleAndLife(Fisc, 900, 0),
         "La durée de vie fiscale doit être comprise entre 1 et 1200 mois", "DuréeVieFiscale", "tsDescription",
         "edDureeVieFiscaleAn"},
        {"a negative life without a rule", 20, [](ValidationTest &t) { t.f("DuréeVieComptable").setAsInteger(-1); },
         "La durée de vie comptable doit être comprise entre 1 et 1200 mois", "DuréeVieComptable", "tsDescription",
         "edDureeVieComptableAn"},
        {"a hundred years", 20, ruleAndLife(Cpt, 900, 1200), nullptr, nullptr, nullptr, nullptr},
        {"accounting life below the rule's minimum", 20, ruleAndLife(Cpt, 911, 24),
         "La durée de vie comptable ne peut être inférieure à 36 mois, durée minimale de la règle de calcul 'Trois "
         "ans au moins'",
         "DuréeVieComptable", "tsDescription", "edDureeVieComptableAn"},
        {"tax life below the rule's minimum", 20, ruleAndLife(Fisc, 911, 35),
         "La durée de vie fiscale ne peut être inférieure à 36 mois, durée minimale de la règle de calcul 'Trois "
         "ans au moins'",
         "DuréeVieFiscale", "tsDescription", "edDureeVieFiscaleAn"},
        {"the rule's minimum itself", 20, ruleAndLife(Cpt, 911, 36), nullptr, nullptr, nullptr, nullptr},
        {"negative quantity", 20, [](ValidationTest &t) { t.f("Quantité").setAsInteger(-5); },
         "La quantité doit être au moins égale à 1", "Quantité", "tsDescription", "edQuantite"},
        {"no quantity", 20, [](ValidationTest &t) { t.f("Quantité").clear(); },
         "La quantité doit être au moins égale à 1", "Quantité", "tsDescription", "edQuantite"},
        {"negative residual value", 20, [](ValidationTest &t) { t.f("ValeurRésiduelle").setAsCurrency(C("-0.01")); },
         "La valeur résiduelle doit être comprise entre 0 et 1000,00, base amortissable de l'immobilisation",
         "ValeurRésiduelle", "tsDescription", "edValResid"},
        {"residual value beyond the accounting base", 20,
         [](ValidationTest &t) {
             // Lowering the accounting base to 800 moves the upper bound. 800.01 is one cent above
             // it, and the message names 800,00.
             t.f("BaseComptable").setAsCurrency(C("800"));
             t.f("ValeurRésiduelle").setAsCurrency(C("800.01"));
         },
         "La valeur résiduelle doit être comprise entre 0 et 800,00, base amortissable de l'immobilisation",
         "ValeurRésiduelle", "tsDescription", "edValResid"},
        {"residual value of the whole base", 20,
         [](ValidationTest &t) { t.f("ValeurRésiduelle").setAsCurrency(C("1000")); }, nullptr, nullptr, nullptr,
         nullptr},
        {"residual value of a credit note", 20,
         [](ValidationTest &t) {
             // A negative value with a negative residual of -100 must post. The lower bound of 0
             // applies only to the positive case.
             t.f("ValeurHT").setAsCurrency(C("-1000"));
             t.f("ValeurRésiduelle").setAsCurrency(C("-100"));
         },
         nullptr, nullptr, nullptr, nullptr},
    };
    // One module for the whole table. Each case reloads its asset, which discards the edit a
    // previous refusal left open.
    open(20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(c.asset);
        // Cleared so the single focus request checked below belongs to this case's post.
        m_card.focus.clear();
        // The edit runs the beforeEdit hook installed by load, which stores the values as read.
        m_dm->cldsMain.edit();
        c.change(*this);
        // A refused post throws out of post, and refusalOf turns that into a Refusal.
        const std::optional<Refusal> refusal = refusalOf([this] { m_dm->cldsMain.post(); });
        if (!c.message) {
            // The streamed message is evaluated only when the expectation fails, that is, when a
            // refusal exists.
            EXPECT_FALSE(refusal) << refusal->message.toStdString();
            // A post that passes must not move the focus.
            EXPECT_TRUE(m_card.focus.empty());
            continue;
        }
        // Fatal, because the checks below dereference the refusal.
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, U(c.message));
        EXPECT_EQ(refusal->field, U(c.field));
        EXPECT_EQ(m_dm->cldsMain.state(), DataSetState::Edit); // nothing typed is lost
        // Exactly one request: the module gives focus once, for the first failing check only.
        ASSERT_EQ(m_card.focus.size(), 1u);
        EXPECT_EQ(m_card.focus[0], std::make_pair(U(c.page), U(c.control)));
    }
}

// Detail records dated outside the asset's life refuse the asset's own post. Revaluations are
// checked before provisions, and the bounds are the later of acquisition and service, and the
// disposal date.
TEST_F(ValidationTest, DetailDatesOutsideTheLifeOfTheAssetAreRefused)
{
    // Asset 20's provision is in 2022, before its 2023 dates.
    addProvision(1, 20, D(2022, 6, 1), "100");     // before the acquisition
    addRevaluation(2, 22, D(2024, 6, 1), "300");   // after the disposal
    addRevaluation(3, 20, D(2022, 12, 31), "300"); // before the acquisition too
    // Asset 21 was acquired on 1 March 2021 and put into service on 1 January
    // 2022: a detail dated in between is before the later of the two dates.
    addRevaluation(4, 21, D(2021, 9, 1), "300");
    addProvision(5, 21, D(2021, 9, 1), "100");
    // Each case names the asset and the expected message; the page is the revaluations tab
    // throughout.
    const struct
    {
        int asset;
        const char *message;
        const char *page;
    } cases[] = {
        // The revaluations are checked before the provisions.
        {20, "Une réévaluation au moins a une date antérieure à la date d'acquisition ou de mise en service",
         "tsReval"},
        {22, "Une réévaluation au moins a une date postérieure à la date de cession", "tsReval"},
        {21, "Une réévaluation au moins a une date antérieure à la date d'acquisition ou de mise en service",
         "tsReval"},
    };
    // Asset 20 is opened once; each case then loads its own asset into the same module.
    open(20);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asset);
        load(c.asset);
        m_card.focus.clear();
        m_dm->cldsMain.edit();
        // Only the note changes, so any refusal can come only from the dates of the details.
        f("Note").setAsString(U("vu"));
        const std::optional<Refusal> refusal = refusalOf([this] { m_dm->cldsMain.post(); });
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, U(c.message));
        // A detail refusal names no field of the asset.
        EXPECT_EQ(refusal->field, QString());
        ASSERT_EQ(m_card.focus.size(), 1u);
        EXPECT_EQ(m_card.focus[0].first, U(c.page));
    }
    // With the revaluations gone, the provisions are reached: asset 20's dated 1 June 2022 and
    // asset 21's dated 1 September 2021, both before the later of their assets' two dates.
    Query::run(db(), QStringLiteral("DELETE FROM IM_Revalorisations"));
    for (int asset : {20, 21}) {
        load(asset);
        m_dm->cldsMain.edit();
        f("Note").setAsString(U("vu"));
        // Only assets 20 and 21 have provisions before their dates, so only they are posted here.
        EXPECT_EQ(refusalOf([this] { m_dm->cldsMain.post(); })->message,
                  U("Une provision au moins a une date antérieure à la date d'acquisition ou de mise en service"))
            << asset;
    }
}

TEST_F(ValidationTest, ABatchOwnerGetsTheSameRefusalWithoutFocus)
{
    // Null owner: the batch case.
    open(20, 0, false);
    m_dm->cldsMain.edit();
    f("DateAcquisition").clear();
    const std::optional<Refusal> refusal = refusalOf([this] { m_dm->cldsMain.post(); });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, U("Veuillez renseigner la date d'acquisition"));
    // The card was never given to this module, so an empty list shows the refusal came without any
    // focus request.
    EXPECT_TRUE(m_card.focus.empty());
}

// A disposal dated before the acquisition once passed when both dates moved
// with both entries generated: the order of the dates is checked whatever
// the journals say.
TEST_F(ValidationTest, ADisposalBeforeTheAcquisitionIsRefusedWithGeneratedEntries)
{
    // B22 already generates its sale, and generating the purchase too puts both entries in play.
    Query::run(db(), QStringLiteral("UPDATE IM_Biens SET GénérerAchat = 1 WHERE Id_Bien = 22"));
    // The order check must hold for the card and the batch owner alike.
    for (bool card : {true, false}) {
        SCOPED_TRACE(card);
        open(22, 0, card);
        m_dm->cldsMain.edit();
        // Acquisition and service move together to 1 May 2024, and the disposal to 1 April 2024,
        // before both of them.
        f("DateAcquisition").setAsDateTime(D(2024, 5, 1));
        f("DateMiseEnService").setAsDateTime(D(2024, 5, 1));
        f("DateCession").setAsDateTime(D(2024, 4, 1));
        const std::optional<Refusal> refusal = refusalOf([this] { m_dm->cldsMain.post(); });
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, U("La date d'acquisition ne peut être postérieure à la date de cession - Veuillez "
                                      "composer une autre date!"));
        // The acquisition date is named, not the service date or the disposal date.
        EXPECT_EQ(refusal->field, U("DateAcquisition"));
    }
}

TEST_F(ValidationTest, APostStampsTheAssetAndAMissingJournalStopsAGeneratedEntry)
{
    open(20);
    // A freshly seeded asset has no modification stamp.
    ASSERT_TRUE(f("DateModif").isNull());
    m_dm->cldsMain.edit();
    f("Intitulé").setAsString(U("Perceuse"));
    // A passing post fills DateModif. The record returns to Browse, ready for the next edit.
    m_dm->cldsMain.post();
    EXPECT_FALSE(f("DateModif").isNull());

    // No acquisition journal: generating the purchase can no longer find its journal.
    Query::run(db(), QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournAcquisition = NULL"));
    m_dm->cldsMain.edit();
    // Dated in open 2023, so only the journal can refuse the post.
    f("GénérerAchat").setAsInteger(1);
    f("DateAcquisition").setAsDateTime(D(2023, 2, 1));
    EXPECT_EQ(refusalOf([this] { m_dm->cldsMain.post(); })->message,
              U("Journal d'acquisition non trouvé, ou période non ouverte dans la comptabilité - Veuillez vérifier "
                "l'existence du journal, de l'exercice et de la période dans la comptabilité"));
    // Without the automatic entry the journal does not matter.
    f("GénérerAchat").setAsInteger(0);
    // The refused post leaves the record in Edit, so the second post runs without a new edit().
    EXPECT_FALSE(refusalOf([this] { m_dm->cldsMain.post(); }));
}

// ---------------------------------------------------------------- rebuild flags

TEST_F(ValidationTest, APendingPlanRebuildOnlyWidens)
{
    // A default DateTime marks a rebuild of the whole plan, which no dated call narrows.
    const DateTime whole;
    const struct
    {
        const char *what;
        std::vector<std::tuple<bool, DateTime>> calls; // on the tax plan
        std::optional<DateTime> expected;
    } cases[] = {
        {"an earlier date lowers", {{true, D(2023, 5, 1)}, {true, D(2023, 3, 1)}}, D(2023, 3, 1)},
        {"a later date keeps", {{true, D(2023, 3, 1)}, {true, D(2023, 5, 1)}}, D(2023, 3, 1)},
        {"the whole plan stays whole", {{true, whole}, {true, D(2023, 5, 1)}}, whole},
        {"a cleared flag forgets its date", {{true, D(2023, 3, 1)}, {false, whole}}, std::nullopt},
        {"a flag set again starts from its new date",
         {{true, D(2023, 3, 1)}, {false, whole}, {true, D(2024, 1, 1)}},
         D(2024, 1, 1)},
    };
    open(20);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both plans are cleared before each case, so one case's dates never leak into the next.
        m_dm->SetPlanBuildNeeded({dtComptable, dtFiscale}, false, whole);
        // Each call targets only the tax plan, so the accounting plan must stay unflagged.
        for (const auto &[value, date] : c.calls)
            m_dm->SetPlanBuildNeeded({dtFiscale}, value, date);
        // For example, 1 May then 1 March keeps the earlier date, 1 March; after a clear, a new
        // call starts again from its own date.
        EXPECT_EQ(planState(*m_dm, dtFiscale), c.expected);
        EXPECT_EQ(planState(*m_dm, dtComptable), std::nullopt);
    }
}

// After each field change posts, the test checks which plans and entry types are flagged and
// whether the composite's components must be updated.
TEST_F(ValidationTest, EachChangeFlagsThePlansAndEntriesItMakesStale)
{
    const DateTime whole;
    const struct Case
    {
        const char *what;
        int asset;
        int parent;
        std::function<void(ValidationTest &)> change;
        // nullopt: the accounting plan is not flagged. whole: flagged for the whole plan. A date:
        // flagged from that date.
        std::optional<DateTime> accounting;
        std::optional<DateTime> tax;
        // In enumeration order, as flaggedEcrs builds it.
        QStringList ecrs;
        // Whether the components must be updated after the post.
        bool family;
    } cases[] = {
        {"label alone", 20, 0, [](ValidationTest &t) { t.f("Intitulé").setAsString(U("Autre")); }, {}, {}, {}, false},
        {"provision account",
         20,
         0,
         [](ValidationTest &t) { t.f("CompteProvision").setAsString(U("2918")); },
         {},
         {},
         {U("Reval"), U("Provision")},
         false},
        {"nature",
         20,
         0,
         [](ValidationTest &t) { t.f("Id_Nature").setAsInteger(101); },
         {},
         {},
         {U("Achat"), U("Dotation"), U("Cession"), U("Reval"), U("Provision"), U("PartDot"), U("EcartDot")},
         false},
        {"acquisition date",
         20,
         0,
         [](ValidationTest &t) { t.f("DateAcquisition").setAsDateTime(D(2023, 3, 1)); },
         D(2023, 1, 1),
         D(2023, 1, 1),
         {U("Achat")},
         false},
        {"value",
         20,
         0,
         [](ValidationTest &t) { t.f("ValeurHT").setAsCurrency(C("1200")); },
         D(2023, 1, 1),
         D(2023, 1, 1),
         {U("Achat")},
         false},
        {"tax life",
         20,
         0,
         [](ValidationTest &t) { t.f("DuréeVieFiscale").setAsInteger(48); },
         {},
         D(2023, 1, 1),
         {},
         false},
        {"accounting rule",
         20,
         0,
         [](ValidationTest &t) { t.f("Id_RègleCalculComptable").setAsInteger(900); },
         D(2023, 1, 1),
         {},
         {},
         false},
        {"depreciation account",
         20,
         0,
         [](ValidationTest &t) { t.f("CompteAmortissement").setAsString(U("28183")); },
         {},
         {},
         {U("Dotation")},
         false},
        {"closed years' depreciation",
         20,
         0,
         [](ValidationTest &t) { t.f("ExClosStockDotCpt").setAsCurrency(C("10")); },
         {},
         {},
         {U("EcartDot")},
         false},
        {"new disposal",
         20,
         0,
         [](ValidationTest &t) {
             // A new dated disposal flags both plans whole, while a change to an existing disposal
             // date flags them from the new date.
             t.f("Id_TypeCession").setAsInteger(302);
             t.f("DateCession").setAsDateTime(D(2024, 6, 1));
         },
         whole,
         whole,
         {U("Cession")},
         false},
        {"disposal price",
         22,
         0,
         [](ValidationTest &t) { t.f("MontantCession").setAsCurrency(C("600")); },
         D(2024, 3, 1),
         D(2024, 3, 1),
         {U("Cession")},
         false},
        {"earlier disposal",
         22,
         0,
         [](ValidationTest &t) { t.f("DateCession").setAsDateTime(D(2024, 2, 1)); },
         D(2024, 2, 1),
         D(2024, 2, 1),
         {U("Cession")},
         false},
        {"disposal removed",
         22,
         0,
         [](ValidationTest &t) { t.f("Id_TypeCession").setAsInteger(0); },
         whole,
         whole,
         {U("Cession")},
         false},
        {"VAT of a simple asset",
         20,
         0,
         [](ValidationTest &t) { t.f("MontantTVA").setAsCurrency(C("240")); },
         {},
         {},
         {U("Achat")},
         false},
        {"VAT of a composite",
         30,
         0,
         [](ValidationTest &t) { t.f("MontantTVA").setAsCurrency(C("240")); },
         {},
         {},
         {U("Achat")},
         true},
        {"VAT of a component",
         31,
         30,
         [](ValidationTest &t) { t.f("MontantTVA").setAsCurrency(C("240")); },
         {},
         {},
         {U("Achat")},
         true},
        {"label of a component",
         31,
         30,
         [](ValidationTest &t) { t.f("Intitulé").setAsString(U("Roue")); },
         {},
         {},
         {},
         false},
    };
    // Each case's expectations are exact, so loading an asset must leave no flag from the previous
    // case.
    open(20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The parent is passed so that components load with their family.
        load(c.asset, c.parent);
        m_dm->cldsMain.edit();
        c.change(*this);
        const std::optional<Refusal> refusal = refusalOf([this] { m_dm->cldsMain.post(); });
        // Fatal: the flags mean nothing after a refused post.
        ASSERT_FALSE(refusal) << refusal->message.toStdString();
        EXPECT_EQ(planState(*m_dm, dtComptable), c.accounting);
        EXPECT_EQ(planState(*m_dm, dtFiscale), c.tax);
        EXPECT_EQ(flaggedEcrs(*m_dm), c.ecrs);
        // Only VAT changes on the composite or on a component set the components flag; a
        // component's label does not.
        EXPECT_EQ(m_dm->UpdateComponentsNeeded(), c.family);
    }
}

TEST_F(ValidationTest, ANewAssetRebuildsBothPlansFromItsFirstDate)
{
    open(20);
    // NewRiza puts cldsMain into a new record, which the following fields fill.
    m_dm->NewRiza();
    f("Code").setAsString(U("N1"));
    f("Intitulé").setAsString(U("Neuf"));
    f("ValeurHT").setAsCurrency(C("900"));
    f("DateAcquisition").setAsDateTime(D(2024, 2, 1));
    // Service on 15 January, before the 1 February acquisition: both plans are flagged from the
    // earlier of the two dates.
    f("DateMiseEnService").setAsDateTime(D(2024, 1, 15));
    f("DuréeVieComptable").setAsInteger(60); // the lives of its plans' rules
    f("DuréeVieFiscale").setAsInteger(60);
    // A plain post: a refusal would throw and fail the test.
    m_dm->cldsMain.post();
    // The accounting plan is flagged from the service date, not the acquisition date.
    EXPECT_EQ(planState(*m_dm, dtComptable), D(2024, 1, 15));
    EXPECT_EQ(planState(*m_dm, dtFiscale), D(2024, 1, 15));
    // A new asset also needs its purchase entry built.
    EXPECT_TRUE(m_dm->EcrBuildNeeded(etAchat));
}

// ---------------------------------------------------------------- field handlers

TEST_F(ValidationTest, TheLifeFollowsItsYearsMonthsAndTheRulesMinimum)
{
    // Written in the table rather than through the field, so the handler has not yet raised the 24
    // months to the rule's 36.
    Query::run(db(), QStringLiteral("UPDATE IM_Biens SET Id_RègleCalculComptable = 911, DuréeVieComptable = 24 "
                                    "WHERE Id_Bien = 20"));
    // Each step sets one field and gives the expected life, years and months.
    const struct
    {
        const char *what;
        const char *field;
        int value;
        int life, years, months;
    } steps[] = {
        {"2 years 6 months stay at the minimum of 36", "DuréeVieComptableMois", 6, 36, 3, 0},
        {"more years lengthen the life", "DuréeVieComptableAn", 5, 60, 5, 0},
        {"months add to the years", "DuréeVieComptableMois", 4, 64, 5, 4},
        {"a shorter life is kept as typed", "DuréeVieComptable", 24, 24, 3, 0},
        {"a rule with a lower minimum raises the life to it", "Id_RègleCalculComptable", 900, 30, 2, 6},
        {"a rule with a higher minimum too", "Id_RègleCalculComptable", 911, 36, 3, 0},
    };
    // Opened on the asset whose rule and life were just written in the table.
    open(20);
    // 24 months reads as 2 years.
    ASSERT_EQ(f("DuréeVieComptableAn").asInteger(), 2);
    // One edit for all the steps, so each step starts from the values the previous one left.
    m_dm->cldsMain.edit();
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        // For example, the first step sets 6 months: 2 years and 6 months make 30, which is raised
        // to the minimum of 36 and shown as 3 years, 0 months.
        f(s.field).setAsInteger(s.value);
        EXPECT_EQ(f("DuréeVieComptable").asInteger(), s.life);
        EXPECT_EQ(f("DuréeVieComptableAn").asInteger(), s.years);
        EXPECT_EQ(f("DuréeVieComptableMois").asInteger(), s.months);
    }
    // The tax life has its own fields; no rule means no life at all.
    f("Id_RègleCalculFiscale").setAsInteger(911);
    // Rule 911 on the tax plan gives the tax life its 36-month minimum.
    EXPECT_EQ(f("DuréeVieFiscale").asInteger(), 36);
    EXPECT_EQ(f("DuréeVieFiscaleAn").asInteger(), 3);
    f("Id_RègleCalculFiscale").clear();
    // Clearing the tax rule zeroes the tax life.
    EXPECT_EQ(f("DuréeVieFiscale").asInteger(), 0);
    // The accounting life keeps the 36 months from the last step.
    EXPECT_EQ(f("DuréeVieComptable").asInteger(), 36);
}

TEST_F(ValidationTest, TheDisposalTypeClearsAndLocksWhatItDoesNotUse)
{
    // Asset 22 is sold with type 301, so every disposal field starts filled and writable.
    open(22);
    // The owner's option-change count before the edit; only the differences are compared.
    const int notified = m_card.optionChanges;
    m_dm->cldsMain.edit();
    // Type 303 keeps the date but clears and locks the price, the VAT and the account.
    f("Id_TypeCession").setAsInteger(303);
    EXPECT_EQ(f("DateCession").asDateTime(), D(2024, 3, 1));
    EXPECT_FALSE(f("DateCession").isReadOnly());
    for (const char *name : {"MontantCession", "TVAReversée", "CompteCession"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(f(name).isNull());
        EXPECT_TRUE(f(name).isReadOnly());
    }
    // No type: the date is cleared and locked as well.
    f("Id_TypeCession").setAsInteger(0);
    for (const char *name : {"DateCession", "MontantCession", "TVAReversée", "CompteCession"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(f(name).isNull());
        EXPECT_TRUE(f(name).isReadOnly());
    }
    // Sale type: all four fields are unlocked again.
    f("Id_TypeCession").setAsInteger(301);
    for (const char *name : {"DateCession", "MontantCession", "TVAReversée", "CompteCession"})
        EXPECT_FALSE(f(name).isReadOnly()) << name;
    // Three type changes, three notifications.
    EXPECT_EQ(m_card.optionChanges, notified + 3);

    // The next asset does not inherit the locks of the one left.
    f("Id_TypeCession").setAsInteger(0);
    // The reload cancels the edit, which is still on type 0.
    load(22);
    for (const char *name : {"DateCession", "MontantCession", "TVAReversée", "CompteCession"})
        EXPECT_FALSE(f(name).isReadOnly()) << name;
    m_dm->cldsMain.edit();
    // Writing the account must succeed once the asset has been reloaded.
    f("CompteCession").setAsString(U("775000"));
}

TEST_F(ValidationTest, RelatedFieldsFollowOnTheCard)
{
    // Asset 22's analytic date is set apart from its acquisition for the last check.
    Query::run(db(), QStringLiteral("UPDATE IM_Biens SET DateAppAnalyt = ? WHERE Id_Bien = 22"),
               {QVariant::fromValue(D(2023, 6, 1))});
    // The card copies dates and bases into the related fields; the batch owner does not.
    for (bool card : {true, false}) {
        SCOPED_TRACE(card);
        open(20, 0, card);
        m_dm->cldsMain.edit();
        f("DateAcquisition").setAsDateTime(D(2023, 4, 1));
        f("ValeurHT").setAsCurrency(C("1500"));
        // On the card, service and analytic dates follow the acquisition, and both bases follow
        // the value.
        if (card) {
            EXPECT_EQ(f("DateMiseEnService").asDateTime(), D(2023, 4, 1));
            EXPECT_EQ(f("DateAppAnalyt").asDateTime(), D(2023, 4, 1));
            EXPECT_EQ(f("BaseComptable").asCurrency(), C("1500"));
            EXPECT_EQ(f("BaseFiscale").asCurrency(), C("1500"));
        } else {
            // Without a card, the service date keeps the 2023 value it was read with.
            EXPECT_EQ(f("DateMiseEnService").asDateTime(), D(2023, 1, 1));
            EXPECT_TRUE(f("BaseComptable").isNull());
        }
        // The business tax base follows the value while the asset is subject to it.
        f("SoumisTaxeProf").setAsInteger(1);
        EXPECT_EQ(f("BaseTaxeProf").asCurrency(), C("1500"));
        EXPECT_FALSE(f("BaseTaxeProf").isReadOnly());
        f("SoumisTaxeProf").setAsInteger(0);
        // Leaving the tax clears the base and locks it.
        EXPECT_TRUE(f("BaseTaxeProf").isNull());
        EXPECT_TRUE(f("BaseTaxeProf").isReadOnly());
        // Cancelled so that the next open starts from the stored values.
        m_dm->cldsMain.cancel();
    }
    // A date of application the user set apart from the acquisition stays.
    open(22);
    m_dm->cldsMain.edit();
    f("DateAcquisition").setAsDateTime(D(2023, 2, 1));
    // The analytic date stays on 1 June 2023: it differed from the old acquisition date, so it
    // does not follow the new one.
    EXPECT_EQ(f("DateAppAnalyt").asDateTime(), D(2023, 6, 1));
}

// Turning on a generate flag marks that flag's entry types for transfer again, from the first year
// that is not closed.
TEST_F(ValidationTest, AGenerateFlagSendsItsEntriesToTheAccountingAgain)
{
    open(20);
    m_dm->cldsMain.edit();
    f("GénérerProvision").setAsInteger(1);
    f("GénérerDotation").setAsInteger(1);
    // 2021 is closed, so the first open year begins on 1 January 2022.
    const DateTime from = m_dm->FirstNotClosedEx();
    EXPECT_EQ(from, D(2022, 1, 1));
    // The provision flag marks provisions. The dotation flag marks dotation, then PartDot, then
    // EcartDot, and the test compares this exact order.
    const std::vector<std::pair<TEcrType, DateTime>> expected = {{etProvision, from},
                                                                 {etDotation, from},
                                                                 {etPartDot, from},
                                                                 {etEcartDot, from}};
    // Marked on the flag changes themselves, without any post.
    EXPECT_EQ(m_dm->marked, expected);
}

TEST_F(ValidationTest, TheCompositesLabelAndAccountReachItsComponents)
{
    // Loading with parent 30 puts the composite and its component in the same data set.
    open(31, 30);
    // Moves to the composite inside that data set.
    ASSERT_TRUE(m_dm->cldsMain.locate(QStringLiteral("Id_Bien"), 30));
    m_dm->cldsMain.edit();
    f("Intitulé").setAsString(U("Chariot"));
    f("CompteRiza").setAsString(U("2154"));
    // Posting the composite updates its components in the same data set.
    m_dm->cldsMain.post();
    ASSERT_TRUE(m_dm->cldsMain.locate(QStringLiteral("Id_Bien"), 31));
    // The component's description is built from the composite's code and its new label.
    EXPECT_EQ(f("RizaTypeDescript").asString(), U("Composant de [C30] [Chariot]"));
}

// ---------------------------------------------------------------- details

TEST_F(ValidationTest, AProvisionIsCheckedThenFlagsItsPlansAndEntries)
{
    // Each case inserts a provision that one check must refuse; page tsProvis is implied.
    const struct
    {
        const char *what;
        std::optional<DateTime> date;
        const char *amount;
        const char *message;
        const char *field;
        const char *control;
    } cases[] = {
        {"no date", std::nullopt, "100", "Veuillez préciser la date de provision!", "DateProvision", "edProvDate"},
        {"outside the years", D(2019, 6, 30), "100",
         "L'exercice incluant la date de provision n'existe pas - Veuillez composer une autre date ou créer "
         "l'exercice!",
         "DateProvision", "edProvDate"},
        {"no amount", D(2023, 6, 30), "0", "Veuillez préciser le montant de la provision!", "Montant", "edProvMontant"},
    };
    // Asset 22 is sold, so a valid provision also flags the sale entry.
    open(22);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_card.focus.clear();
        // A fresh insert for each case; the provision is cancelled after the check.
        m_dm->cldsProv.insert();
        if (c.date)
            prov("DateProvision").setAsDateTime(*c.date);
        // An amount of 0 is refused as a missing amount.
        prov("Montant").setAsCurrency(C(c.amount));
        const std::optional<Refusal> refusal = refusalOf([this] { m_dm->cldsProv.post(); });
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, U(c.message));
        EXPECT_EQ(refusal->field, U(c.field));
        ASSERT_EQ(m_card.focus.size(), 1u);
        EXPECT_EQ(m_card.focus[0], std::make_pair(U("tsProvis"), U(c.control)));
        // Cancelled, so the next case inserts into an empty set.
        m_dm->cldsProv.cancel();
    }
    // No refused provision was saved.
    EXPECT_TRUE(m_dm->cldsProv.isEmpty());

    m_dm->cldsProv.insert();
    prov("DateProvision").setAsDateTime(D(2023, 6, 30));
    prov("Montant").setAsCurrency(C("100"));
    m_dm->cldsProv.post();
    // Both plans are rebuilt from the provision's date.
    EXPECT_EQ(planState(*m_dm, dtComptable), D(2023, 6, 30));
    EXPECT_EQ(planState(*m_dm, dtFiscale), D(2023, 6, 30));
    EXPECT_EQ(flaggedEcrs(*m_dm), (QStringList{U("Cession"), U("Provision")})); // the asset is sold
    // One build: the new provision's entry, by its id, not marked for deletion.
    ASSERT_EQ(m_dm->built.size(), 1u);
    EXPECT_EQ(m_dm->built[0].et, etProvision);
    EXPECT_EQ(m_dm->built[0].id, prov("Id_Provision").asInteger());
    EXPECT_FALSE(m_dm->built[0].toDelete);

    // An edit that changes only the note flags nothing; cancelling forgets the flag of its type.
    m_dm->cldsProv.edit();
    prov("Note").setAsString(U("vue"));
    m_dm->cldsProv.post();
    m_dm->cldsProv.edit();
    prov("Montant").setAsCurrency(C("50"));
    m_dm->cldsProv.cancel();
    // The edit of the note flagged nothing, and cancelling the amount change forgets the Provision
    // flag.
    EXPECT_FALSE(m_dm->EcrBuildNeeded(etProvision));

    // A posted provision outside the asset's life shows the provisions' page.
    m_card.focus.clear();
    m_dm->cldsProv.edit();
    // 30 June 2024 is after the 1 March 2024 disposal.
    prov("DateProvision").setAsDateTime(D(2024, 6, 30));
    EXPECT_EQ(refusalOf([this] { m_dm->cldsProv.post(); })->message,
              U("Une provision au moins a une date postérieure à la date de cession"));
    ASSERT_FALSE(m_card.focus.empty());
    // back(), because the single-request rule of the field checks is not asserted here.
    EXPECT_EQ(m_card.focus.back().first, U("tsProvis"));
}

TEST_F(ValidationTest, ARevaluationHasItsOwnMessagesAndJournal)
{
    open(20);
    m_dm->cldsMain.edit();
    // Posted before the journal is broken, so this post passes.
    f("GénérerRéévaluation").setAsInteger(1);
    m_dm->cldsMain.post();
    // Journal 99 does not exist among the seeded journals.
    Query::run(db(), QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournReval = 99"));
    m_dm->cldsReval.insert();
    m_dm->cldsReval.fieldByName(U("DateReval")).setAsDateTime(D(2023, 6, 30));
    m_dm->cldsReval.fieldByName(U("Montant")).setAsCurrency(C("250"));
    const std::optional<Refusal> refusal = refusalOf([this] { m_dm->cldsReval.post(); });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message,
              U("Journal de réévaluation non trouvé, ou période non ouverte dans la comptabilité - Veuillez vérifier "
                "l'existence du journal, de l'exercice et de la période dans la comptabilité"));
    // The journal refusal gives focus to the revaluation's date.
    EXPECT_EQ(m_card.focus.back(), std::make_pair(U("tsReval"), U("edReevalDate")));
    // Amount cleared and journal restored: the same post is now refused only for the amount.
    m_dm->cldsReval.fieldByName(U("Montant")).clear();
    Query::run(db(), QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournReval = 901"));
    EXPECT_EQ(refusalOf([this] { m_dm->cldsReval.post(); })->message,
              U("Veuillez préciser le montant de la réévaluation!"));
}

TEST_F(ValidationTest, OnlyTheOwnPartOfAProvisionCanBeDeleted)
{
    // The last argument is the amount induced by the composite; provision 1 is wholly induced.
    addProvision(1, 31, D(2023, 6, 30), "100", "100"); // wholly induced by the composite
    addProvision(2, 31, D(2023, 9, 30), "150", "100"); // with a part of its own
    addProvision(3, 31, D(2023, 12, 31), "80");        // its own
    // The component is loaded with its family.
    open(31, 30);

    ASSERT_TRUE(m_dm->cldsProv.locate(QStringLiteral("Id_Provision"), 1));
    EXPECT_FALSE(m_dm->CanDeleteProv());
    // Deleting a wholly induced provision aborts, and all three rows stay.
    EXPECT_THROW(m_dm->cldsProv.deleteRecord(), Abort);
    EXPECT_EQ(m_dm->cldsProv.recordCount(), 3);
    // DeleteProv leaves the induced 100 as it is.
    m_dm->DeleteProv();
    EXPECT_EQ(prov("Montant").asCurrency(), C("100"));

    ASSERT_TRUE(m_dm->cldsProv.locate(QStringLiteral("Id_Provision"), 2));
    EXPECT_TRUE(m_dm->CanDeleteProv());
    m_dm->DeleteProv();
    // For provision 2, DeleteProv removes the own 50 and leaves the induced 100 in Edit for the
    // test to post.
    EXPECT_EQ(m_dm->cldsProv.state(), DataSetState::Edit);
    EXPECT_EQ(prov("Montant").asCurrency(), C("100"));
    // With only the induced part left, there is nothing more to delete.
    EXPECT_FALSE(m_dm->CanDeleteProv()); // nothing of its own is left
    m_dm->cldsProv.post();

    ASSERT_TRUE(m_dm->cldsProv.locate(QStringLiteral("Id_Provision"), 3));
    EXPECT_TRUE(m_dm->CanDeleteProv());
    load(31, 30); // afresh
    ASSERT_TRUE(m_dm->cldsProv.locate(QStringLiteral("Id_Provision"), 3));
    // Provision 3 has no induced part, so its whole row goes.
    m_dm->DeleteProv();
    EXPECT_EQ(m_dm->cldsProv.recordCount(), 2);
    // Both plans are flagged from the deleted provision's date.
    EXPECT_EQ(planState(*m_dm, dtComptable), D(2023, 12, 31));
    EXPECT_EQ(planState(*m_dm, dtFiscale), D(2023, 12, 31));
    EXPECT_TRUE(m_dm->EcrBuildNeeded(etDotation));
    // A component's change also calls for the components to be updated.
    EXPECT_TRUE(m_dm->UpdateComponentsNeeded());
    ASSERT_FALSE(m_dm->built.empty());
    EXPECT_EQ(m_dm->built.back().et, etProvision);
    EXPECT_EQ(m_dm->built.back().id, 3);
    // The build call asks for provision 3's entries to be deleted.
    EXPECT_TRUE(m_dm->built.back().toDelete);

    // A read-only amount (its entry is posted) cannot go either.
    prov("Montant").setReadOnly(true);
    EXPECT_FALSE(m_dm->CanDeleteProv());
}

TEST_F(ValidationTest, AnnuitiesAreInsertedByThePlansOnlyAndFlagTheirPlan)
{
    // Asset 22's 2023 annuity is the only one.
    addAnnuity(1, 22, 2023, "200");
    open(22);
    ASSERT_EQ(m_dm->cldsAnnuite.recordCount(), 1);
    // Inserting an annuity aborts, and the set stays in Browse with one row.
    EXPECT_THROW(m_dm->cldsAnnuite.insert(), Abort);
    EXPECT_EQ(m_dm->cldsAnnuite.state(), DataSetState::Browse);
    EXPECT_EQ(m_dm->cldsAnnuite.recordCount(), 1);

    m_dm->cldsAnnuite.edit();
    m_dm->cldsAnnuite.fieldByName(U("DotCptAcquisition")).setAsCurrency(C("250"));
    m_dm->cldsAnnuite.post();
    // Changing the accounting dotation flags only the accounting plan, from the start of 2023.
    EXPECT_EQ(planState(*m_dm, dtComptable), D(2023, 1, 1));
    EXPECT_EQ(planState(*m_dm, dtFiscale), std::nullopt);
    // Cession is flagged too, since asset 22 is sold.
    EXPECT_EQ(flaggedEcrs(*m_dm), (QStringList{U("Dotation"), U("Cession")}));

    m_dm->cldsAnnuite.edit();
    m_dm->cldsAnnuite.fieldByName(U("DotCptAcquisition")).setAsCurrency(C("300"));
    m_dm->cldsAnnuite.cancel();
    // Cancelling an edit forgets the Dotation flag again.
    EXPECT_FALSE(m_dm->EcrBuildNeeded(etDotation));

    // Deleting the annuity records a build of its entries for deletion.
    m_dm->cldsAnnuite.deleteRecord();
    ASSERT_FALSE(m_dm->built.empty());
    EXPECT_EQ(m_dm->built.back().et, etDotation);
    EXPECT_EQ(m_dm->built.back().id, 1);
    EXPECT_TRUE(m_dm->built.back().toDelete);
}

// ---------------------------------------------------------------- saved flags

TEST_F(ValidationTest, SavedFlagsComeBackToTheirAsset)
{
    // The composite is loaded with its family, so the component can be located from it.
    open(30, 30);
    m_dm->cldsMain.edit();
    // The VAT change flags the purchase entry and the components update.
    f("MontantTVA").setAsCurrency(C("240"));
    m_dm->cldsMain.post();
    ASSERT_TRUE(m_dm->EcrBuildNeeded(etAchat));
    {
        // Saves the flags while on asset 30.
        TSavedFlags saved(*m_dm);
        EXPECT_TRUE(saved.IsOnOrgRecord());
        // Moving to the component gives it fresh flags.
        ASSERT_TRUE(m_dm->cldsMain.locate(QStringLiteral("Id_Bien"), 31));
        EXPECT_FALSE(saved.IsOnOrgRecord());
        EXPECT_FALSE(m_dm->EcrBuildNeeded(etAchat)); // the component starts afresh
        // Set on the component; it must not reach asset 30.
        m_dm->setEcrBuildNeeded(etCession, true);
        // Restoring off the saved asset does nothing.
        saved.RestoreFlags(); // not on its asset: nothing
        EXPECT_FALSE(m_dm->EcrBuildNeeded(etAchat));
    }
    // Leaving the scope returned to asset 30 and restored its own flags only, without the
    // component's Cession.
    EXPECT_EQ(f("Id_Bien").asInteger(), 30);
    EXPECT_EQ(flaggedEcrs(*m_dm), QStringList{U("Achat")});
    EXPECT_TRUE(m_dm->UpdateComponentsNeeded());

    // Its asset gone from the module: Restore says so, the destructor stays quiet.
    {
        TSavedFlags saved(*m_dm);
        // Asset 20 is loaded in place of the family, so the saved asset is no longer in the data
        // set.
        load(20);
        // Restore throws when the saved asset cannot be found.
        EXPECT_TRUE(
            throwsWithMessage<EVazor_DM>([&] { saved.Restore(); }, U("Immobilisation d'origine non retrouvée")));
    }
    {
        TSavedFlags saved(*m_dm);
        // The destructor meets the same missing asset but throws nothing, and the record stays on
        // 21.
        load(21);
    }
    EXPECT_EQ(f("Id_Bien").asInteger(), 21);
}

// ---------------------------------------------------------------- integrated folder

class IntegratedValidationTest : public IntegratedAssetModuleTest
{
protected:
    // Adds an asset acquired and put into service on 10 February 2024 to the integrated folder,
    // and points acquisitions at journal 12.
    void SetUp() override
    {
        IntegratedAssetModuleTest::SetUp();
        addAsset({.id = 20, .code = U("B20"), .acquisition = D(2024, 2, 10), .service = D(2024, 2, 10)});
        // The acquisitions go to the journal whose January is closed in the accounting.
        Query::run(db(), QStringLiteral("UPDATE IM_ParamsJournaux SET Id_JournAcquisition = 12"));
    }
};

// A generated purchase must fall in a journal period the accounting has open; a purchase that is
// not generated is not checked.
TEST_F(IntegratedValidationTest, AGeneratedAcquisitionNeedsAnOpenJournalPeriod)
{
    const struct
    {
        bool generated;
        DateTime date;
        const char *message;
    } cases[] = {
        {true, D(2024, 1, 15),
         "Journal ou exercice d'acquisition clos dans la comptabilité - Veuillez composer une autre date ou "
         "invalider la comptabilisation automatique!"},
        {true, D(2023, 6, 1),
         "Journal ou exercice d'acquisition clos dans la comptabilité - Veuillez composer une autre date ou "
         "invalider la comptabilisation automatique!"},
        {true, D(2024, 3, 15),
         "Journal d'acquisition non trouvé, ou période non ouverte dans la comptabilité - Veuillez vérifier "
         "l'existence du journal, de l'exercice et de la période dans la comptabilité"},
        {true, D(2024, 2, 15), nullptr},
        {false, D(2024, 1, 15), nullptr},
    };
    // A local card and a real TVazor_DM, so entry building runs for real.
    FocusOwner card(AssetOwnerKind::Card);
    TVazor_DM dm(global(), &card);
    dm.OpenDataSets(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.date.serial()) + (c.generated ? " generated" : ""));
        // Reloaded for each case; the refused cases are cancelled below.
        ASSERT_TRUE(dm.LoadCldsMain(20, 0));
        // The beforeEdit hook is installed once and stays for later loads.
        if (!dm.cldsMain.beforeEdit)
            dm.cldsMain.beforeEdit = [&dm](DataSet &d) { dm.MainSnapshot()->StoreValues(d); };
        dm.cldsMain.edit();
        dm.cldsMain.fieldByName(U("GénérerAchat")).setAsInteger(c.generated ? 1 : 0);
        dm.cldsMain.fieldByName(U("DateAcquisition")).setAsDateTime(c.date);
        const std::optional<Refusal> refusal = refusalOf([&dm] { dm.cldsMain.post(); });
        if (c.message) {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->message, U(c.message));
            EXPECT_EQ(card.focus.back(), std::make_pair(U("tsDescription"), U("edDateAcqu")));
            // Cancelled so the next load meets no pending edit.
            dm.cldsMain.cancel();
        } else {
            EXPECT_FALSE(refusal) << refusal->message.toStdString();
        }
    }
}

/// An analytic module with nothing distributed yet.
class QuietAnalytics : public AssetAnalytics
{
public:
    // Each override does nothing or returns empty, so the analytics give no refusal of their own.
    void SetAnaVazorDataSet(DataSet *) override {}
    void SetCurrentAnaType(int) override {}
    void LoadFromCurrentRiza() override {}
    // Reports no changes, so only the asset's own fields decide the post.
    bool DataModified() const override { return false; }
    std::optional<QString> TemplateLabel(int) const override { return std::nullopt; }
    std::optional<Section> FindSection(int) const override { return std::nullopt; }
};

// A card that also supplies the analytic module, which switches on the module's analytic checks.
class AnalyticCard : public FocusOwner
{
public:
    AnalyticCard() : FocusOwner(AssetOwnerKind::Card) {}
    // A new QuietAnalytics for each module that asks.
    std::unique_ptr<AssetAnalytics> createAnaModule(TVazor_DM &) override { return std::make_unique<QuietAnalytics>(); }
};

TEST_F(IntegratedValidationTest, TheAnalyticDateIsRequiredAndItsChangeSendsTheEntriesAgain)
{
    AnalyticCard card;
    NotingModule dm(global(), &card);
    dm.OpenDataSets(true);
    // The analytic module exists only because the card created one.
    ASSERT_TRUE(dm.AnaModule());
    ASSERT_TRUE(dm.LoadCldsMain(20, 0));
    if (!dm.cldsMain.beforeEdit)
        dm.cldsMain.beforeEdit = [&dm](DataSet &d) { dm.MainSnapshot()->StoreValues(d); };
    dm.cldsMain.edit();
    // Changing the label alone reaches the analytic date check, because asset 20 has no analytic
    // date.
    dm.cldsMain.fieldByName(U("Intitulé")).setAsString(U("Scie"));
    const std::optional<Refusal> refusal = refusalOf([&dm] { dm.cldsMain.post(); });
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, U("Veuillez renseigner la date de mise en application de l'analytique"));
    EXPECT_EQ(refusal->field, U("DateAppAnalyt"));
    // The focus goes to the date on the analytics page.
    EXPECT_EQ(card.focus.back(), std::make_pair(U("tsAnalytique"), U("edDateAppAnalyt")));
    // A refused post marks nothing.
    EXPECT_TRUE(dm.marked.empty());

    dm.cldsMain.fieldByName(U("DateAppAnalyt")).setAsDateTime(D(2024, 3, 1));
    // With the date set, the post passes and stamps DateModifAnalyt.
    dm.cldsMain.post();
    EXPECT_FALSE(dm.cldsMain.fieldByName(U("DateModifAnalyt")).isNull());
    // One mark per entry type.
    ASSERT_EQ(dm.marked.size(), size_t(EcrTypeCount));
    for (int et = 0; et < EcrTypeCount; ++et)
        EXPECT_EQ(dm.marked[size_t(et)], std::make_pair(TEcrType(et), D(2024, 3, 1)));
}

} // namespace
} // namespace rz::test
