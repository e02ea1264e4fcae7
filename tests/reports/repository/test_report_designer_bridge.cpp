/*
 * Tests the bridge between the reports manager and the report designer without showing either.
 * Each test replaces the designer run, the save-as dialog, the expression builder or the preview
 * with a callback, then reads IM_SysReportLayout with direct SQL to see what was written. The
 * bridge works on fields of the layouts cursor: bindCurrentRow or DesignReport hands it the Layout
 * and Description fields of the located row. A save leaves that row in edit until the dataset
 * posts. reset() puts the rows back between the cases of a table test, and goTo must come before
 * bindCurrentRow so that the bridge reads the intended row.
 */
#include "framework/expressions/ExpressionBuilder.h"
#include "framework/expressions/ZEPHEval.h"
#include "platform/core/MessageBox.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportXml.h"
#include "platform/reportui/PreviewWindow.h"
#include "platform/reportui/ReportDesigner.h"
#include "reports/binding/ReportEvalExpressions.h"
#include "reports/repository/DesignerStylesForm.h"
#include "reports/repository/ReportDesignerBridge.h"
#include "reports/repository/StyleSheetPanel.h"
#include "reports/repository/ZEPHFR4SaveAsFrm.h"
#include "reports/repository/ZEPHReportsManager.h"
#include "reports/repository/ZEPHReportsManagerFrm.h"
#include "tests/reports/repository/ReportsManagerTestSupport.h"
#include "tests/support/FindChild.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QUndoStack>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using DM = TZEPHReportsManager_DM;
using rz::report::Report;

// Key field name shared by the locate calls and the id reads of the layouts cursor.
const QString IdLayout = QStringLiteral("Id_ReportLayout");

/// A page header holding "Bilan" and a data band over the source "Immo".
Report sampleReport()
{
    Report report;
    rz::report::Band header;
    header.kind = rz::report::BandKind::PageHeader;
    header.name = QStringLiteral("EnTete");
    header.heightMm = 10;
    rz::report::ReportObject title =
        rz::report::ReportDesigner::newObject(rz::report::ObjectKind::Text, QPointF(10, 2));
    title.name = QStringLiteral("Titre");
    title.text = QStringLiteral("Bilan");
    header.objects.append(title);
    rz::report::Band data;
    data.kind = rz::report::BandKind::MasterData;
    data.name = QStringLiteral("Donnees");
    data.dataSource = QStringLiteral("Immo");
    data.heightMm = 6;
    // The header must stay first: tests reach its title as bands[0].objects[0] and through
    // designer.select({{0, 0, 0}}).
    report.pages.first().bands = {header, data};
    return report;
}

/// A laid folder whose repository holds the user report "Mon bilan" (70000),
/// the user report "Autre" (70001), the standard report "Bilan standard" (100)
/// and an applicable style sheet "Sobre" (70010) with a local one (70011).
class ReportDesignerBridgeTest : public rz::test::ReportsManagerTest
{
protected:
    void SetUp() override
    {
        ReportsManagerTest::SetUp();
        // Stops when the base fixture failed fatally, since nothing below could run.
        if (HasFatalFailure())
            return;
        // Initialised before the rows go in; RefreshDataSet further down makes the cursor see
        // them.
        m_manager->ForceInit();
        // The three reports share one layout, which lets reset() restore all of them with a single
        // UPDATE.
        const QByteArray layout = rz::report::writeReport(sampleReport());
        addObject(70000, DM::ReportsFolderID, QStringLiteral("Mon bilan"), 0, DM::TypeReport, layout);
        addObject(70001, DM::ReportsFolderID, QStringLiteral("Autre"), 0, DM::TypeReport, layout);
        addObject(100, DM::ReportsFolderID, QStringLiteral("Bilan standard"), 100, DM::TypeReport, layout);
        rz::report::Style bold;
        bold.name = QStringLiteral("Gras");
        bold.font.bold = true;
        m_sheet = rz::report::StyleSheet({bold});
        addObject(70010, DM::StylesFolderID, QStringLiteral("Sobre"), 0, DM::TypeStylesSheet,
                  rz::report::writeStyleSheet(m_sheet));
        // Left without a layout and not applicable, so the designer's list of sheets leaves it
        // out.
        addObject(70011, DM::StylesFolderID, QStringLiteral("Locale"), 0, DM::TypeStylesSheet, {}, false);
        // Registers "Immo" with fields Code and Libelle, two rows, and the caption
        // "Immobilisations". The designer's data tree and PrepareReport see it under these names.
        m_manager->OnRegisterSources = [](rz::report::DataSourceRegistry &sources) {
            sources.add(QStringLiteral("Immo"),
                        std::make_unique<rz::report::TableSource>(
                            QList<rz::report::SourceField>{{QStringLiteral("Code")}, {QStringLiteral("Libelle")}},
                            QList<QVariantList>{{QStringLiteral("A1"), QStringLiteral("Bureau")},
                                                {QStringLiteral("A2"), QStringLiteral("Camion")}}),
                        QStringLiteral("Immobilisations"));
        };
        m_manager->ReportsManagerDM().RefreshDataSet();
        goTo(70000);
    }

