/*
 * Drives the report designer widget through its public calls and its property editors. It covers
 * dropping data-tree fields, moving and resizing objects with undo and redo, where new bands go,
 * saving through the host's hook, closing with unsaved changes, applying a style sheet, and the
 * query editor's name check. Each fixture test starts from smallReport, with one table source
 * "Immo" shown as "Immobilisations". Tests that loop call setReport again so each case starts
 * unmodified. In a design address the middle index is the band, and -1 as the last index picks the
 * band itself.
 */
#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/report/ReportDataSource.h"
#include "platform/reportui/DesignScene.h"
#include "platform/reportui/ReportDesigner.h"
#include "platform/reportui/ReportQueryEditor.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QUndoStack>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace rz;
using namespace rz::report;

namespace {

/// A page header and a data band holding one text "Titre" at (10, 2), 40 x 5 mm.
Report smallReport()
{
    Report report;
    report.fileName = QStringLiteral("Mon bilan");
    Band header;
    header.kind = BandKind::PageHeader;
    header.name = QStringLiteral("EnTete");
    header.heightMm = 20;
    // newObject gives the default size, whose height of 5 mm the bands and clamp checks rely on.
    // Only the width is set here.
    ReportObject title = ReportDesigner::newObject(ObjectKind::Text, QPointF(10, 2));
    title.name = QStringLiteral("Titre");
    title.text = QStringLiteral("Bilan");
    title.rectMm.setWidth(40);
    header.objects.append(title);
    Band data;
    data.kind = BandKind::MasterData;
    data.name = QStringLiteral("Donnees");
    data.dataSource = QStringLiteral("Immo");
    data.heightMm = 6;
    // The data band starts empty; the drop test counts the two objects it adds to it.
    report.pages.first().bands = {header, data};
    return report;
}

class ReportDesignerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry takes ownership through the unique_ptr. The third argument is the label
        // "Immobilisations" under which the data tree lists the source.
        m_sources.add(
            QStringLiteral("Immo"),
            std::make_unique<TableSource>(QList<SourceField>{{QStringLiteral("Code")}, {QStringLiteral("Libelle")}},
                                          QList<QVariantList>{}),
            QStringLiteral("Immobilisations"));
        m_designer.setSources(&m_sources);
        m_designer.setReport(smallReport());
    }

    // Address {0, 0, 0} is the "Titre" text of smallReport's page header. The pointer is
    // dereferenced unchecked, so every test must keep that object in place.
    const ReportObject &title() { return *m_designer.object({0, 0, 0}); }

    DataSourceRegistry m_sources;
    ReportDesigner m_designer;
};

TEST_F(ReportDesignerTest, CaptionAndDefaultsOfTheDesigner)
{
    EXPECT_EQ(m_designer.windowTitle(), QStringLiteral("Concepteur - Mon bilan"));
    EXPECT_FALSE(m_designer.isModified());
    // Arial of 13 pixels at 96 pixels per inch.
    EXPECT_EQ(ReportDesigner::defaultFont().family, QStringLiteral("Arial"));
    // The worked number is 13 px × 72 / 96 = 9.75 pt.
    EXPECT_DOUBLE_EQ(ReportDesigner::defaultFont().sizePt, 9.75);
    // A default Page is A4 portrait with 10 mm margins; the report's pages are built from these
    // values.
    const Page page;
    EXPECT_EQ(page.paperWidthMm, 210);
    EXPECT_EQ(page.paperHeightMm, 297);
    EXPECT_EQ(page.orientation, Orientation::Portrait);
    EXPECT_EQ(page.leftMarginMm, 10);
    EXPECT_EQ(page.bottomMarginMm, 10);
}

