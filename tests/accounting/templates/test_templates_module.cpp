// The asset templates' module: the grouping labels filed through the folder's
// one routine (bound values, windows told once committed), the account check,
// the distribution applied whole, the analytic labels and warning of an
// integrated folder, and a saved template as the asset module applies it.
#include "accounting/analytics/AnaModelesDM.h"
#include "accounting/templates/TemplatesDM.h"
#include "assets/module/VazorDM.h"
#include "framework/data/ZEPHDbxData.h"
#include "platform/data/DataSet.h"
#include "tests/accounting/RecordsTestSupport.h"
#include "tests/support/ThrowsWithMessage.h"

namespace rz::test {
namespace {

// Exercises TTemplates_DM without a window, on a folder seeded with grouping 901 "Atelier" of type
// 1 and template T1 filed under it. The fixture builds the module lazily on the globals'
// connection, owned by a QObject, and drops it before the base TearDown. stored and groupingId
// read back through the other connection what a save committed. Tests post edits, call
// ApplyUpdates, and check rows, the broadcasts heard after commit, the accounts refused and
// section warnings shown in an integrated folder, and how TVazor_DM applies a saved template.
// Apostrophe, a label with a quote, must reach IM_Regroupements intact.
const QString Apostrophe = QStringLiteral("Bâtiment d'exploitation");

/// An independent folder holding grouping 1's row "Atelier" (901) and the
/// template T1 filed under it.
class Templates : public RecordsTest
{
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        if (HasFatalFailure())
            return;
        insertGrouping(other(), 901, 1, QStringLiteral("Atelier"));
        run("INSERT INTO IM_Profils (Id_Profil, Code, Intitulé, Id_Regroupement_1, AppId_Regroupement_1) "
            "VALUES (901, 'T1', 'Matériel de bureau', 901, 1)");
    }
    void TearDown() override
    {
        m_module.reset(); // its statements belong to the globals' connection
        RecordsTest::TearDown();
    }

    void run(const char *sql, const QVariantList &values = {}) { Query::run(other(), QString::fromUtf8(sql), values); }