    // Takes the standard number before the type but hands them to insertReportObject the other way
    // round, the order the packages tests also call it with.
    void addObject(int id, int folder, const QString &name, int standard, int type, const QByteArray &layout,
                   bool applicable = true)
    {
        rz::test::insertReportObject(db(), id, folder, name, type, standard, layout, applicable);
    }
    // Places the folder cursor on the reports folder first, so only objects of that folder can be
    // located. An ASSERT here ends only this helper, but the failure still fails the test.
    void goTo(int id)
    {
        DM &dm = m_manager->ReportsManagerDM();
        ASSERT_TRUE(dm.cldsReportTree().locate(QStringLiteral("Id_ReportTree"), DM::ReportsFolderID));
        ASSERT_TRUE(layouts().locate(IdLayout, id));
    }
    /// The repository as SetUp left it: copies removed, layouts and names back.
    void reset()
    {
        // Reinitialises the manager before the direct SQL. The copies made by save-as are then
        // deleted, the layouts of TypeObjet 1 are rewritten and the first report's name is
        // restored.
        m_manager->ForceInit();
        rz::Query::run(db(), QStringLiteral("DELETE FROM IM_SysReportLayout WHERE Id_ReportLayout NOT IN "
                                            "(70000, 70001, 100, 70010, 70011)"));
        rz::Query q(db(), QStringLiteral("UPDATE IM_SysReportLayout SET Layout = :Layout WHERE TypeObjet = 1"));
        q.bind(QStringLiteral("Layout"), rz::report::writeReport(sampleReport()));
        q.exec();
        rz::Query::run(db(), QStringLiteral("UPDATE IM_SysReportLayout SET Description = 'Mon bilan' WHERE "
                                            "Id_ReportLayout = 70000"));
        m_manager->ReportsManagerDM();
    }
    rz::DataSet &layouts() { return m_manager->ReportsManagerDM().cldsReportLayout(); }
    rz::ReportDesignerBridge &bridge() { return m_manager->ReportBridge(); }
    // Hands the bridge the Layout and Description fields of the row the cursor is on, so it must
    // be called after goTo.
    void bindCurrentRow()
    {
        bridge().SetFields(&layouts().fieldByName(QStringLiteral("Layout")),
                           &layouts().fieldByName(QStringLiteral("Description")));
    }
    /// The stored layout and name of an object; an empty name when there is none.
    std::pair<QByteArray, QString> stored(int id)
    {
        rz::Query q(db(), QStringLiteral("SELECT Layout, Description FROM IM_SysReportLayout WHERE "
                                         "Id_ReportLayout = :Id"));
        q.bind(QStringLiteral("Id"), id);
        q.exec();
        std::pair<QByteArray, QString> row;
        // With no row the pair stays default-constructed: an empty layout and an empty name.
        if (q.next())
            row = {q.value(0).toByteArray(), q.value(1).toString()};
        q.finish();
        return row;
    }
    qint64 objectCount()
    {
        rz::Query q(db(), QStringLiteral("SELECT COUNT(*) FROM IM_SysReportLayout"));
        q.exec();
        // Returns -1 when the count query yields no row.
        const qint64 n = q.next() ? q.integer(0) : -1;
        q.finish();
        return n;
    }