TEST_F(ReportDesignerTest, AFieldDroppedFromTheDataTreeGivesItsBoundText)
{
    struct Case
    {
        QStringList path;
        QString text;
    };
    const Case cases[] = {
        {{QStringLiteral("Sources de données"), QStringLiteral("Immobilisations"), QStringLiteral("Libelle")},
         QStringLiteral("[<Immo.\"Libelle\">]")},
        {{QStringLiteral("Variables système"), QStringLiteral("Page")}, QStringLiteral("[Page]")},
    };
    for (const Case &c : cases) {
        QTreeWidgetItem *item = m_designer.dataTreeItem(c.path);
        ASSERT_TRUE(item) << c.path.join(QLatin1Char('/')).toStdString();
        const std::unique_ptr<QMimeData> mime(m_designer.dataTreeMimeData(item));
        ASSERT_TRUE(mime);
        // The drop goes into band 1, the 6 mm data band, at (20.3, 0.4), and the top-left is
        // expected to snap to (20, 0). The new text also becomes the whole selection.
        const DesignAddress at = m_designer.dropMimeData(1, *mime, QPointF(20.3, 0.4));
        const ReportObject *dropped = m_designer.object(at);
        ASSERT_TRUE(dropped);
        EXPECT_EQ(dropped->kind, ObjectKind::Text);
        EXPECT_EQ(dropped->text, c.text);
        EXPECT_EQ(dropped->font, ReportDesigner::defaultFont());
        EXPECT_EQ(dropped->rectMm.topLeft(), QPointF(20, 0)) << "snapped on the grid";
        EXPECT_GE(dropped->rectMm.width(), 30) << "wide enough for its text";
        EXPECT_LE(dropped->rectMm.bottom(), 6) << "inside its band";
        EXPECT_EQ(m_designer.selection(), QList<DesignAddress>{at});
    }
    // A heading drags nothing; a drop outside every band creates nothing.
    EXPECT_FALSE(std::unique_ptr<QMimeData>(
        m_designer.dataTreeMimeData(m_designer.dataTreeItem({QStringLiteral("Sources de données")}))));
    QMimeData mime;
    // Built by hand with the tree's own MIME type, this drop targets band 5, which doesn't exist
    // in a two-band report. It returns band -1 and leaves the data band with only the two dropped
    // texts.
    mime.setData(DesignDataTree::mimeType(), QByteArray("[Page]"));
    EXPECT_EQ(m_designer.dropMimeData(5, mime, QPointF(0, 0)).band, -1);
    EXPECT_EQ(m_designer.report().pages.first().bands[1].objects.size(), 2);
}

