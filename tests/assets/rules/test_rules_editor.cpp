// The calculation-rules editor on a folder: which commands a rule offers,
// the default formulas restored and saved, the formulas built and checked
// on the sample asset, and a close refused while a formula is wrong.
#include "assets/rules/ReglesCalcFrm.h"
#include "framework/expressions/ZEPHEval.h"
#include "framework/exprforms/BuilderDialogs.h"
#include "framework/exprforms/ZEPHExprForm.h"
#include "platform/core/MessageBox.h"
#include "platform/databind/DBControls.h"
#include "tests/assets/module/AssetModuleTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>

namespace rz::test {
namespace {

using Variant = DefaultFormulaVariant;

/// Rule 3 ("Linéaire fiscal", delivered read-only) is the tax rule of asset
/// 1, rule 40 a linear rule of the folder's own. The program's folder is a
/// copy of the Scripts tree, so that default formulas may be saved.
class RulesEditorTest : public AssetModuleTest
{
protected:
    // Builds two years from 2023, asset 1 with code "P01", its plans and rule 40. The program
    // folder is then set to the parent of the copy's root, so the editor's formula folder lies
    // inside the writable copy.
    void SetUp() override
    {
        AssetModuleTest::SetUp();
        // If the base SetUp failed on an assertion, the database is only half built, and the steps
        // below would act on it.
        if (HasFatalFailure())
            return;
        addYears(2023, 2);
        addAsset({.id = 1, .code = U("P01")});
        setPlans(1, "1000", 1, 60, 3, 60);
        addRule(40, "Règle maison");
        QDir programDir(m_scripts.path(QStringLiteral(".")));
        programDir.cdUp();
        global().SetProgramDir(programDir.absolutePath());
        // Every test starts as a user who is not an administrator. A test that needs rights calls
        // logIn(true) before open.
        logIn(false);
    }

    // Deleting the window does nothing when a test has already handed it over and set it to null.
    // The window is deleted before the base fixture tears down.
    void TearDown() override
    {
        delete m_window;
        AssetModuleTest::TearDown();
    }

    // The user is always "dupont". Administrator rights come only from the user name appearing in
    // the administrator list, which otherwise holds just "sa".
    void logIn(bool administrator)
    {
        Connection &c = global().SQLConnection();
        c.setUserName(QStringLiteral("dupont"));
        c.setAdministratorNames(administrator ? QStringList{QStringLiteral("dupont")}
                                              : QStringList{QStringLiteral("sa")});
    }

    // The window is created once and then reused. A test that needs a new login deletes it and
    // sets the pointer to null first, as the locking test does.
    TReglesCalc_Frm &open()
    {
        if (!m_window)
            m_window = new TReglesCalc_Frm(global());
        return *m_window;
    }

    // The editor must be open, since this reads through m_window.
    DataSet &rules() { return m_window->Vazor_DM().cldsRgCalc; }

    /// Stands on \a rule and shows the page of \a kind on "Formules".
    void showFormula(int rule, RuleFormula kind)
    {
        // pcMain index 1 is the "Formules" page. pcFormules is indexed by the kind's integer
        // value, so the tab order must follow the enumeration. ActionsUpdate is then called so the
        // action states read next match this rule and this tab.
        ASSERT_TRUE(rules().locate(U("Id_RègleCalcul"), rule)) << rule;
        m_window->findChild<QTabWidget *>(QStringLiteral("pcMain"))->setCurrentIndex(1);
        m_window->findChild<QTabWidget *>(QStringLiteral("pcFormules"))->setCurrentIndex(int(kind));
        m_window->ActionsUpdate();
    }

    // If the action is missing, a failure naming it is recorded.
    QAction *action(const char *name) const
    {
        auto *found = m_window->findChild<QAction *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The path points into the copy, so a file the editor saves is what read sees here.
    QString formulaFile(const char *name) const { return m_scripts.path(QStringLiteral("6.2/Formules/")) + U(name); }
    QString formulaFolder() { return global().FormulaFolder(); }

    /// Selects \a length characters from \a start in \a memo.
    static void select(QPlainTextEdit *memo, int start, int length)
    {
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
    }

    // edit() is called only from Browse, so repeated calls add to the same unposted change.
    void setFormula(const char *field, const QString &text)
    {
        if (rules().state() == DataSetState::Browse)
            rules().edit();
        rules().fieldByName(U(field)).setAsString(text);
    }

    /// The rows of a table, in key order, as text.
    QStringList rowsOf(const QString &table, const QString &key)
    {
        QStringList rows;
        Query query(db());
        query.prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ") + key);
        query.exec();
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.columnCount(); ++i)
                values << query.columnName(i) + u'=' + query.text(i);
            rows << values.join(u'|');
        }
        return rows;
    }