    // The sheet written into 70010, compared with the styles the bridge puts into reports.
    rz::report::StyleSheet m_sheet;
};

TEST_F(ReportDesignerBridgeTest, SavingWritesTheLayoutAndTheNameIntoTheRowLeftInEdit)
{
    Report designed;
    // Replaces the modal designer run. It edits the title at page 0, band 0, object 0 and saves
    // through the designer, so the bridge's save path runs.
    bridge().RunDesigner = [&](rz::report::ReportDesigner &designer) {
        EXPECT_EQ(designer.windowTitle(), QStringLiteral("Concepteur - Mon bilan"));
        designer.select({{0, 0, 0}});
        designer.setObjectProperty(QStringLiteral("text"), QStringLiteral("Bilan adapté"));
        EXPECT_TRUE(designer.save());
        designed = designer.report();
    };
    m_manager->DesignReport(layouts().fieldByName(QStringLiteral("Layout")),
                            layouts().fieldByName(QStringLiteral("Description")));
    // The save stops at the edited row: the table keeps the old layout until checkBrowseMode posts
    // it.
    EXPECT_EQ(layouts().state(), rz::DataSetState::Edit);
    EXPECT_EQ(stored(70000).first, rz::report::writeReport(sampleReport())) << "written when the manager posts";
    layouts().checkBrowseMode();
    EXPECT_EQ(stored(70000).first, rz::report::writeReport(designed));
    EXPECT_EQ(rz::report::readReport(stored(70000).first).pages.first().bands[0].objects[0].text,
              QStringLiteral("Bilan adapté"));
    // A plain save keeps the stored name.
    EXPECT_EQ(stored(70000).second, QStringLiteral("Mon bilan"));
    EXPECT_EQ(bridge().LayoutField(), nullptr) << "the fields are given back";

    // Without a description field nothing is saved.
    bridge().SetFields(&layouts().fieldByName(QStringLiteral("Layout")), nullptr);
    Report report = sampleReport();
    // With no Description field the bridge refuses the save and starts no edit, so the cursor
    // stays in browse mode.
    EXPECT_FALSE(bridge().frxDesignerSaveReport(report, false));
    EXPECT_EQ(layouts().state(), rz::DataSetState::Browse);
}