TEST_F(ReportDesignerTest, MoveResizeAndPropertyChangesUndoAndRedo)
{
    struct Case
    {
        const char *what;
        std::function<void(ReportDesigner &)> change;
        std::function<bool(const ReportObject &)> changed;
    };
    const Case cases[] = {
        {"move", [](ReportDesigner &d) { d.moveSelection(5, 3); },
         [](const ReportObject &o) { return o.rectMm.topLeft() == QPointF(15, 5); }},
        {"drag in the scene",
         [](ReportDesigner &d) {
             DesignObjectItem *item = d.scene().objectItem({0, 0, 0});
             // The drag is in scene pixels, 8 and 4 mm converted by DesignPxPerMm. commitGeometry
             // writes it back to the model, so (10, 2) becomes (18, 6).
             item->setPos(item->pos() + QPointF(8 * DesignPxPerMm, 4 * DesignPxPerMm));
             d.scene().commitGeometry(false);
         },
         [](const ReportObject &o) { return o.rectMm.topLeft() == QPointF(18, 6); }},
        {"resize",
         [](ReportDesigner &d) {
             d.setObjectRect({0, 0, 0}, QRectF(10, 2, 60, 8));
         },
         [](const ReportObject &o) { return o.rectMm.size() == QSizeF(60, 8); }},
        {"text", [](ReportDesigner &d) { d.setObjectProperty(QStringLiteral("text"), QStringLiteral("Actif")); },
         [](const ReportObject &o) { return o.text == QStringLiteral("Actif"); }},
        {"alignment", [](ReportDesigner &d) { d.setObjectProperty(QStringLiteral("hAlign"), int(HAlign::Right)); },
         [](const ReportObject &o) { return o.hAlign == HAlign::Right; }},
        {"frame side", [](ReportDesigner &d) { d.setObjectProperty(QStringLiteral("frameSides"), int(AllSides)); },
         [](const ReportObject &o) { return o.frame.sides == AllSides; }},
        {"frame",
         [](ReportDesigner &d) {
             // A whole frame is set as a map of sides, width in points, color and line style, in
             // one undoable change.
             d.setObjectProperty(QStringLiteral("frame"),
                                 QVariantMap{{QStringLiteral("sides"), int(TopSide | BottomSide)},
                                             {QStringLiteral("widthPt"), 2.0},
                                             {QStringLiteral("color"), QColor(Qt::blue)},
                                             {QStringLiteral("style"), int(LineStyle::Dash)}});
         },
         [](const ReportObject &o) {
             return o.frame == Frame{TopSide | BottomSide, 2.0, QColor(Qt::blue), LineStyle::Dash};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reloading the report for each case clears the undo stack and the modified flag, so one
        // undo returns exactly to `before`.
        m_designer.setReport(smallReport());
        const ReportObject before = title();
        m_designer.select({{0, 0, 0}});
        c.change(m_designer);
        EXPECT_TRUE(c.changed(title()));
        EXPECT_TRUE(m_designer.isModified());
        m_designer.undoStack().undo();
        EXPECT_EQ(title(), before);
        // Undoing back to the loaded state also clears the modified flag.
        EXPECT_FALSE(m_designer.isModified());
        // The scene follows the model both ways.
        EXPECT_EQ(m_designer.scene().objectItem({0, 0, 0})->rectMm(), before.rectMm);
        m_designer.undoStack().redo();
        EXPECT_TRUE(c.changed(title()));
        EXPECT_EQ(m_designer.scene().objectItem({0, 0, 0})->rectMm(), title().rectMm);
    }
}

TEST_F(ReportDesignerTest, AMoveStaysInsideItsBand)
{
    m_designer.select({{0, 0, 0}});
    // From (10, 2), x − 30 clamps to 0, and y + 50 clamps to 15, the 20 mm band height less the 5
    // mm text.
    m_designer.moveSelection(-30, 50);
    EXPECT_EQ(title().rectMm.topLeft(), QPointF(0, 15)); // band 20 mm, text 5 mm
    // Nor does a drag: the item clamps where the user lets it go.
    m_designer.setReport(smallReport());
    DesignObjectItem *item = m_designer.scene().objectItem({0, 0, 0});
    item->setPos(QPointF(-100, 500));
    m_designer.scene().commitGeometry(false);
    EXPECT_EQ(title().rectMm.topLeft(), QPointF(0, 15)); // band 20 mm, text 5 mm
}

TEST_F(ReportDesignerTest, UnknownPropertiesAndEmptySelectionsAreRefused)
{
    m_designer.select({});
    // An empty selection and an unknown property name both throw. Neither attempt leaves an undo
    // entry.
    EXPECT_THROW(m_designer.setObjectProperty(QStringLiteral("text"), QStringLiteral("x")), Exception);
    m_designer.select({{0, 0, 0}});
    EXPECT_THROW(m_designer.setObjectProperty(QStringLiteral("couleur"), QStringLiteral("x")), Exception);
    EXPECT_EQ(m_designer.undoStack().count(), 0);
}

TEST_F(ReportDesignerTest, BandsAreInsertedWhereTheirKindStands)
{
    struct Case
    {
        BandKind kind;
        int at;
    };
    // The report starts as [PageHeader, MasterData]. ReportTitle goes before the page header at 0,
    // GroupHeader before the data at 1, and DataFooter after the data at 2. PageFooter lands at 2
    // because nothing follows in this report.
    const Case cases[] = {{BandKind::ReportTitle, 0},
                          {BandKind::GroupHeader, 1},
                          {BandKind::DataFooter, 2},
                          {BandKind::PageFooter, 2}};
    for (const Case &c : cases) {
        m_designer.setReport(smallReport());
        EXPECT_EQ(m_designer.insertBand(c.kind), c.at) << bandKindName(c.kind).toStdString();
        EXPECT_EQ(m_designer.report().pages.first().bands[c.at].kind, c.kind);
    }
    // Object index -1 selects band 1 itself, so "height" goes to the band, and undo brings back
    // its original 6 mm.
    m_designer.select({{0, 1, -1}});
    m_designer.setBandProperty(QStringLiteral("height"), 2.0);
    EXPECT_EQ(m_designer.report().pages.first().bands[1].heightMm, 2);
    m_designer.undoStack().undo();
    EXPECT_EQ(m_designer.report().pages.first().bands[1].heightMm, 6);
}

TEST_F(ReportDesignerTest, SavingGoesThroughTheHostsHook)
{
    struct Case
    {
        bool saveAs;
        bool hookSaves;
        QString newName;
    };
    const Case cases[] = {{false, true, {}},
                          {false, false, {}},
                          {true, true, QStringLiteral("Copie")},
                          {true, false, QStringLiteral("Copie")}};
    for (const Case &c : cases) {
        m_designer.setReport(smallReport());
        m_designer.select({{0, 0, 0}});
        m_designer.moveSelection(1, 0);
        Report received;
        // askedAs starts opposite to the expected value, so its check fails unless the hook really
        // ran.
        bool askedAs = !c.saveAs;
        m_designer.setSaveHook([&](Report &report, bool saveAs) {
            received = report;
            askedAs = saveAs;
            // The hook may rename the report. The caption takes the new name only when the hook
            // also reports success.
            if (!c.newName.isEmpty())
                report.fileName = c.newName;
            return c.hookSaves;
        });
        EXPECT_EQ(c.saveAs ? m_designer.saveAs() : m_designer.save(), c.hookSaves);
        EXPECT_EQ(askedAs, c.saveAs);
        EXPECT_EQ(received.pages, m_designer.report().pages);
        // The modified flag clears only when the hook says it saved.
        EXPECT_EQ(m_designer.isModified(), !c.hookSaves);
        const QString name = c.hookSaves && !c.newName.isEmpty() ? c.newName : QStringLiteral("Mon bilan");
        EXPECT_EQ(m_designer.windowTitle(), ReportDesigner::captionFor(name));
    }
}

TEST_F(ReportDesignerTest, TheGridsEditorsChangeTheSelectedObjectOrBand)
{
    m_designer.select({{0, 0, 0}});
    // Each property has a widget named "prop_" plus its name. Text edits sit in a line edit inside
    // that widget; numbers use a spin box with that name.
    auto *text = m_designer.findChild<QWidget *>(QStringLiteral("prop_text"))->findChild<QLineEdit *>();
    ASSERT_TRUE(text);
    text->setText(QStringLiteral("Passif"));
    // setText does not emit editingFinished, so the test emits it as a finished edit would.
    // processEvents then runs whatever was posted in response.
    emit text->editingFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(title().text, QStringLiteral("Passif"));
    auto *width = m_designer.findChild<QDoubleSpinBox *>(QStringLiteral("prop_width"));
    ASSERT_TRUE(width);
    width->setValue(55);
    emit width->editingFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(title().rectMm.width(), 55);
    // One undo entry per edit: the text and the width.
    EXPECT_EQ(m_designer.undoStack().count(), 2);

    m_designer.select({{0, 1, -1}});
    // Changing the selection schedules the object's editors for deletion. Running the deferred
    // deletes now keeps findChild from returning a stale "prop_name" belonging to the title.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the object's editors go
    auto *name = m_designer.findChild<QWidget *>(QStringLiteral("prop_name"))->findChild<QLineEdit *>();
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("Lignes"));
    emit name->editingFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_designer.report().pages.first().bands[1].name, QStringLiteral("Lignes"));
}