    ScriptsCopy m_scripts;
    TReglesCalc_Frm *m_window = nullptr; // deleted at the end of the test
};

// Rule 41 is inserted straight into the table with type 503, and refresh makes the dataset see it.
// The accounting and tax commands share one expected state; the increased-tax commands have their
// own.
TEST_F(RulesEditorTest, TheFormulaCommandsFollowTheTabAndTheRuleType)
{
    // Logging in as administrator keeps the delivered-rule lock from disabling the commands being
    // checked.
    logIn(true);
    open();
    Query::run(db(), QStringLiteral("INSERT INTO IM_RèglesCalcul (Id_RègleCalcul, Libellé, Id_Type, Id_DateRef) "
                                    "VALUES (41, 'Nouvelle', 503, 601)"));
    rules().refresh();
    const struct
    {
        int rule;
        bool restore, restoreMajore, save, saveMajore;
    } cases[] = {
        {40, true, true, true, true},     // linear: every default
        {2, true, false, true, false},    // declining: no increased-tax default of its own
        {41, false, false, false, false}, // new rule: no default at all
    };
    const char *restores[] = {"aRestoreDefaultComptable", "aRestoreDefaultFiscal"};
    const char *saves[] = {"aSaveDefaultComptable", "aSaveDefaultFiscal"};
    for (const auto &c : cases) {
        showFormula(c.rule, RuleFormula::DotVO);
        for (const char *name : restores)
            EXPECT_EQ(action(name)->isEnabled(), c.restore) << c.rule << name;
        for (const char *name : saves)
            EXPECT_EQ(action(name)->isEnabled(), c.save) << c.rule << name;
        EXPECT_EQ(action("aRestoreDefaultFiscalMajore")->isEnabled(), c.restoreMajore) << c.rule;
        EXPECT_EQ(action("aSaveDefaultFiscalMajore")->isEnabled(), c.saveMajore) << c.rule;
        EXPECT_TRUE(action("aEditExpr")->isEnabled()) << c.rule;
        EXPECT_TRUE(action("aVerifExpr")->isEnabled()) << c.rule;
    }
    // Away from "Formules" no formula command is offered.
    m_window->findChild<QTabWidget *>(QStringLiteral("pcMain"))->setCurrentIndex(0);
    m_window->ActionsUpdate();
    for (const char *name : {"aEditExpr", "aVerifExpr", "aRestoreDefaultComptable", "aSaveDefaultFiscal"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
}

// The window is rebuilt for each login. Rule 3 is delivered, so only the administrator may edit or
// restore it, while checking stays open to both. RestoreDefaultExecute is called directly to go
// around the disabled action. A locked rule keeps its text and stays in Browse; the administrator
// gets the accounting linear VO file and Edit. cancel lets the next pass start in Browse.
TEST_F(RulesEditorTest, ADeliveredRuleIsLockedForANonAdministrator)
{
    for (bool administrator : {false, true}) {
        logIn(administrator);
        delete m_window;
        m_window = nullptr;
        open();
        showFormula(3, RuleFormula::VO);
        EXPECT_EQ(m_window->FormulaMemo(RuleFormula::VO)->isReadOnly(), !administrator) << administrator;
        EXPECT_EQ(action("aEditExpr")->isEnabled(), administrator) << administrator;
        EXPECT_EQ(action("aRestoreDefaultFiscal")->isEnabled(), administrator) << administrator;
        EXPECT_TRUE(action("aVerifExpr")->isEnabled());
        // Even called directly, restoring leaves a locked rule alone.
        const QString before = rules().fieldByName(U("FormuleVO")).asString();
        m_window->RestoreDefaultExecute(Variant::Comptable);
        const QString expected =
            administrator ? DefaultFormulaFiles::read(formulaFile("formuleVoLineaireComptable.eva")) : before;
        EXPECT_EQ(rules().fieldByName(U("FormuleVO")).asString(), expected) << administrator;
        EXPECT_EQ(rules().state(), administrator ? DataSetState::Edit : DataSetState::Browse);
        rules().cancel();
    }
}

// Each page writes to its own field: DotVO to FormuleDOTAcqu, VO to FormuleVO and DotProv to
// FormuleDOTProv. Restoring must enter Edit, copy the file's text into the field and show it in
// the page's memo. No message box may appear. The Browse assertion relies on the cancel at the end
// of the previous pass.
TEST_F(RulesEditorTest, RestoringPutsTheRuleInEditWithTheFilesText)
{
    open();
    ScriptedMessageBoxes boxes;
    const struct
    {
        RuleFormula kind;
        Variant variant;
        const char *field;
        const char *file;
    } cases[] = {
        {RuleFormula::DotVO, Variant::Fiscal, "FormuleDOTAcqu", "formuleDotVOLineaireFiscal.eva"},
        {RuleFormula::VO, Variant::FiscalMajore, "FormuleVO", "formuleVoLineaireFiscalMajore.eva"},
        {RuleFormula::DotProv, Variant::Comptable, "FormuleDOTProv", "formuleDotPROVLineaireComptable.eva"},
    };
    for (const auto &c : cases) {
        showFormula(40, c.kind);
        ASSERT_EQ(rules().state(), DataSetState::Browse);
        action(c.variant == Variant::Fiscal         ? "aRestoreDefaultFiscal"
               : c.variant == Variant::FiscalMajore ? "aRestoreDefaultFiscalMajore"
                                                    : "aRestoreDefaultComptable")
            ->trigger();
        EXPECT_EQ(rules().state(), DataSetState::Edit) << c.file;
        EXPECT_EQ(rules().fieldByName(U(c.field)).asString(), DefaultFormulaFiles::read(formulaFile(c.file))) << c.file;
        EXPECT_EQ(m_window->FormulaMemo(c.kind)->toPlainText(), rules().fieldByName(U(c.field)).asString());
        rules().cancel();
    }
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// The message names the full path under the formula folder. The field keeps its text and the rule
// stays in Browse, so a failed read leaves no pending edit.
TEST_F(RulesEditorTest, AMissingDefaultFileIsNamedAndTheFormulaStaysAsItWas)
{
    open();
    ScriptedMessageBoxes boxes;
    m_scripts.remove(QStringLiteral("6.2/Formules/formuleDotVOLineaireComptable.eva"));
    showFormula(40, RuleFormula::DotVO);
    const QString before = rules().fieldByName(U("FormuleDOTAcqu")).asString();
    action("aRestoreDefaultComptable")->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Impossible d'ouvrir le fichier '%1'")
                                             .arg(formulaFolder() + U("/formuleDotVOLineaireComptable.eva"))});
    EXPECT_EQ(rules().fieldByName(U("FormuleDOTAcqu")).asString(), before);
    EXPECT_EQ(rules().state(), DataSetState::Browse);
}

// The record is left in Edit and not posted. The file gets the field's current text, not the
// stored one. Rule 40 is linear, so DotVR with Fiscal gives "formuleDotVRLineaireFiscal.eva".
TEST_F(RulesEditorTest, SavingWritesTheFieldsTextAsTheDefault)
{
    open();
    ScriptedMessageBoxes boxes;
    showFormula(40, RuleFormula::DotVR);
    setFormula("FormuleDOTValRés", QStringLiteral("VR * TL / 100 // révisée"));
    action("aSaveDefaultFiscal")->trigger();
    EXPECT_EQ(DefaultFormulaFiles::read(formulaFile("formuleDotVRLineaireFiscal.eva")),
              QStringLiteral("VR * TL / 100 // révisée"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// In "Riza.ValeurHT * PARTDEC\n+ INCONNU", the first line has 23 characters, the newline sits at
// 23, and "+ INCONNU" starts at 24 with 9 characters. An empty selection falls back to the whole
// text. Each check must add exactly one message, and only "L'expression est valide!" counts as
// valid.
TEST_F(RulesEditorTest, VerifyingChecksTheSelectionOrElseTheWholeText)
{
    open();
    ScriptedMessageBoxes boxes;
    showFormula(40, RuleFormula::VO);
    setFormula("FormuleVO", QStringLiteral("Riza.ValeurHT * PARTDEC\n+ INCONNU"));
    QPlainTextEdit *memo = m_window->FormulaMemo(RuleFormula::VO);
    const struct
    {
        int start, length;
        bool valid;
    } cases[] = {
        {0, 23, true},  // "Riza.ValeurHT * PARTDEC": known to the VO evaluator and the sample asset
        {0, 0, false},  // nothing selected: the whole text, with its unknown name
        {24, 9, false}, // "+ INCONNU"
    };
    for (const auto &c : cases) {
        select(memo, c.start, c.length);
        const qsizetype shown = boxes.texts().size();
        action("aVerifExpr")->trigger();
        ASSERT_EQ(boxes.texts().size(), shown + 1);
        EXPECT_EQ(boxes.texts().constLast() == QStringLiteral("L'expression est valide!"), c.valid)
            << c.start << ' ' << boxes.texts().constLast().toStdString();
    }
}

// The new text is posted, so the record is back in Browse before the builder runs. In
// "Riza.ValeurHT + NBDEC", offset 16 with length 5 is "NBDEC". The builder is modal, so the
// zero-delay timer runs inside its event loop. There it reads the offered text, puts "PARTDEC" in
// its place and accepts. The rule ends in Edit with only the selection replaced.
TEST_F(RulesEditorTest, TheBuilderStartsFromTheSelectionAndReplacesOnlyIt)
{
    open();
    BuilderDialogs builder;
    showFormula(40, RuleFormula::VO);
    rules().edit();
    rules().fieldByName(U("FormuleVO")).setAsString(QStringLiteral("Riza.ValeurHT + NBDEC"));
    rules().post();
    QPlainTextEdit *memo = m_window->FormulaMemo(RuleFormula::VO);
    select(memo, 16, 5); // NBDEC
    QString offered;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TZEPHExprForm *>(QApplication::activeModalWidget());
        // An assertion failing here only leaves the lambda, not the test.
        ASSERT_NE(dialog, nullptr);
        offered = dialog->Expression();
        dialog->SetExpression(QStringLiteral("PARTDEC"));
        dialog->accept();
    });
    action("aEditExpr")->trigger();
    EXPECT_EQ(offered, QStringLiteral("NBDEC"));
    EXPECT_EQ(rules().state(), DataSetState::Edit);
    EXPECT_EQ(rules().fieldByName(U("FormuleVO")).asString(), QStringLiteral("Riza.ValeurHT + PARTDEC"));
}

// "Riza.ValeurHT * (" has an unclosed parenthesis, so closing is refused and the window stays
// shown. The first message is labelled with the VO formula. The wrong text is kept and not
// cancelled.
TEST_F(RulesEditorTest, ClosingWithAWrongFormulaKeepsTheWindowOpen)
{
    open().show();
    ScriptedMessageBoxes boxes;
    showFormula(40, RuleFormula::VO);
    setFormula("FormuleVO", QStringLiteral("Riza.ValeurHT * ("));
    EXPECT_FALSE(m_window->Frame()->close());
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_FALSE(boxes.texts().isEmpty());
    EXPECT_TRUE(boxes.texts().constFirst().startsWith(QStringLiteral("Formule de calcul de la valeur d' origine: ")))
        << boxes.texts().constFirst().toStdString();
    EXPECT_EQ(rules().fieldByName(U("FormuleVO")).asString(), QStringLiteral("Riza.ValeurHT * ("));
}

// Snapshots of the asset and annuity tables are taken before the editor opens. The module holds
// exactly one sample record with no pending change, and its code is not "P01". The DotVO evaluator
// accepts a formula using VO, TL and DVA.
TEST_F(RulesEditorTest, TheSampleAssetIsNeverWritten)
{
    const QStringList assets = rowsOf(QStringLiteral("IM_Biens"), QStringLiteral("Id_Bien"));
    const QStringList annuities = rowsOf(QStringLiteral("IM_Annuités"), QStringLiteral("Id_Annuité"));
    open().show();
    ScriptedMessageBoxes boxes;
    // The sample stands in the module as read, the folder's asset 1 nowhere.
    TVazor_DM &module = m_window->Vazor_DM();
    ASSERT_EQ(module.cldsMain.recordCount(), 1);
    EXPECT_EQ(module.cldsMain.changeCount(), 0);
    EXPECT_NE(module.cldsMain.fieldByName(U("Code")).asString(), U("P01"));
    EXPECT_GT(module.cldsAnnuite.recordCount(), 0);
    // The first accounting annuity of the sample answers the formulas.
    EXPECT_NO_THROW(
        m_window->FormulaEvaluator(RuleFormula::DotVO).CheckExprValid(QStringLiteral("VO * TL / 100 * DVA / 12")));

    showFormula(40, RuleFormula::DotVO);
    setFormula("FormuleDOTAcqu", QStringLiteral("VO * TL / 100"));
    // Closing succeeds because the formula is valid. The check on IM_RèglesCalcul after closing
    // shows that rule 40's edit was stored, while the asset and annuity rows stayed the same.
    EXPECT_TRUE(m_window->Frame()->close()) << boxes.texts().join(u'\n').toStdString();
    m_window = nullptr; // freed when closed
    // Running the deferred deletions here makes the window's destruction finish before the tables
    // are compared. The pointer was set to null so TearDown does not delete it again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(rowsOf(QStringLiteral("IM_Biens"), QStringLiteral("Id_Bien")), assets);
    EXPECT_EQ(rowsOf(QStringLiteral("IM_Annuités"), QStringLiteral("Id_Annuité")), annuities);
    EXPECT_EQ(Query::scalar(db(), U("SELECT FormuleDOTAcqu FROM IM_RèglesCalcul WHERE Id_RègleCalcul = 40")).toString(),
              QStringLiteral("VO * TL / 100"));
}

} // namespace
} // namespace rz::test