TEST_F(ReportDesignerBridgeTest, SaveAsOverwritesCopiesOrStaysOpen)
{
    // Each case gives the object saved from, the admin mode, the typed name and the standard box.
    // It also gives whether the save happened, whether it made a new row, and the name it ends
    // with.
    struct Case
    {
        const char *what;
        int source;
        bool admin;
        QString typed;
        bool standardChecked;
        bool saved;
        bool copied;
        QString finalName;
        bool cancel = false;
    };
    // Traced: "  MON BILAN " is matched against the report's own name despite blanks and case, so
    // 70000 is overwritten and keeps "Mon bilan". "autre" matches 70001, so the save is refused
    // with the duplicate message.
    const Case cases[] = {
        {"cancelled", 70000, false, QStringLiteral("Bilan adapté"), false, false, false, {}, true},
        {"same name, other case and blanks", 70000, false, QStringLiteral("  MON BILAN "), false, true, false,
         QStringLiteral("Mon bilan")},
        {"a new name", 70000, false, QStringLiteral("Bilan adapté"), false, true, true, QStringLiteral("Bilan adapté")},
        {"the name of another user report", 70000, false, QStringLiteral("autre"), false, false, false, {}},
        // A user copy of a standard report is checked among the user reports.
        {"a standard report copied under a user report's name",
         100,
         true,
         QStringLiteral("Autre"),
         false,
         false,
         false,
         {}},
        {"a standard copy", 100, true, QStringLiteral("Bilan 2"), true, true, true, QStringLiteral("Bilan 2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the SetUp repository, since earlier cases add copies or change
        // layouts.
        reset();
        m_manager->SetAdminMode(c.admin);
        goTo(c.source);
        bindCurrentRow();
        const QByteArray before = stored(c.source).first;
        const qint64 objects = objectCount();
        Report report = bridge().Report_LoadFromBlobField();
        // Changes the title so the saved layout can be told apart from the stored one.
        report.pages.first().bands[0].objects[0].text = QStringLiteral("Changé");
        bool stayedOpen = false;
        bool standardShown = false;
        // Stands for the modal dialog: a name of spaces must disable OK and a typed name enable
        // it. After the OK click, a refused name leaves the dialog not accepted, which is recorded
        // as stayedOpen.
        bridge().RunSaveAs = [&](TZEPHFR4SaveAs_Frm &dialog) {
            standardShown = !dialog.StandardBox()->isHidden();
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enregistrer sous"));
            EXPECT_EQ(dialog.DescriptionEdit()->text(), report.fileName);
            EXPECT_EQ(dialog.DescriptionEdit()->maxLength(), 30);
            dialog.DescriptionEdit()->setText(QStringLiteral("   "));
            EXPECT_FALSE(dialog.OkButton()->isEnabled());
            dialog.DescriptionEdit()->setText(c.typed);
            EXPECT_TRUE(dialog.OkButton()->isEnabled());
            dialog.StandardBox()->setChecked(c.standardChecked);
            if (c.cancel) {
                dialog.reject();
                return dialog.result();
            }
            dialog.OkButton()->click();
            stayedOpen = dialog.result() != QDialog::Accepted;
            return dialog.result();
        };
        // Collects the message boxes' texts instead of showing them, so a refusal is checked by
        // its message.
        rz::ScriptedMessageBoxes boxes;
        EXPECT_EQ(bridge().frxDesignerSaveReport(report, true), c.saved);
        EXPECT_EQ(standardShown, c.admin);
        EXPECT_EQ(stayedOpen, !c.saved && !c.cancel);
        // Posts any pending edit before rows are counted and read.
        layouts().checkBrowseMode();
        EXPECT_EQ(objectCount(), objects + (c.copied ? 1 : 0)) << "no copy half made";
        if (!c.saved) {
            EXPECT_EQ(boxes.texts(), c.cancel ? QStringList() : QStringList{DM::DuplicateReportMessage});
            EXPECT_EQ(stored(c.source).first, before);
            EXPECT_EQ(layouts().fieldByName(IdLayout).asInteger(), c.source);
            EXPECT_EQ(layouts().state(), rz::DataSetState::Browse);
            continue;
        }
        // On a save the report itself carries the final name.
        EXPECT_EQ(report.fileName, c.finalName);
        const int saved = int(layouts().fieldByName(IdLayout).asInteger());
        EXPECT_EQ(saved != c.source, c.copied);
        EXPECT_EQ(stored(saved).second, c.finalName);
        EXPECT_EQ(rz::report::readReport(stored(saved).first).pages.first().bands[0].objects[0].text,
                  QStringLiteral("Changé"));
        if (c.copied) {
            EXPECT_EQ(stored(c.source).first, before) << "the source stays as it was";
            // A copy's Standard stays null unless the box was checked, and a standard copy gets a
            // number at or below LastStandardID.
            EXPECT_EQ(layouts().fieldByName(QStringLiteral("Standard")).isNull(), !c.standardChecked);
            EXPECT_EQ(saved <= DM::LastStandardID, c.standardChecked);
        }
    }
}

TEST_F(ReportDesignerBridgeTest, TheDesignCommandFollowsTheObjectAndTheSelectionForm)
{
    m_manager->Execute();
    auto *window = qobject_cast<TZEPHReportsManager_Frm *>(m_manager->ReportsManagerFrm());
    ASSERT_TRUE(window);
    goTo(70000);
    QAction *design = window->action(QStringLiteral("aDesignReport"));
    struct Case
    {
        int id;
        bool admin;
        bool enabled;
    };
    // Standard report 100 can be designed only in admin mode, and user report 70000 without it
    // too.
    for (const Case c : {Case{100, false, false}, Case{100, true, true}, Case{70000, false, true}}) {
        m_manager->SetAdminMode(c.admin);
        goTo(c.id);
        // Recomputes the actions for the current row and mode before the state is read.
        window->UpdateActions();
        EXPECT_EQ(design->isEnabled(), c.enabled) << c.id << " admin " << c.admin;
    }
    m_manager->SetAdminMode(false);
    goTo(70000);
    int designed = 0;
    bridge().RunDesigner = [&](rz::report::ReportDesigner &designer) {
        ++designed;
        EXPECT_EQ(designer.windowTitle(), QStringLiteral("Concepteur - Mon bilan"));
    };
    for (const bool cancel : {true, false}) {
        bool forDesign = false;
        // The selection form's hook must see bForDesign set. Clearing bDoIt cancels the design, so
        // the first pass leaves designed at 0 and the second brings it to 1.
        m_manager->OnCallForm = [&](const QString &, const QString &, const QString &, int, bool bForDesign,
                                    bool &bDoIt) {
            forDesign = bForDesign;
            bDoIt = !cancel;
        };
        window->UpdateActions();
        design->trigger();
        EXPECT_TRUE(forDesign);
        EXPECT_EQ(designed, cancel ? 0 : 1);
    }
    // Reinitialises the manager before the fixture is torn down.
    m_manager->ForceInit();
}

TEST_F(ReportDesignerBridgeTest, AReportSavedByTheDesignerPreparesWithTheRegisteredSources)
{
    bridge().RunDesigner = [&](rz::report::ReportDesigner &designer) {
        // Libelle is found under the caption given at registration, not under the source name
        // "Immo".
        QTreeWidgetItem *field = designer.dataTreeItem(
            {QStringLiteral("Sources de données"), QStringLiteral("Immobilisations"), QStringLiteral("Libelle")});
        ASSERT_TRUE(field);
        const std::unique_ptr<QMimeData> mime(designer.dataTreeMimeData(field));
        ASSERT_TRUE(mime);
        // Drops the field onto band 1, the data band over "Immo".
        designer.dropMimeData(1, *mime, QPointF(5, 0));
        EXPECT_TRUE(designer.save());
    };
    m_manager->DesignReport(layouts().fieldByName(QStringLiteral("Layout")),
                            layouts().fieldByName(QStringLiteral("Description")));
    layouts().checkBrowseMode();
    const Report saved = rz::report::readReport(stored(70000).first);
    // Preparing with the registered rows gives one text per row of the data band: the Libelle
    // values Bureau and Camion.
    const rz::report::PreparedReport prepared = m_manager->PrepareReport(saved);
    EXPECT_EQ(prepared.texts(QStringLiteral("Donnees")),
              (QStringList{QStringLiteral("Bureau"), QStringLiteral("Camion")}));
}

TEST_F(ReportDesignerBridgeTest, ANewReportTakesTheActiveSheetAndTheDesignerOffersTheApplicableSheets)
{
    // An empty layout, so the bridge builds the report itself when it loads.
    addObject(70002, DM::ReportsFolderID, QStringLiteral("Nouveau"), 0, DM::TypeReport, {});
    m_manager->ReportsManagerDM().RefreshDataSet();
    goTo(70002);
    bindCurrentRow();
    // Before any sheet is made active, a fresh report gets no styles.
    EXPECT_TRUE(bridge().Report_LoadFromBlobField().styles.isEmpty()) << "no active sheet yet";
    // Once 70010 is active, the same empty layout loads with its sheet, and with the object's
    // description as file name.
    ASSERT_TRUE(m_manager->ApplyStylesSheet(70010));
    const Report fresh = bridge().Report_LoadFromBlobField();
    EXPECT_EQ(fresh.styles, m_sheet);
    EXPECT_EQ(fresh.fileName, QStringLiteral("Nouveau"));

    // The designer's styles: the report's own, then the applicable sheets only.
    goTo(70000);
    bindCurrentRow();
    rz::report::ReportDesigner designer;
    bridge().frxDesignerShow(designer);
    auto *styles = qobject_cast<rz::DesignerStylesForm *>(designer.stylePanel());
    ASSERT_TRUE(styles);
    // Two sheets: the report's own, then Sobre. Locale is left out because it is not applicable.
    EXPECT_EQ(styles->SheetCount(), 2);
    styles->SelectSheet(1);
    EXPECT_FALSE(styles->NotApplicable());
    // Applying copies the selected sheet into the report and marks the designer modified.
    EXPECT_TRUE(styles->ApplyStyle());
    EXPECT_EQ(designer.report().styles, m_sheet);
    EXPECT_TRUE(designer.isModified());
    // The report's own styles, edited in the panel, are a step of the undo stack.
    styles->SelectSheet(0);
    styles->Panel().AddStyle();
    EXPECT_EQ(designer.report().styles.size(), 2);
    designer.undoStack().undo();
    // Undoing the added style brings back exactly the sheet applied before.
    EXPECT_EQ(designer.report().styles, m_sheet);

    // Another folder connected: the sheet made active in this one styles
    // nothing there.
    bridge().SetFields(nullptr, nullptr);
    m_manager->ForceInit();
    goTo(70002);
    bindCurrentRow();
    EXPECT_TRUE(bridge().Report_LoadFromBlobField().styles.isEmpty());
    // Releases the fields again before the fixture is torn down.
    bridge().SetFields(nullptr, nullptr);
}

/// Stands for the builder dialogs: records what it is given, answers a text.
class StubBuilder : public rz::expr::ExpressionBuilder
{
public:
    bool editText(TZEPHEval &eval, QString &text) override
    {
        received = text;
        // True only when the evaluator it is given accepts both a field expression over Immo and
        // the name Page.
        knowsFields =
            eval.IsExprValid(QStringLiteral("Immo.Libelle + Immo.Code")) && eval.IsExprValid(QStringLiteral("Page"));
        text = answer;
        return true;
    }
    // Declines every control.
    bool editControl(TZEPHEval &, QObject &) override { return false; }

    QString received;
    QString answer;
    bool knowsFields = false;
};

TEST_F(ReportDesignerBridgeTest, TheExpressionBuilderSeesTheSourcesAndItsTextComesBackInTheLayoutsForm)
{
    StubBuilder builder;
    // Installs the stub for this test's scope only.
    const rz::expr::ScopedExpressionBuilder install(&builder);
    bindCurrentRow();
    rz::report::ReportDesigner designer;
    bridge().frxDesignerShow(designer);
    ASSERT_TRUE(designer.expressionEditor());
    builder.answer = QStringLiteral("IF(immo.Code = 'A1', Immo.Libelle, '') + ' ' + Page");
    // The builder receives the text without the field marks: <Immo."Libelle"> reaches it as
    // Immo.Libelle.
    QString text = QStringLiteral("<Immo.\"Libelle\"> + ' (' + <Immo.\"Code\"> + ')'");
    EXPECT_TRUE(designer.expressionEditor()(text, &designer));
    EXPECT_EQ(builder.received, QStringLiteral("Immo.Libelle + ' (' + Immo.Code + ')'"));
    EXPECT_TRUE(builder.knowsFields);
    // On the way back the fields are marked again. "immo.Code" takes the source's case as
    // <Immo."Code">, while Page, which is not a field, stays bare.
    EXPECT_EQ(text, QStringLiteral("IF(<Immo.\"Code\"> = 'A1', <Immo.\"Libelle\">, '') + ' ' + Page"));
    // What comes back compiles as the engine reads layouts.
    rz::report::DataSourceRegistry sources;
    // Registers the sources through the manager's own hook, so the compile sees the same fields.
    m_manager->OnRegisterSources(sources);
    QString error;
    EXPECT_TRUE(rz::ReportEvalExpressions().compile(text, sources, error)) << error.toStdString();
}

TEST_F(ReportDesignerBridgeTest, APageSetupInThePreviewKeepsTheReportsBands)
{
    m_manager->Previewer = nullptr; // the preview window itself
    std::vector<qsizetype> items;
    // Runs once the preview's modal loop is up, when the preview is the active modal widget. It
    // records the first page's item count before and after each page setup.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<rz::report::PreviewWindow *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        items.push_back(preview->document().pages.first().items.size());
        rz::report::Page landscape = preview->pageSetup();
        landscape.orientation = rz::report::Orientation::Landscape;
        preview->applyPageSetup(landscape);
        items.push_back(preview->document().pages.first().items.size());
        // A second setup starts from the first one's.
        landscape.leftMarginMm = 20;
        preview->applyPageSetup(landscape);
        items.push_back(preview->document().pages.first().items.size());
        // Accepting ends the modal preview, so PreviewLayout returns.
        preview->accept();
    });
    m_manager->PreviewLayout(stored(70000).first, QStringLiteral("Mon bilan"));
    // The page header's title, on every setup.
    EXPECT_EQ(items, (std::vector<qsizetype>{1, 1, 1}));
}

} // namespace