TEST_F(ReportDesignerTest, TheWheelOverTheGridChangesNoValue)
{
    m_designer.select({{0, 0, 0}});
    auto *left = m_designer.findChild<QDoubleSpinBox *>(QStringLiteral("prop_left"));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->value(), 10);
    // One wheel notch (120) sent straight to the spin box must not step its value.
    QWheelEvent wheel(QPointF(5, 5), left->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(left, &wheel);
    EXPECT_EQ(left->value(), 10);
}

TEST_F(ReportDesignerTest, ClosingAModifiedReportAsksToSaveIt)
{
    struct Case
    {
        MessageButton answer;
        bool hookSaves;
        bool closed;
        int saves;
    };
    // Cancel keeps the window open without saving, and No closes it without saving. Yes calls the
    // hook and closes only if the hook saves.
    const Case cases[] = {{MessageButton::Cancel, true, false, 0},
                          {MessageButton::No, true, true, 0},
                          {MessageButton::Yes, true, true, 1},
                          {MessageButton::Yes, false, false, 1}};
    for (const Case &c : cases) {
        m_designer.setReport(smallReport());
        m_designer.show();
        m_designer.select({{0, 0, 0}});
        m_designer.moveSelection(1, 1);
        int saves = 0;
        m_designer.setSaveHook([&](Report &, bool) {
            ++saves;
            return c.hookSaves;
        });
        // One scripted answer per case, and exactly one question must be asked.
        ScriptedMessageBoxes boxes({c.answer});
        m_designer.close();
        EXPECT_EQ(!m_designer.isVisible(), c.closed) << int(c.answer) << c.hookSaves;
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(boxes.texts().size(), 1);
    }
    // An unchanged report closes without a question.
    m_designer.setReport(smallReport());
    m_designer.show();
    ScriptedMessageBoxes boxes;
    m_designer.close();
    EXPECT_FALSE(m_designer.isVisible());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ReportDesignerTest, ApplyingASheetAsksWhenItLacksAStyleTheReportUses)
{
    Report report = smallReport();
    // The title uses the style "Titre", which the sheet, holding only "Gras", does not define.
    report.pages.first().bands[0].objects[0].style = QStringLiteral("Titre");
    Style bold;
    bold.name = QStringLiteral("Gras");
    bold.font.bold = true;
    const StyleSheet sheet({bold});
    struct Case
    {
        MessageButton answer;
        bool applied;
    };
    // Answering No returns false and leaves the styles and the reference alone. Yes installs the
    // sheet and clears the reference to the missing style.
    for (const Case c : {Case{MessageButton::No, false}, Case{MessageButton::Yes, true}}) {
        m_designer.setReport(report);
        ScriptedMessageBoxes boxes({c.answer});
        EXPECT_EQ(m_designer.applyStyleSheet(sheet), c.applied);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_EQ(boxes.texts().first(),
                  QString::fromUtf8("L'état contient des styles non définis dans la feuille de styles séléctionnée.\n"
                                    "Si vous appliquez cette feuille, les références aux styles non définis seront "
                                    "supprimées de l'état!"));
        EXPECT_EQ(title().style.isEmpty(), c.applied) << "the reference to the missing style goes";
        EXPECT_EQ(m_designer.report().styles == sheet, c.applied);
    }
    // A sheet defining every style used is applied without a question.
    report.pages.first().bands[0].objects[0].style = QStringLiteral("Gras");
    m_designer.setReport(report);
    ScriptedMessageBoxes boxes;
    EXPECT_TRUE(m_designer.applyStyleSheet(sheet));
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(title().font.bold);
}

TEST(ReportQueryEditor, NamesMustBeGivenAndDistinct)
{
    ReportQuery a;
    a.name = QStringLiteral("Comptes");
    ReportQuery b = a;
    // "comptes " differs from "Comptes" only in case and a trailing space, yet the check reports
    // the two names as a clash.
    b.name = QStringLiteral("comptes ");
    ReportQuery unnamed;
    // An empty result means the list passed; a missing name is also reported.
    EXPECT_TRUE(ReportQueryEditor::check({a}).isEmpty());
    EXPECT_FALSE(ReportQueryEditor::check({a, b}).isEmpty());
    EXPECT_FALSE(ReportQueryEditor::check({unnamed}).isEmpty());
}

} // namespace