    // Built on first use, so rows a test writes beforehand are already there when the module is
    // created; m_owner is its Qt parent.
    TTemplates_DM &module()
    {
        if (!m_module)
            m_module = std::make_unique<TTemplates_DM>(globals(), &m_owner);
        return *m_module;
    }
    DataSet &ds() { return module().cldsMain(); }
    Field &field(const char *name) { return ds().fieldByName(QString::fromUtf8(name)); }
    // An ASSERT in a void helper ends only the helper; the calling test carries on after a failed
    // locate.
    void go(const char *code) { ASSERT_TRUE(ds().locate(QStringLiteral("Code"), QString::fromUtf8(code))) << code; }
    QVariant stored(const char *column, int id = 901)
    {
        // The column name is spliced in with arg, so it must be a column name written in the test;
        // the id is bound. The default 901 is T1.
        return Query::scalar(other(), QStringLiteral("SELECT %1 FROM IM_Profils WHERE Id_Profil = ?").arg(U(column)),
                             {id});
    }
    // Returns an invalid QVariant when no row of that type holds the label; tests read that as no
    // row created.
    QVariant groupingId(int idType, const QString &label)
    {
        return Query::scalar(other(),
                             QStringLiteral("SELECT Id_Regroupement FROM IM_Regroupements WHERE Id_Type = ? AND "
                                            "Libellé = ?"),
                             {idType, label});
    }
    static QString U(const char *text) { return QString::fromUtf8(text); }

private:
    QObject m_owner;
    std::unique_ptr<TTemplates_DM> m_module;
};

class IntegratedTemplates : public Templates
{
protected:
    bool integrated() const override { return true; }
};

TEST_F(Templates, ATypedGroupingLabelFilesTheTemplateUnderItsRowCreatedWhenNew)
{
    LookupListener windows(globals());
    // The listener records each lookup broadcast as a code and a flag; from here on the globals
    // send them only after a commit.
    broadcastAfterCommit(globals());
    const struct
    {
        const char *name;
        int grouping;
        QString label;
        bool created;
    } cases[] = {
        {"an existing label", 1, QStringLiteral("Atelier"), false},
        {"blanks around an existing label", 1, QStringLiteral("  Atelier "), false},
        {"a new label with an apostrophe", 1, Apostrophe, true},
        {"the same text under another grouping", 2, QStringLiteral("Atelier"), true},
        {"an empty label", 1, QString(), false},
    };
    using Heard = QList<std::pair<int, bool>>;
    // Blanks are trimmed before matching, so "  Atelier " files under 901. The same text under
    // grouping 2 needs a new row of type 2. An empty label clears the reference and creates
    // nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        windows.heard.clear();
        go("T1");
        ds().edit();
        ds().fieldByName(QStringLiteral("LibRegr_%1").arg(c.grouping)).setAsString(c.label);
        ds().post();
        ASSERT_TRUE(module().ApplyUpdates()) << boxes.texts().join(u'\n').toStdString();

        const QVariant filed = stored(QStringLiteral("Id_Regroupement_%1").arg(c.grouping).toUtf8().constData());
        const QString label = c.label.trimmed();
        if (label.isEmpty()) {
            EXPECT_TRUE(filed.isNull()) << "cleared";
        } else {
            const QVariant row = groupingId(c.grouping, label);
            ASSERT_TRUE(row.isValid()) << "a row of that grouping holds the label as typed";
            EXPECT_EQ(filed.toInt(), row.toInt());
            // The stored id is 901 exactly when no row was created, since 901 is the only row
            // seeded.
            EXPECT_EQ(row.toInt() == 901, !c.created);
        }
        // Every save announces LookupCode. A created grouping row adds an announcement with code
        // 16 ahead of it, and nothing else is expected.
        const Heard expected = c.created ? Heard{{16, false}, {TTemplates_DM::LookupCode, false}}
                                         : Heard{{TTemplates_DM::LookupCode, false}};
        EXPECT_EQ(windows.heard, expected) << "a new grouping is announced once the save committed";
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A template that the server refuses after its new label was filed: the
// grouping row goes with the rollback and no window hears of it.
TEST_F(Templates, AFailedSaveLeavesNoGroupingAndTellsNoWindow)
{
    LookupListener windows(globals());
    broadcastAfterCommit(globals());
    // append starts with the default code T2. The conflicting row from the other connection lands
    // between post and ApplyUpdates, so the server refuses T2 only after the new label was filed
    // in the same save.
    module().SetDefaultCode(QStringLiteral("T2"));
    ds().append();
    field("Intitulé").setAsString(QStringLiteral("Agencements"));
    field("LibRegr_1").setAsString(Apostrophe);
    ds().post();
    // Another user meanwhile takes the code.
    run("INSERT INTO IM_Profils (Id_Profil, Code, Intitulé) VALUES (50, 'T2', 'Autre')");

    // A failed save leaves no transaction open. The single pending change and the typed label
    // stay, and DbxErrors holds one error naming the label and the code.
    EXPECT_FALSE(module().ApplyUpdates());
    EXPECT_FALSE(globals().InTrans());
    EXPECT_FALSE(groupingId(1, Apostrophe).isValid());
    EXPECT_TRUE(windows.heard.isEmpty());
    EXPECT_EQ(ds().changeCount(), 1) << "the template stays to be corrected";
    EXPECT_EQ(field("LibRegr_1").asString(), Apostrophe);
    ASSERT_EQ(module().DbxErrors().Count(), 1);
    EXPECT_EQ(module().DbxErrors().getError(0)->ShortDescript(),
              QStringLiteral("Impossible d'insérer le profil Agencements (T2)."));
}

TEST_F(Templates, ANewTemplateStartsWithItsCodeAndEveryFlagOffAndAppliesItsDistributionWhole)
{
    module().SetDefaultCode(QStringLiteral("NEUF"));
    ds().append();
    EXPECT_EQ(field("Code").asString(), QStringLiteral("NEUF"));
    EXPECT_GT(field("Id_Profil").asInteger(), 0); // from the identifier procedure
    // The code and id are filled in, yet isModified stays false, so a new template left untouched
    // is dropped rather than saved.
    EXPECT_FALSE(ds().isModified()) << "left untouched, it is not kept";
    for (int i = 0; i < ds().fieldCount(); ++i) {
        const Field &f = ds().field(i);
        const QString name = f.fieldName();
        const bool isSwitch = name.startsWith(U("Génér")) || name == U("Dérogatoire") || name == U("SoumisTaxeProf") ||
                              name == U("DotationComp");
        // Every App flag except the AppLibRegr ones, and every switch field, starts at 0; fields
        // matching neither test are not checked.
        if ((name.startsWith(U("App")) && !name.startsWith(U("AppLibRegr"))) || isSwitch) {
            EXPECT_EQ(f.value(), QVariant(0)) << name.toStdString();
        }
    }

    field("Intitulé").setAsString(QStringLiteral("Outillage"));
    const struct
    {
        int applyType;
        int applyModel; // as typed, before the post
    } cases[] = {{1, 0}, {0, 1}};
    for (const auto &c : cases) {
        // The first pass is still in Insert from append; the second reopens the row saved by the
        // first.
        if (ds().state() == DataSetState::Browse)
            ds().edit();
        field("AppId_TypeAnalytique").setAsInteger(c.applyType);
        field("AppId_AnaModele").setAsInteger(c.applyModel);
        field("AppId_AnaSection").setAsInteger(c.applyModel);
        ds().post();
        ASSERT_TRUE(module().ApplyUpdates());
        // The id is read after the save, so the second pass checks the same row the first
        // inserted.
        const int id = int(field("Id_Profil").asInteger());
        EXPECT_EQ(stored("AppId_AnaModele", id).toInt(), c.applyType);
        EXPECT_EQ(stored("AppId_AnaSection", id).toInt(), c.applyType);
    }
}

TEST_F(Templates, AnIndependentFolderTakesAnyAccount)
{
    // No integration means no account lookup: 6871 is stored as typed.
    go("T1");
    ds().edit();
    field("CompteDotation").setAsString(QStringLiteral("6871"));
    ds().post();
    EXPECT_TRUE(module().ApplyUpdates());
    EXPECT_EQ(stored("CompteDotation").toString(), QStringLiteral("6871"));
}

TEST_F(IntegratedTemplates, AccountsTheAccountingLacksRefuseThePost)
{
    // The missing accounts are listed comma-separated in one message, each once: 6811 typed twice
    // appears once, and " 6871 " is trimmed. An empty account is not reported. The third case uses
    // only existing accounts, so it saves.
    const struct
    {
        const char *riza, *amortissement, *dotation, *achat;
        QString refusal;
    } cases[] = {
        {"2154", "6811", "6871", "6811", QStringLiteral("Les comptes 6811,6871 n'existent pas")},
        {"2154", "", "6871", " 6871 ", QStringLiteral("Le compte 6871 n'existe pas")},
        {"2154", "28154", "68112", "", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        go("T1");
        ds().edit();
        field("CompteRiza").setAsString(U(c.riza));
        field("CompteAmortissement").setAsString(U(c.amortissement));
        field("CompteDotation").setAsString(U(c.dotation));
        field("CompteAchat").setAsString(U(c.achat));
        if (c.refusal.isEmpty()) {
            ds().post();
            EXPECT_TRUE(module().ApplyUpdates());
            EXPECT_EQ(stored("CompteDotation").toString(), QStringLiteral("68112"));
            continue;
        }
        // post throws ETemplates_DM with the listed accounts. The dataset stays in Edit and
        // nothing is written, so T1's CompteRiza, never saved, still reads null.
        EXPECT_TRUE(throwsWithMessage<ETemplates_DM>([&] { ds().post(); }, c.refusal));
        EXPECT_EQ(ds().state(), DataSetState::Edit) << "kept to be corrected";
        EXPECT_TRUE(stored("CompteRiza").isNull()) << "nothing written";
        ds().cancel();
    }
}

TEST_F(IntegratedTemplates, TheSectionShowsTheLastWarningThatApplies)
{
    // The stand-in accounting's active plan ACT holds FAB (a section) and
    // TOTAL (a totalling one); the inactive plan ZONE is written here.
    run("INSERT INTO ANAPLANS (ANPID, ANPCODE, ANPINTITULE, ANPISACTIF) VALUES (2, 'ZONE', 'Zones géographiques', 0)");
    const struct
    {
        int id;
        int plan;
        const char *type;
        int active;
    } sections[] = {{5, 1, "S", 0}, {6, 2, "T", 0}, {7, 2, "S", 1}};
    // Section 5 is inactive in plan 1, 6 is an inactive totalling section in ZONE, and 7 is active
    // in ZONE.
    for (const auto &s : sections)
        run("INSERT INTO ANASECTIONS (ANSID, ANPID, ANSCODE, ANSINTITULE, ANSTYPE, ANSISACTIVE) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {s.id, s.plan, QStringLiteral("S%1").arg(s.id), QStringLiteral("Section %1").arg(s.id), U(s.type),
             s.active});
    const QString inactivePlan = QStringLiteral("Le plan (ZONE Zones géographiques) associé à la section est inactif!");
    const struct
    {
        const char *name;
        int section;
        QString label;
        QString warning;
    } cases[] = {
        {"an active section", 1, QStringLiteral("Fabrication"), QString()},
        {"a totalling section", 3, QStringLiteral("Total activités"),
         QStringLiteral("La section choisie est une section de totalisation!\n")},
        {"an inactive section", 5, QStringLiteral("Section 5"), QStringLiteral("La section choisie est inactive!\n")},
        {"inactive, totalling, in an inactive plan", 6, QStringLiteral("Section 6"), inactivePlan},
        {"in an inactive plan", 7, QStringLiteral("Section 7"), inactivePlan},
        {"a section the accounting lacks", 99, QString(), QString()},
    };
    go("T1");
    // Warnings do not add up. Section 6 is inactive and totalling, yet it shows only the
    // inactive-plan message, the last check that applies. The first two messages end with a
    // newline, the plan's does not. Unknown section 99 clears both label and warning.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ds().edit();
        field("Id_AnaSection").setAsInteger(c.section);
        EXPECT_EQ(field("LibAnaSection").asString(), c.label);
        EXPECT_EQ(field("WarningAnaSection").asString(), c.warning);
        ds().cancel();
    }
    ds().edit();
    // Model labels resolve the same way: model 1 gives its label, and unknown model 99 an empty
    // one.
    field("Id_AnaModele").setAsInteger(1);
    EXPECT_EQ(field("LibAnaModele").asString(), QStringLiteral("Répartition de l'atelier"));
    field("Id_AnaModele").setAsInteger(99);
    EXPECT_EQ(field("LibAnaModele").asString(), QString());
    ds().cancel();
}

/// A window of the module: notes what UM_RECORD_CHANGED tells it.
class RecordChangedRecorder : public QWidget
{
public:
    QList<int> heard;

protected:
    bool event(QEvent *e) override
    {
        // Every WindowMessage is consumed, recorded or not, so none reaches QWidget::event; other
        // events are handled as usual.
        if (WindowMessage *m = WindowMessage::from(e)) {
            if (m->msg() == UM_RECORD_CHANGED)
                heard.append(int(m->wParam()));
            return true;
        }
        return QWidget::event(e);
    }
};

TEST_F(IntegratedTemplates, TheWindowHearsOfEachTemplateShownAndWhetherItsModelExists)
{
    // T1 gets model 1 and T2 model 99, which does not exist.
    run("UPDATE IM_Profils SET Id_AnaModele = 1 WHERE Id_Profil = 901");
    run("INSERT INTO IM_Profils (Id_Profil, Code, Intitulé, Id_AnaModele) VALUES (902, 'T2', 'Sans modèle', 99)");
    RecordChangedRecorder window;
    // The module sends its messages to this window; heard is cleared next, so only what follows
    // construction counts.
    auto *dm = new TTemplates_DM(globals(), &window); // a Qt child of the window
    window.heard.clear();
    // SynchroFrmCode(true) puts the analytic module on T1's model 1 and reports 1; moving to T2
    // then reports 0.
    EXPECT_TRUE(dm->SynchroFrmCode(true));
    EXPECT_EQ(dm->AnaModule()->cldsMain().fieldByName(QStringLiteral("ANMID")).asInteger(), 1);
    dm->cldsMain().next();
    EXPECT_EQ(window.heard, (QList<int>{1, 0})) << "the model is found, then not";
}

// A template saved on the card is what the asset module applies: the
// values whose flags are set, the grouping filed under its new row.
TEST_F(Templates, TheAssetModuleAppliesASavedTemplate)
{
    go("T1");
    ds().edit();
    // The save files the apostrophe label under a new grouping row, and sets Id_Nature with its
    // flag on and CompteRiza with its flag off.
    field("LibRegr_1").setAsString(Apostrophe);
    field("Id_Nature").setAsInteger(101);
    field("AppId_Nature").setAsInteger(1);
    field("CompteRiza").setAsString(QStringLiteral("2183"));
    field("AppCompteRiza").setAsInteger(0);
    ds().post();
    ASSERT_TRUE(module().ApplyUpdates());
    const int grouping = groupingId(1, Apostrophe).toInt();
    ASSERT_GT(grouping, 0);

    // An open year and asset 20 give TVazor_DM a record to load.
    run("INSERT INTO IM_Exercices (Id_Exercice, Début, Fin, Clos) VALUES (1, ?, ?, 0)",
        {QVariant::fromValue(DateTime::encodeDate(2024, 1, 1)),
         QVariant::fromValue(DateTime::encodeDate(2024, 12, 31))});
    run("INSERT INTO IM_Biens (Id_Bien, Code, Intitulé) VALUES (20, 'B20', 'Bien B20')");
    TVazor_DM asset(globals());
    asset.OpenDataSets(true);
    ASSERT_TRUE(asset.LoadCldsMain(20, 0));
    // ApplyTemplate applies the current row of cldsModeles, so T1 must be located first.
    ASSERT_TRUE(asset.cldsModeles.locate(QStringLiteral("Code"), QStringLiteral("T1")));
    asset.ApplyTemplate();
    const DataSet &a = asset.cldsMain;
    EXPECT_EQ(a.fieldByName(QStringLiteral("Id_Regroupement_1")).asInteger(), grouping);
    EXPECT_EQ(a.fieldByName(QStringLiteral("LibRegr_1")).asString(), Apostrophe);
    EXPECT_EQ(a.fieldByName(QStringLiteral("Id_Nature")).asInteger(), 101);
    EXPECT_TRUE(a.fieldByName(QStringLiteral("CompteRiza")).isNull()) << "its flag is off";
    // Cancel drops the applied values instead of saving asset 20.
    asset.cldsMain.cancel();
}

} // namespace
} // namespace rz::test
