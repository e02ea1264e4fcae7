/*
 * Runs the report designer window. It keeps one Report as the working copy, shows one of its pages
 * in a DesignScene, and lists the selected object or band in a property grid. Every edit copies
 * the report, changes the copy and hands it to pushChange, which pushes a ReportChange on the undo
 * stack. The stack's redo and undo call applyReport, which swaps the report in and refreshes the
 * scene, page tabs, data tree, caption, grid and actions. Selections are kept as DesignAddress
 * values (page, band, object, with object -1 for a band), so they can be found again after the
 * scene is rebuilt, and m_building silences the scene and tab signals while the code itself
 * changes them.
 */
#include "platform/reportui/ReportDesigner.h"

#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportRenderer.h"
#include "platform/reportui/DesignScene.h"
#include "platform/reportui/FrameDialog.h"
#include "platform/reportui/PreviewWindow.h"
#include "platform/reportui/ReportPageSetup.h"
#include "platform/reportui/ReportQueryEditor.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/WaitCursor.h"

#include "ui_ReportDesigner.h"

#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QUndoStack>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rz::report {

namespace {

/// One step of the undo stack: the report before and after a change.
class ReportChange : public QUndoCommand
{
public:
    // sceneInSync true means the scene items already show the state after the change, as after a
    // drag, so the first redo only needs to repaint.
    ReportChange(ReportDesigner &designer, const QString &text, Report before, Report after, bool sceneInSync)
        : QUndoCommand(text), m_designer(designer), m_before(std::move(before)), m_after(std::move(after)),
          m_sceneInSync(sceneInSync)
    {
    }
    // QUndoStack::push calls redo at once, so this first call is what applies every edit; later
    // calls come after an undo.
    void redo() override
    {
        // The report is applied whole, so one step can change any number of objects, bands or
        // pages at once.
        m_designer.applyReport(m_after, m_sceneInSync);
        // After an undo the scene shows the state before the change, so every later redo must
        // rebuild the scene and not just repaint it.
        m_sceneInSync = false;
    }
    // Undo always rebuilds, since the scene never shows the state before the change at that point.
    void undo() override { m_designer.applyReport(m_before, false); }

private:
    // The stack is a child of the designer, so the designer outlives every command that refers to
    // it.
    ReportDesigner &m_designer;
    // Each step holds two full copies of the report; the stack's limit of 200 steps bounds how
    // many are kept.
    Report m_before;
    Report m_after;
    bool m_sceneInSync;
};

// armTool pairs m_tools[i] with toolKinds[i], and buildToolbox makes the buttons in this order, so
// the two must stay in step.
const ObjectKind toolKinds[] = {ObjectKind::Text,    ObjectKind::RichText, ObjectKind::Line,   ObjectKind::Rectangle,
                                ObjectKind::Picture, ObjectKind::CheckBox, ObjectKind::Barcode};

// The order of the entries in both band insertion menus; where a band lands in the page is decided
// by insertBand, not by this order.
const BandKind bandKinds[] = {BandKind::ReportTitle, BandKind::PageHeader,  BandKind::ColumnHeader,
                              BandKind::GroupHeader, BandKind::MasterData,  BandKind::DetailData,
                              BandKind::DataFooter,  BandKind::GroupFooter, BandKind::ColumnFooter,
                              BandKind::Summary,     BandKind::PageFooter};

/// The prefix of the names the designer gives the objects of a kind, and the kind's caption.
struct KindTexts
{
    // The object kind this entry describes; textsOf finds the entry by it.
    ObjectKind kind;
    // Used for the default object names (prefix plus a number) and in the tool buttons' object
    // names.
    const char *prefix;
    // Shown as the object's caption in the toolbox and the property grid.
    const char *caption; // UTF-8
};
// textsOf expects an entry here for every kind it is asked about; the captions hold accented
// letters, hence the UTF-8 decoding.
const KindTexts kindTexts[] = {
    {ObjectKind::Text, "Texte", "Texte"},
    {ObjectKind::RichText, "TexteEnrichi", "Texte enrichi"},
    {ObjectKind::Line, "Ligne", "Ligne"},
    {ObjectKind::Rectangle, "Rectangle", "Rectangle"},
    {ObjectKind::Picture, "Image", "Image"},
    {ObjectKind::CheckBox, "Case", "Case à cocher"},
    {ObjectKind::Barcode, "CodeBarres", "Code-barres"},
};

// A linear search over the seven entries; the found entry is dereferenced without a check, so the
// kind must be listed above.
const KindTexts &textsOf(ObjectKind kind)
{
    return *std::find_if(std::begin(kindTexts), std::end(kindTexts),
                         [kind](const KindTexts &t) { return t.kind == kind; });
}

// Decoded from UTF-8 like the captions; the prefixes shown are plain ASCII.
QString objectPrefix(ObjectKind kind)
{
    return QString::fromUtf8(textsOf(kind).prefix);
}

/// A name no band and no object of the report bears yet: the prefix and the first
/// free number.
QString uniqueName(const Report &report, const QString &prefix)
{
    // Names are compared upper-cased, so an existing "texte1" makes "Texte1" taken as well.
    QSet<QString> taken;
    // Every page is searched, so the name is unique across the whole report, and bands and objects
    // share one set of names.
    for (const Page &page : report.pages) {
        for (const Band &band : page.bands) {
            taken.insert(band.name.toUpper());
            for (const ReportObject &object : band.objects)
                taken.insert(object.name.toUpper());
        }
    }
    // The first free number, not the largest plus one: with Texte1 and Texte3 taken this gives
    // Texte2.
    int n = 1;
    while (taken.contains((prefix + QString::number(n)).toUpper()))
        ++n;
    return prefix + QString::number(n);
}

// The short text on the frame button of the property grid.
QString frameText(const Frame &frame)
{
    // NoSide says nothing of width, since no line is drawn.
    if (frame.sides == NoSide)
        return QStringLiteral("Aucun");
    // The French locale writes 1.5 as "1,5".
    const QString width = QLocale(QLocale::French).toString(frame.widthPt);
    // With every side set the sides are not listed one by one.
    if (frame.sides == AllSides)
        return QStringLiteral("Tous les côtés, %1 pt").arg(width);
    QStringList sides;
    // This table fixes the order in which the sides are listed: Left and Bottom at 1.5 pt give
    // "gauche, bas, 1,5 pt".
    const std::pair<FrameSide, const char *> names[] = {{LeftSide, "gauche"},
                                                        {TopSide, "haut"},
                                                        {RightSide, "droite"},
                                                        {BottomSide, "bas"}};
    for (const auto &[side, text] : names)
        if (frame.sides & side)
            sides << QString::fromLatin1(text);
    return QStringLiteral("%1, %2 pt").arg(sides.join(QStringLiteral(", ")), width);
}

// The default font gives "Arial, 9,75 pt"; a bold italic font adds ", gras, italique". Underline
// and strike-out are not shown.
QString fontText(const Font &font)
{
    QString text = QStringLiteral("%1, %2 pt").arg(font.family, QLocale(QLocale::French).toString(font.sizePt));
    if (font.bold)
        text += QStringLiteral(", gras");
    if (font.italic)
        text += QStringLiteral(", italique");
    return text;
}

/// Gives the property of that name its value; false for a name it does not know.
bool setObjectValue(ReportObject &o, const QString &name, const QVariant &v)
{
    // Values are made to fit before they are stored: names and styles are trimmed, sizes below 0
    // become 0, and enum values are clamped to their range.
    if (name == QLatin1String("name"))
        o.name = v.toString().trimmed();
    else if (name == QLatin1String("left"))
        o.rectMm.moveLeft(std::max(v.toDouble(), 0.0));
    else if (name == QLatin1String("top"))
        o.rectMm.moveTop(std::max(v.toDouble(), 0.0));
    else if (name == QLatin1String("width"))
        o.rectMm.setWidth(std::max(v.toDouble(), 0.0));
    else if (name == QLatin1String("height"))
        o.rectMm.setHeight(std::max(v.toDouble(), 0.0));
    else if (name == QLatin1String("text"))
        o.text = v.toString();
    else if (name == QLatin1String("format"))
        o.format = v.toString();
    else if (name == QLatin1String("style"))
        o.style = v.toString().trimmed();
    else if (name == QLatin1String("visibleIf"))
        o.visibleIf = v.toString();
    else if (name == QLatin1String("hAlign"))
        o.hAlign = HAlign(std::clamp(v.toInt(), 0, 3));
    else if (name == QLatin1String("vAlign"))
        o.vAlign = VAlign(std::clamp(v.toInt(), 0, 2));
    else if (name == QLatin1String("wordWrap"))
        o.wordWrap = v.toBool();
    else if (name == QLatin1String("stretch"))
        o.stretch = v.toBool();
    else if (name == QLatin1String("font")) {
        // The value is expected to hold a QFont, as the font dialog in fillObjectGrid commits.
        const QFont f = v.value<QFont>();
        o.font.family = f.family();
        // A font sized in pixels reports a point size of -1, so the object keeps its old size
        // instead.
        o.font.sizePt = f.pointSizeF() > 0 ? f.pointSizeF() : o.font.sizePt;
        o.font.bold = f.bold();
        o.font.italic = f.italic();
        o.font.underline = f.underline();
        o.font.strikeOut = f.strikeOut();
    } else if (name == QLatin1String("fontColor"))
        o.font.color = v.value<QColor>();
    else if (name == QLatin1String("fill"))
        o.fill = v.value<QColor>();
    else if (name == QLatin1String("frame")) {
        // The map built by the frame button in fillObjectGrid; the keys must match those written
        // there.
        const QVariantMap m = v.toMap();
        // The mask drops any bits outside the four sides.
        o.frame.sides = m.value(QStringLiteral("sides")).toInt() & AllSides;
        o.frame.widthPt = std::max(m.value(QStringLiteral("widthPt")).toDouble(), 0.0);
        o.frame.color = m.value(QStringLiteral("color")).value<QColor>();
        // The frame style combo lists four entries, so its indexes 0 to 3 map onto LineStyle.
        o.frame.style = LineStyle(std::clamp(m.value(QStringLiteral("style")).toInt(), 0, 3));
    } else if (name == QLatin1String("frameSides"))
        o.frame.sides = v.toInt() & AllSides;
    else if (name == QLatin1String("frameWidth"))
        o.frame.widthPt = std::max(v.toDouble(), 0.0);
    else if (name == QLatin1String("frameColor"))
        o.frame.color = v.value<QColor>();
    else if (name == QLatin1String("frameStyle"))
        o.frame.style = LineStyle(std::clamp(v.toInt(), 0, 3));
    else if (name == QLatin1String("barcode"))
        o.barcode = BarcodeType(std::clamp(v.toInt(), 0, 1));
    else if (name == QLatin1String("picture"))
        o.picture = v.toByteArray();
    else
        return false;
    // Reached only for a known name; setObjectProperty uses this on a blank object to refuse
    // unknown names before it changes anything.
    return true;
}

// The band counterpart of setObjectValue: trims names, keeps the height at 0 or more and the
// column count at 1 or more; false for an unknown name.
bool setBandValue(Band &b, const QString &name, const QVariant &v)
{
    if (name == QLatin1String("name"))
        b.name = v.toString().trimmed();
    else if (name == QLatin1String("height"))
        b.heightMm = std::max(v.toDouble(), 0.0);
    else if (name == QLatin1String("visibleIf"))
        b.visibleIf = v.toString();
    else if (name == QLatin1String("stretch"))
        b.stretch = v.toBool();
    else if (name == QLatin1String("dataSource"))
        b.dataSource = v.toString().trimmed();
    else if (name == QLatin1String("columns"))
        b.columns = std::max(v.toInt(), 1);
    else if (name == QLatin1String("condition"))
        b.condition = v.toString();
    else if (name == QLatin1String("newPageOnBreak"))
        b.newPageOnBreak = v.toBool();
    else
        return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- names

QString ReportDesigner::captionFor(const QString &description)
{
    // The designer's window title, made of the report's file name.
    return QStringLiteral("Concepteur - ") + description;
}

// The font given to every new object.
Font ReportDesigner::defaultFont()
{
    Font font;
    font.family = QStringLiteral("Arial");
    // 13 × 72 / 96 gives 9.75 points.
    font.sizePt = 13 * 72.0 / 96.0; // 13 pixels at 96 pixels per inch
    return font;
}

QString ReportDesigner::fieldExpression(const QString &source, const QString &field)
{
    // For source Clients and field Nom this gives [<Clients."Nom">]; the field name is quoted, the
    // source name is not.
    return QStringLiteral("[<%1.\"%2\">]").arg(source, field);
}

// The data tree puts each in brackets as its expression, so Page becomes [Page].
QStringList ReportDesigner::systemVariables()
{
    return {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Page"), QStringLiteral("TotalPages"),
            QStringLiteral("Line")};
}

// The captions of the band kinds, used in the insertion menus, undo texts and the selection label.
QString ReportDesigner::bandCaption(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return QStringLiteral("Titre de l'état");
    case BandKind::PageHeader:
        return QStringLiteral("En-tête de page");
    case BandKind::ColumnHeader:
        return QStringLiteral("En-tête de colonne");
    case BandKind::GroupHeader:
        return QStringLiteral("En-tête de groupe");
    case BandKind::MasterData:
        return QStringLiteral("Données maître");
    case BandKind::DetailData:
        return QStringLiteral("Données détail");
    case BandKind::DataFooter:
        return QStringLiteral("Pied de données");
    case BandKind::GroupFooter:
        return QStringLiteral("Pied de groupe");
    case BandKind::ColumnFooter:
        return QStringLiteral("Pied de colonne");
    case BandKind::Summary:
        return QStringLiteral("Résumé de l'état");
    case BandKind::PageFooter:
        return QStringLiteral("Pied de page");
    }
    // Reached only for a value outside the enum; it gives an empty caption.
    return {};
}

QString ReportDesigner::objectCaption(ObjectKind kind)
{
    // Relies on textsOf, so the kind must have an entry in kindTexts.
    return QString::fromUtf8(textsOf(kind).caption);
}

// The grid shows these rows in this order: geometry first, visibleIf last. setObjectProperty also
// uses the list to decide which of the selected objects take a property.
QStringList ReportDesigner::objectProperties(ObjectKind kind)
{
    QStringList names{QStringLiteral("name"), QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("width"),
                      QStringLiteral("height")};
    // "frame" stands for the whole frame; setObjectProperty lets frameSides, frameWidth and the
    // other parts through for any kind that lists it.
    const QString frame = QStringLiteral("frame");
    switch (kind) {
    case ObjectKind::Text:
        names << QStringLiteral("text") << QStringLiteral("format") << QStringLiteral("hAlign")
              << QStringLiteral("vAlign") << QStringLiteral("wordWrap") << QStringLiteral("stretch")
              << QStringLiteral("style") << QStringLiteral("font") << QStringLiteral("fontColor")
              << QStringLiteral("fill") << frame;
        break;
    case ObjectKind::RichText:
        names << QStringLiteral("text") << QStringLiteral("stretch") << QStringLiteral("style")
              << QStringLiteral("font") << QStringLiteral("fill") << frame;
        break;
    // A line has no frame button, only its width, colour and style, which apply to the line
    // itself.
    case ObjectKind::Line:
        names << QStringLiteral("frameWidth") << QStringLiteral("frameColor") << QStringLiteral("frameStyle");
        break;
    case ObjectKind::Rectangle:
        names << QStringLiteral("style") << QStringLiteral("fill") << frame;
        break;
    case ObjectKind::Picture:
        names << QStringLiteral("text") << QStringLiteral("picture") << frame;
        break;
    case ObjectKind::CheckBox:
        names << QStringLiteral("text") << QStringLiteral("fontColor");
        break;
    case ObjectKind::Barcode:
        names << QStringLiteral("text") << QStringLiteral("barcode") << QStringLiteral("fontColor")
              << QStringLiteral("fill");
        break;
    }
    names << QStringLiteral("visibleIf");
    return names;
}

// Only data bands take a source and columns, and only group headers take a condition and a page
// break.
QStringList ReportDesigner::bandProperties(BandKind kind)
{
    QStringList names{QStringLiteral("name"), QStringLiteral("height")};
    if (kind == BandKind::MasterData || kind == BandKind::DetailData)
        names << QStringLiteral("dataSource") << QStringLiteral("columns");
    if (kind == BandKind::GroupHeader)
        names << QStringLiteral("condition") << QStringLiteral("newPageOnBreak");
    names << QStringLiteral("stretch") << QStringLiteral("visibleIf");
    return names;
}

// Captions of the property names, in French, for the grid rows and the undo texts.
QString ReportDesigner::propertyCaption(const QString &name)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("name"), QStringLiteral("Nom")},
        {QStringLiteral("left"), QStringLiteral("Gauche (mm)")},
        {QStringLiteral("top"), QStringLiteral("Haut (mm)")},
        {QStringLiteral("width"), QStringLiteral("Largeur (mm)")},
        {QStringLiteral("height"), QStringLiteral("Hauteur (mm)")},
        {QStringLiteral("text"), QStringLiteral("Texte")},
        {QStringLiteral("format"), QStringLiteral("Format d'affichage")},
        {QStringLiteral("hAlign"), QStringLiteral("Alignement horizontal")},
        {QStringLiteral("vAlign"), QStringLiteral("Alignement vertical")},
        {QStringLiteral("wordWrap"), QStringLiteral("Retour à la ligne")},
        {QStringLiteral("stretch"), QStringLiteral("Hauteur extensible")},
        {QStringLiteral("style"), QStringLiteral("Style")},
        {QStringLiteral("font"), QStringLiteral("Police")},
        {QStringLiteral("fontColor"), QStringLiteral("Couleur du texte")},
        {QStringLiteral("fill"), QStringLiteral("Fond")},
        {QStringLiteral("frame"), QStringLiteral("Cadre")},
        {QStringLiteral("frameSides"), QStringLiteral("Côtés du cadre")},
        {QStringLiteral("frameWidth"), QStringLiteral("Epaisseur du cadre (pt)")},
        {QStringLiteral("frameColor"), QStringLiteral("Couleur du cadre")},
        {QStringLiteral("frameStyle"), QStringLiteral("Trait du cadre")},
        {QStringLiteral("barcode"), QStringLiteral("Type de code")},
        {QStringLiteral("picture"), QStringLiteral("Image incorporée")},
        {QStringLiteral("visibleIf"), QStringLiteral("Visible si")},
        {QStringLiteral("dataSource"), QStringLiteral("Source de données")},
        {QStringLiteral("columns"), QStringLiteral("Colonnes")},
        {QStringLiteral("condition"), QStringLiteral("Condition de groupe")},
        {QStringLiteral("newPageOnBreak"), QStringLiteral("Nouvelle page à chaque groupe")},
    };
    // A name with no caption is shown as it stands.
    return captions.value(name, name);
}

// A new object at posMm with the default font and a size that depends on its kind; it has no name
// yet, which addObject gives it.
ReportObject ReportDesigner::newObject(ObjectKind kind, QPointF posMm)
{
    ReportObject o;
    o.kind = kind;
    o.font = defaultFont();
    // 30 × 5 mm unless the kind below sets another size; only a line has no height.
    QSizeF size(30, 5);
    switch (kind) {
    case ObjectKind::Text:
        break;
    case ObjectKind::RichText:
        size = QSizeF(50, 15);
        o.wordWrap = true;
        break;
    case ObjectKind::Line:
        size = QSizeF(30, 0);
        break;
    case ObjectKind::Rectangle:
        size = QSizeF(30, 15);
        o.frame.sides = AllSides;
        break;
    case ObjectKind::Picture:
        size = QSizeF(20, 20);
        o.frame.sides = AllSides;
        break;
    case ObjectKind::CheckBox:
        size = QSizeF(5, 5);
        break;
    case ObjectKind::Barcode:
        size = QSizeF(40, 12);
        // A new barcode starts with the text 123456 as Code128.
        o.text = QStringLiteral("123456");
        o.barcode = BarcodeType::Code128;
        break;
    }
    o.rectMm = QRectF(posMm, size);
    return o;
}

// ---------------------------------------------------------------- window

ReportDesigner::ReportDesigner(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::ReportDesigner>())
{
    // The widgets from the form come first; everything below places or connects them.
    ui->setupUi(this);
    // Closing only hides the window: exec waits for the Hide event, and the caller still holds the
    // window afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Parented to the window, so the stack goes with it; the destructor silences it first.
    m_undo = new QUndoStack(this);
    m_undo->setUndoLimit(200);
    // The scene reads the designer's report through the reference it is given.
    m_scene = new DesignScene(*this);
    ui->view->setScene(m_scene);
    ui->view->setRenderHint(QPainter::Antialiasing);
    m_tabs = new QTabBar(ui->centralWidget);
    m_tabs->setObjectName(QStringLiteral("tabPages"));
    m_tabs->setExpanding(false);
    ui->centralLayout->insertWidget(0, m_tabs);
    // Ignored while m_building, which updatePageTabs sets, and when the tab is the page already
    // shown, so a tab set from code never rebuilds the scene a second time.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_building && index >= 0 && index != m_page)
            showPage(index);
    });
    // While m_building the scene changes its own selection, and select refreshes the grid once at
    // its end instead of once per item.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        if (m_building)
            return;
        refreshPropertyGrid();
        updateActions();
    });
    // Fires when the stack reaches or leaves its saved step, as after save or an undo back to it.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this] { updateCaption(); });
    buildMenus();
    buildToolbox();
    ui->gridProperties->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->treeData->setMinimumWidth(220);
    // The page takes the room the panels leave.
    resizeDocks({ui->dockData}, {330}, Qt::Horizontal);
    // An empty report gets one blank page and a clear undo stack, so the window never shows no
    // page.
    setReport(Report());
}

ReportDesigner::~ReportDesigner()
{
    // The undo stack tells its changes as the base destructor frees it: this
    // window is gone by then, and what listens (the styles panel) would read
    // its report. It goes silent.
    m_undo->blockSignals(true);
    // The scene's items read the report while they go: they go first.
    m_building = true;
    // The view lets go of the scene before the scene is deleted.
    ui->view->setScene(nullptr);
    delete m_scene;
    m_scene = nullptr;
}

void ReportDesigner::buildMenus()
{
    // The stack keeps the text and the enabled state of these actions in step with what can be
    // undone or redone.
    QAction *undo = m_undo->createUndoAction(this, QStringLiteral("Annuler"));
    undo->setObjectName(QStringLiteral("aUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_undo->createRedoAction(this, QStringLiteral("Rétablir"));
    redo->setObjectName(QStringLiteral("aRedo"));
    redo->setShortcut(QKeySequence::Redo);
    // Undo and redo go ahead of Delete in the Edit menu, with a separator between them.
    ui->menuEdit->insertActions(ui->aDelete, {undo, redo});
    ui->menuEdit->insertSeparator(ui->aDelete);
    ui->toolBar->addAction(undo);
    ui->toolBar->addAction(redo);

    QMenu *insert = new QMenu(QStringLiteral("&Insérer une bande"), this);
    insert->setObjectName(QStringLiteral("menuInsertBand"));
    // One entry per band kind; each inserts into the page shown.
    for (BandKind kind : bandKinds)
        insert->addAction(bandCaption(kind), this, guarded([this, kind] { insertBand(kind); }));
    ui->menuBands->insertMenu(ui->aDeleteBand, insert);

    connect(ui->aSave, &QAction::triggered, this, guarded([this] { save(); }));
    connect(ui->aSaveAs, &QAction::triggered, this, guarded([this] { saveAs(); }));
    connect(ui->aPreview, &QAction::triggered, this, guarded([this] { preview(); }));
    // Closing goes through closeEvent, which may ask to save or refuse to close.
    connect(ui->aClose, &QAction::triggered, this, &QWidget::close);
    connect(ui->aDelete, &QAction::triggered, this, guarded([this] { deleteSelection(); }));
    // Only later snapping is affected; objects already placed stay where they are.
    connect(ui->aSnap, &QAction::toggled, this, [this](bool on) { m_snap = on; });
    // Only the first band in the sorted selection is deleted.
    connect(ui->aDeleteBand, &QAction::triggered, this, guarded([this] {
                for (const DesignAddress &a : selection())
                    if (a.object < 0) {
                        deleteBand(a.band);
                        return;
                    }
            }));
    connect(ui->aPageSetup, &QAction::triggered, this, guarded([this] { editPageSetup(); }));
    connect(ui->aQueries, &QAction::triggered, this, guarded([this] { editQueries(); }));
    // The page is appended through the undo stack, which applies it at once, so showPage below
    // finds it as the last index.
    connect(ui->aAddPage, &QAction::triggered, this, guarded([this] {
                Report after = m_report;
                after.pages.append(Page());
                pushChange(QStringLiteral("Ajouter une page"), after);
                showPage(int(m_report.pages.size()) - 1);
            }));
    connect(ui->aDeletePage, &QAction::triggered, this, guarded([this] {
                // A report never loses its last page.
                if (m_report.pages.size() < 2)
                    return;
                Report after = m_report;
                // If the page shown was the last, applyReport moves m_page back onto the new last
                // page.
                after.pages.removeAt(m_page);
                pushChange(QStringLiteral("Supprimer la page"), after);
            }));
    connect(ui->treeData, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // The queries node is recognised by the tag set in buildDataTree, not by its caption;
        // double-clicking any query under it opens the query editor.
        if (item && item->parent() && item->parent()->data(0, Qt::UserRole).toString() == QLatin1String("queries"))
            runGuarded([this] { editQueries(); });
    });
}

// Makes one checkable button per tool kind, in toolKinds order, in a column inside the toolbox.
void ReportDesigner::buildToolbox()
{
    auto *layout = new QVBoxLayout(ui->toolbox);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (ObjectKind kind : toolKinds) {
        auto *button = new QToolButton(ui->toolbox);
        // Named from the kind's prefix, such as toolTexte.
        button->setObjectName(QStringLiteral("tool") + objectPrefix(kind));
        button->setText(objectCaption(kind));
        button->setToolTip(
            QStringLiteral("Placer un objet « %1 » : cliquer ensuite dans une bande").arg(objectCaption(kind)));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Clicking the checked button again unchecks it and disarms the tool.
        connect(button, &QToolButton::clicked, this, [this, kind](bool on) {
            if (on)
                armTool(kind);
            else
                disarmTool();
        });
        layout->addWidget(button);
        m_tools.append(button);
    }
}

// Only the button of that kind stays checked, so one tool is armed at a time; the cross cursor
// marks the view while it is.
void ReportDesigner::armTool(ObjectKind kind)
{
    m_toolArmed = true;
    m_tool = kind;
    for (int i = 0; i < m_tools.size(); ++i)
        m_tools[i]->setChecked(toolKinds[i] == kind);
    ui->view->viewport()->setCursor(Qt::CrossCursor);
}

// Unchecks every button and gives the view back its own cursor.
void ReportDesigner::disarmTool()
{
    m_toolArmed = false;
    for (QToolButton *button : std::as_const(m_tools))
        button->setChecked(false);
    ui->view->viewport()->unsetCursor();
}

// A null factory leaves the designer without a styles panel.
void ReportDesigner::setStylePanelFactory(const StylePanelFactory &factory)
{
    if (!factory)
        return;
    auto *dock = new QDockWidget(QStringLiteral("Styles"), this);
    dock->setObjectName(QStringLiteral("dockStyles"));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // The factory gets the designer, so the panel can reach its report.
    m_stylePanel = factory(*this);
    dock->setWidget(m_stylePanel);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // The styles panel shares a tab area with the properties panel, and the properties stay in
    // front.
    tabifyDockWidget(ui->dockProperties, dock);
    ui->dockProperties->raise();
}

// Save and Save as are enabled only while a hook is set.
void ReportDesigner::setSaveHook(SaveHook hook)
{
    m_saveHook = std::move(hook);
    updateActions();
}

// Preview is enabled only while a preparer is set.
void ReportDesigner::setPreparer(Preparer preparer)
{
    m_preparer = std::move(preparer);
    updateActions();
}

// The registry is kept by pointer and read again when a band's source list is filled, so it must
// stay alive while the designer uses it.
void ReportDesigner::setSources(const DataSourceRegistry *sources)
{
    m_sources = sources;
    buildDataTree();
}

// Builds three top nodes: the registered sources with their fields, the report's queries, and the
// system variables. Field and variable items carry their expression under ExpressionRole for
// dragging into a band.
void ReportDesigner::buildDataTree()
{
    QTreeWidget *tree = ui->treeData;
    tree->clear();
    auto *sources = new QTreeWidgetItem(tree, {QStringLiteral("Sources de données")});
    sources->setData(0, Qt::UserRole, QStringLiteral("sources"));
    if (m_sources) {
        for (const DataSourceRegistry::Entry &entry : m_sources->entries()) {
            // The user name is shown when there is one, else the registry name; the expression
            // always uses the registry name.
            auto *source = new QTreeWidgetItem(sources, {entry.userName.isEmpty() ? entry.name : entry.userName});
            source->setToolTip(0, entry.description.isEmpty() ? entry.name : entry.description);
            // A source with no object is listed without fields.
            if (!entry.source)
                continue;
            for (const SourceField &field : entry.source->fields()) {
                auto *item = new QTreeWidgetItem(source, {field.name});
                item->setData(0, DesignDataTree::ExpressionRole, fieldExpression(entry.name, field.name));
            }
        }
    }
    auto *queries = new QTreeWidgetItem(tree, {QStringLiteral("Requêtes de l'état")});
    // The tag that the double-click handler checks for.
    queries->setData(0, Qt::UserRole, QStringLiteral("queries"));
    for (const ReportQuery &query : std::as_const(m_report.queries)) {
        auto *item = new QTreeWidgetItem(queries, {query.name});
        item->setToolTip(0, query.sql);
    }
    auto *variables = new QTreeWidgetItem(tree, {QStringLiteral("Variables système")});
    for (const QString &variable : systemVariables()) {
        auto *item = new QTreeWidgetItem(variables, {variable});
        item->setData(0, DesignDataTree::ExpressionRole, QStringLiteral("[%1]").arg(variable));
    }
    sources->setExpanded(true);
    queries->setExpanded(true);
    variables->setExpanded(true);
}

// Follows a path of captions from the top level down, such as {"Variables système", "Page"},
// taking the first item of each name; null when any step is not found or the path is empty.
QTreeWidgetItem *ReportDesigner::dataTreeItem(const QStringList &path) const
{
    QTreeWidgetItem *found = nullptr;
    for (const QString &name : path) {
        QTreeWidgetItem *next = nullptr;
        const int count = found ? found->childCount() : ui->treeData->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem *item = found ? found->child(i) : ui->treeData->topLevelItem(i);
            if (item->text(0) == name)
                next = item;
        }
        if (!next)
            return nullptr;
        found = next;
    }
    return found;
}

// The tree builds the drag data for the item; null for no item.
QMimeData *ReportDesigner::dataTreeMimeData(QTreeWidgetItem *item) const
{
    return item ? ui->treeData->mimeData({item}) : nullptr;
}

// ---------------------------------------------------------------- the report

void ReportDesigner::setReport(const Report &report)
{
    m_report = report;
    // Every other method reads m_report.pages[m_page], so at least one page must exist.
    if (m_report.pages.isEmpty())
        m_report.pages.append(Page());
    // The steps of the previous report refer to it and must not be undone onto this one.
    m_undo->clear();
    m_page = 0;
    rebuildScene();
    updatePageTabs();
    buildDataTree();
    updateCaption();
    refreshPropertyGrid();
    updateActions();
}

bool ReportDesigner::isModified() const
{
    return !m_undo->isClean();
}

// A page index out of range is ignored and the page shown stays.
void ReportDesigner::showPage(int page)
{
    if (page < 0 || page >= m_report.pages.size())
        return;
    m_page = page;
    rebuildScene();
    updatePageTabs();
    refreshPropertyGrid();
    updateActions();
}

// Tabs are added or removed at the end only, so they keep their "Page n" names in order;
// m_building keeps the tab signal from calling showPage.
void ReportDesigner::updatePageTabs()
{
    m_building = true;
    while (m_tabs->count() > m_report.pages.size())
        m_tabs->removeTab(m_tabs->count() - 1);
    while (m_tabs->count() < m_report.pages.size())
        m_tabs->addTab(QStringLiteral("Page %1").arg(m_tabs->count() + 1));
    m_tabs->setCurrentIndex(m_page);
    m_building = false;
}

void ReportDesigner::updateCaption()
{
    setWindowTitle(captionFor(m_report.fileName));
}

// Delete needs any selection and Delete band needs a band in it; a page can be deleted only while
// there are at least two.
void ReportDesigner::updateActions()
{
    const QList<DesignAddress> selected = selection();
    const bool band =
        std::any_of(selected.begin(), selected.end(), [](const DesignAddress &a) { return a.object < 0; });
    ui->aDelete->setEnabled(!selected.isEmpty());
    ui->aDeleteBand->setEnabled(band);
    ui->aDeletePage->setEnabled(m_report.pages.size() > 1);
    ui->aSave->setEnabled(bool(m_saveHook));
    ui->aSaveAs->setEnabled(bool(m_saveHook));
    ui->aPreview->setEnabled(bool(m_preparer));
}

// The selection is kept by address across the rebuild; select drops those on other pages, as when
// the page changes.
void ReportDesigner::rebuildScene()
{
    // On the first build the scene has no items, so there is no selection to keep.
    const QList<DesignAddress> selected = m_scene->items().isEmpty() ? QList<DesignAddress>() : selection();
    m_building = true;
    m_scene->build(m_page);
    m_building = false;
    select(selected);
}

// Puts a report from the undo stack in place and refreshes everything that shows it.
void ReportDesigner::applyReport(const Report &report, bool sceneInSync)
{
    // Compared before the report is replaced, so the data tree is rebuilt only when the queries
    // have changed.
    const bool queriesChanged = report.queries != m_report.queries;
    // Taken from the scene before it is rebuilt, since the rebuild deletes the selected items.
    const QList<DesignAddress> selected = selection();
    m_report = report;
    // With three pages and the third shown, undoing the page addition leaves two, so m_page goes
    // from 2 to 1.
    if (m_page >= m_report.pages.size())
        m_page = int(m_report.pages.size()) - 1;
    if (sceneInSync) {
        // The items already show the change, so they are only repainted.
        m_scene->update();
    } else {
        m_building = true;
        m_scene->build(m_page);
        m_building = false;
        select(selected);
    }
    updatePageTabs();
    if (queriesChanged)
        buildDataTree();
    updateCaption();
    refreshPropertyGrid();
    updateActions();
}

void ReportDesigner::pushChange(const QString &text, const Report &after, bool sceneInSync)
{
    // An edit that changes nothing adds no undo step and does not mark the report modified.
    if (after == m_report)
        return;
    // push runs the command's redo, which applies the change through applyReport.
    m_undo->push(new ReportChange(*this, text, m_report, after, sceneInSync));
}

// Rounds to the nearest grid line: with a 2.5 mm grid, 7.4 mm becomes 7.5 mm; with snapping off or
// no grid the value stays as it is.
double ReportDesigner::snap(double mm) const
{
    if (!m_snap || m_gridMm <= 0)
        return mm;
    return std::round(mm / m_gridMm) * m_gridMm;
}

// ---------------------------------------------------------------- selection

void ReportDesigner::select(const QList<DesignAddress> &addresses)
{
    m_building = true;
    m_scene->clearSelection();
    for (const DesignAddress &a : addresses) {
        if (a.page != m_page)
            continue;
        if (a.object < 0) {
            if (DesignBandItem *band = m_scene->bandItem(a.band))
                band->setSelected(true);
        } else if (DesignObjectItem *item = m_scene->objectItem(a)) {
            item->setSelected(true);
        }
    }
    m_building = false;
    refreshPropertyGrid();
    updateActions();
}

QList<DesignAddress> ReportDesigner::selection() const
{
    QList<DesignAddress> addresses;
    // Items that are neither objects nor bands are not part of the selection.
    for (QGraphicsItem *item : m_scene->selectedItems()) {
        if (auto *object = dynamic_cast<DesignObjectItem *>(item))
            addresses.append(object->address());
        else if (auto *band = dynamic_cast<DesignBandItem *>(item))
            addresses.append(DesignAddress{band->page(), band->band(), -1});
    }
    // Sorted by page, band and object; a band (object -1) comes before its own objects, and
    // deleteSelection relies on this order to remove from the back.
    std::sort(addresses.begin(), addresses.end(), [](const DesignAddress &a, const DesignAddress &b) {
        return std::tie(a.page, a.band, a.object) < std::tie(b.page, b.band, b.object);
    });
    return addresses;
}

// Null for any index out of range, and so for a band's address as well.
const ReportObject *ReportDesigner::object(const DesignAddress &a) const
{
    if (a.page < 0 || a.page >= m_report.pages.size())
        return nullptr;
    const Page &page = m_report.pages[a.page];
    if (a.band < 0 || a.band >= page.bands.size())
        return nullptr;
    const Band &band = page.bands[a.band];
    if (a.object < 0 || a.object >= band.objects.size())
        return nullptr;
    return &band.objects[a.object];
}

// ---------------------------------------------------------------- editing

DesignAddress ReportDesigner::addObject(int band, const ReportObject &object)
{
    Page &page = m_report.pages[m_page];
    // Objects live only in bands, so a page without that band refuses the object.
    if (band < 0 || band >= page.bands.size())
        throw Exception(
            QStringLiteral("Insérez d'abord une bande dans la page : les objets se placent dans les bandes."));
    Report after = m_report;
    ReportObject o = object;
    // A named object keeps its name even if another object already bears it.
    if (o.name.isEmpty())
        o.name = uniqueName(after, objectPrefix(o.kind));
    after.pages[m_page].bands[band].objects.append(o);
    // The object is appended, so its index is the last of the band.
    const DesignAddress address{m_page, band, int(after.pages[m_page].bands[band].objects.size()) - 1};
    pushChange(QStringLiteral("Ajouter « %1 »").arg(o.name), after);
    // Called after the push, so the scene has been rebuilt and holds the new item.
    select({address});
    return address;
}

// Makes a text object holding the dropped text at the drop point; empty text or a band out of
// range adds nothing and gives an address with band -1.
DesignAddress ReportDesigner::dropText(int band, const QString &text, QPointF posMm)
{
    if (band < 0 || band >= m_report.pages[m_page].bands.size() || text.isEmpty())
        return DesignAddress{m_page, -1, -1};
    ReportObject o =
        newObject(ObjectKind::Text, QPointF(snap(std::max(posMm.x(), 0.0)), snap(std::max(posMm.y(), 0.0))));
    o.text = text;
    // The box fits the text at the default font, as far as the page allows.
    const Page &page = m_report.pages[m_page];
    const double pageWidthMm = page.widthMm() - page.leftMarginMm - page.rightMarginMm;
    // The text's layout width turned into millimetres, plus the gap on each side.
    const double textMm = QFontMetricsF(layoutFont(o.font)).horizontalAdvance(text) / LayoutUnitsPerMm + 2 * TextGapMm;
    // Rounded up to whole millimetres, never narrower than the default 30 mm, never wider than the
    // page between its margins: a text of 41.3 mm gives a 42 mm box.
    o.rectMm.setWidth(std::min(std::max(o.rectMm.width(), std::ceil(textMm)), pageWidthMm));
    // A box that would pass the right margin moves left until its right edge meets it.
    if (o.rectMm.right() > pageWidthMm)
        o.rectMm.moveLeft(std::max(pageWidthMm - o.rectMm.width(), 0.0));
    const double bandHeight = page.bands[band].heightMm;
    // A box lower than the band moves up so its bottom meets the band's bottom.
    if (o.rectMm.bottom() > bandHeight)
        o.rectMm.moveTop(std::max(bandHeight - o.rectMm.height(), 0.0));
    return addObject(band, o);
}

DesignAddress ReportDesigner::dropMimeData(int band, const QMimeData &mime, QPointF posMm)
{
    // The drag data under DesignDataTree's type is read as UTF-8; data of another type gives an
    // empty text and adds nothing.
    return dropText(band, QString::fromUtf8(mime.data(DesignDataTree::mimeType())), posMm);
}

// Applies the change to each addressed object of a copy of the report and gives the copy;
// addresses that no longer point at an object are skipped.
Report ReportDesigner::withObjects(const QList<DesignAddress> &addresses,
                                   const std::function<void(ReportObject &)> &change) const
{
    Report after = m_report;
    for (const DesignAddress &a : addresses) {
        if (!object(a))
            continue;
        change(after.pages[a.page].bands[a.band].objects[a.object]);
    }
    return after;
}

// Moves every selected object by the offset, as one undo step; bands in the selection are skipped.
void ReportDesigner::moveSelection(double dxMm, double dyMm)
{
    Report after = m_report;
    for (const DesignAddress &a : selection()) {
        if (!object(a))
            continue;
        const Page &page = after.pages[a.page];
        const double widthMm = page.widthMm() - page.leftMarginMm - page.rightMarginMm;
        const double heightMm = page.bands[a.band].heightMm;
        // As a drag does, the move stays inside the band.
        QRectF &r = after.pages[a.page].bands[a.band].objects[a.object].rectMm;
        // In a band 10 mm high, an object 5 mm high at 4 mm moved down 3 mm stops at 5 mm; the
        // inner max keeps clamp's upper bound at or above 0 when the object is larger than the
        // area.
        r.moveTo(std::clamp(snap(r.x() + dxMm), 0.0, std::max(widthMm - r.width(), 0.0)),
                 std::clamp(snap(r.y() + dyMm), 0.0, std::max(heightMm - r.height(), 0.0)));
    }
    pushChange(QStringLiteral("Déplacer"), after);
}

// Sets an object's rectangle, as a drag or resize ends; x, y, width and height are each kept at 0
// or more and snapped.
void ReportDesigner::setObjectRect(const DesignAddress &address, const QRectF &rectMm)
{
    const ReportObject *o = object(address);
    if (!o)
        return;
    const QRectF snapped(snap(std::max(rectMm.x(), 0.0)), snap(std::max(rectMm.y(), 0.0)),
                         snap(std::max(rectMm.width(), 0.0)), snap(std::max(rectMm.height(), 0.0)));
    // The undo text says resize when the size changed, move otherwise.
    const bool resized = snapped.size() != o->rectMm.size();
    pushChange(resized ? QStringLiteral("Redimensionner") : QStringLiteral("Déplacer"),
               withObjects({address}, [snapped](ReportObject &object) { object.rectMm = snapped; }));
}

// Sets a property on every selected object whose kind offers it, as one undo step: fill given to a
// text and a line changes only the text.
void ReportDesigner::setObjectProperty(const QString &name, const QVariant &value)
{
    QList<DesignAddress> objects = selection();
    objects.removeIf([](const DesignAddress &a) { return a.object < 0; });
    if (objects.isEmpty())
        throw Exception(QStringLiteral("Aucun objet n'est sélectionné."));
    // Trying the name on a blank object refuses an unknown property before anything is changed.
    ReportObject probe;
    if (!setObjectValue(probe, name, value))
        throw Exception(QStringLiteral("La propriété « %1 » n'existe pas.").arg(name));
    Report after = withObjects(objects, [&](ReportObject &o) {
        // The frame's parts go with the frame.
        const QStringList names = objectProperties(o.kind);
        if (names.contains(name) ||
            (name.startsWith(QLatin1String("frame")) && names.contains(QStringLiteral("frame"))))
            setObjectValue(o, name, value);
    });
    // A new style reference is worked into the copy before the push, so undo takes back both
    // together.
    if (name == QLatin1String("style"))
        applyStyles(after);
    pushChange(QStringLiteral("Modifier « %1 »").arg(propertyCaption(name)), after);
}

// Sets a property of the first band in the sorted selection, as one undo step.
void ReportDesigner::setBandProperty(const QString &name, const QVariant &value)
{
    const QList<DesignAddress> selected = selection();
    const auto band =
        std::find_if(selected.begin(), selected.end(), [](const DesignAddress &a) { return a.object < 0; });
    if (band == selected.end())
        throw Exception(QStringLiteral("Aucune bande n'est sélectionnée."));
    Report after = m_report;
    if (!setBandValue(after.pages[band->page].bands[band->band], name, value))
        throw Exception(QStringLiteral("La propriété « %1 » n'existe pas.").arg(name));
    // Taken again after the change, now holding the new value.
    Band &b = after.pages[band->page].bands[band->band];
    if (name == QLatin1String("height")) {
        // Objects keep inside the band that holds them.
        for (ReportObject &o : b.objects) {
            if (o.rectMm.bottom() > b.heightMm)
                o.rectMm.moveTop(std::max(b.heightMm - o.rectMm.height(), 0.0));
        }
    }
    pushChange(QStringLiteral("Modifier « %1 »").arg(propertyCaption(name)), after);
}

// With objects selected, only they are deleted and selected bands are left; with only bands
// selected, the first of them is deleted.
void ReportDesigner::deleteSelection()
{
    const QList<DesignAddress> selected = selection();
    QList<DesignAddress> objects = selected;
    objects.removeIf([](const DesignAddress &a) { return a.object < 0; });
    if (objects.isEmpty()) {
        for (const DesignAddress &a : selected)
            if (a.object < 0) {
                deleteBand(a.band);
                return;
            }
        return;
    }
    Report after = m_report;
    // From the last, so that the indexes still to remove stay right.
    for (auto it = objects.crbegin(); it != objects.crend(); ++it)
        after.pages[it->page].bands[it->band].objects.removeAt(it->object);
    // With the selection cleared first, applyReport keeps no addresses, which after the removal
    // could point at other objects.
    m_scene->clearSelection();
    pushChange(QStringLiteral("Supprimer"), after);
}

// The new band goes after the last band whose kind ranks at or before its own in the enum: with
// bands ranked 1, 4 and 10, a band ranked 4 goes in at index 2.
int ReportDesigner::insertBand(BandKind kind)
{
    Report after = m_report;
    QList<Band> &bands = after.pages[m_page].bands;
    int at = 0;
    for (int i = 0; i < bands.size(); ++i)
        if (int(bands[i].kind) <= int(kind))
            at = i + 1;
    Band band;
    band.kind = kind;
    // Named after its kind with the first free number.
    band.name = uniqueName(after, bandKindName(kind));
    // Data bands start 6 mm high, all others 10 mm.
    band.heightMm = kind == BandKind::MasterData || kind == BandKind::DetailData ? 6 : 10;
    bands.insert(at, band);
    pushChange(QStringLiteral("Insérer la bande « %1 »").arg(bandCaption(kind)), after);
    // The new band is selected, so its properties show in the grid.
    select({DesignAddress{m_page, at, -1}});
    return at;
}

// Deletes a band of the page shown, with its objects, as one undo step; an index out of range is
// ignored.
void ReportDesigner::deleteBand(int band)
{
    if (band < 0 || band >= m_report.pages[m_page].bands.size())
        return;
    Report after = m_report;
    after.pages[m_page].bands.removeAt(band);
    m_scene->clearSelection();
    pushChange(QStringLiteral("Supprimer la bande"), after);
}

// Only the page shown takes the setup.
void ReportDesigner::setPageSetup(const Page &setup)
{
    Report after = m_report;
    copyPageSetup(after.pages[m_page], setup);
    pushChange(QStringLiteral("Mise en page"), after);
}

void ReportDesigner::setQueries(const QList<ReportQuery> &queries)
{
    Report after = m_report;
    after.queries = queries;
    pushChange(QStringLiteral("Requêtes"), after);
}

// Offers a sheet that does not define every style the report uses only after the user agrees, with
// No as the default; on refusal nothing changes and false is given.
bool ReportDesigner::applyStyleSheet(const StyleSheet &sheet)
{
    const QStringList used = usedStyleNames(m_report);
    if (!sheet.definesAll(used) &&
        showMessage(MessageIcon::Question,
                    QStringLiteral("L'état contient des styles non définis dans la feuille de styles séléctionnée.\nSi "
                                   "vous appliquez cette feuille, les références aux styles non définis seront "
                                   "supprimées de l'état!"),
                    MessageButton::Yes | MessageButton::No, MessageButton::No) != MessageButton::Yes)
        return false;
    // References to styles the sheet does not hold are removed before the sheet replaces the
    // report's styles.
    Report after = m_report;
    for (Page &page : after.pages)
        for (Band &band : page.bands)
            for (ReportObject &o : band.objects)
                if (!o.style.isEmpty() && !sheet.contains(o.style))
                    o.style.clear();
    replaceStyles(after, sheet);
    pushChange(QStringLiteral("Appliquer le style"), after);
    return true;
}

// The report's styles replaced and applied again as one undo step.
void ReportDesigner::setReportStyles(const StyleSheet &styles)
{
    Report after = m_report;
    after.styles = styles;
    applyStyles(after);
    pushChange(QStringLiteral("Modifier les styles"), after);
}

// ---------------------------------------------------------------- commands

bool ReportDesigner::save()
{
    return saveThrough(false);
}

bool ReportDesigner::saveAs()
{
    return saveThrough(true);
}

// The hook gets a copy of the report and whether to ask for a name; of its changes only the file
// name is taken back. On success the current step becomes the saved one, so the report is no
// longer modified.
bool ReportDesigner::saveThrough(bool saveAs)
{
    if (!m_saveHook)
        return false;
    Report saved = m_report;
    if (!m_saveHook(saved, saveAs))
        return false;
    m_report.fileName = saved.fileName;
    m_undo->setClean();
    updateCaption();
    return true;
}

// Prepares the report shown under a wait cursor and opens a modal preview; without a preparer
// nothing happens.
void ReportDesigner::preview()
{
    if (!m_preparer)
        return;
    PreparedReport prepared;
    {
        WaitCursor wait;
        prepared = m_preparer(m_report);
    }
    // The preview's name is the report's file name.
    prepared.name = m_report.fileName;
    PreviewWindow window(std::move(prepared), this);
    // The preview keeps copies of the report and the preparer, so page setup in it leaves the
    // designer's report as it is.
    const Report report = m_report;
    Preparer preparer = m_preparer;
    window.setReprepare(
        [report, preparer](const Page &setup) {
            Report copy = report;
            // Only the first page takes the setup the preview gives, and the preview starts from
            // the first page's setup.
            copyPageSetup(copy.pages.first(), setup);
            return preparer(copy);
        },
        m_report.pages.first());
    window.exec();
}

// Shows the window as application-modal and waits in a local event loop until it is hidden; the
// window still exists afterwards, since it is not deleted on close.
void ReportDesigner::exec()
{
    QEventLoop loop;
    // Closing hides the window: the loop ends there.
    class HideWatch : public QObject
    {
    public:
        explicit HideWatch(QEventLoop &l) : m_loop(l) {}
        // False lets the Hide event go on to the window as usual.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Hide)
                m_loop.quit();
            return false;
        }

    private:
        QEventLoop &m_loop;
    } watch(loop);
    installEventFilter(&watch);
    setWindowModality(Qt::ApplicationModal);
    show();
    loop.exec();
    removeEventFilter(&watch);
}

// The edited queries become one undo step only if the dialog is accepted.
void ReportDesigner::editQueries()
{
    ReportQueryEditor editor(this);
    editor.setQueries(m_report.queries);
    editor.setExpressionEditor(m_expressionEditor);
    if (editor.exec() == QDialog::Accepted)
        setQueries(editor.queries());
}

// Edits a copy of the page shown; the change is pushed only if the dialog gives true.
void ReportDesigner::editPageSetup()
{
    Page setup = m_report.pages[m_page];
    if (rz::report::editPageSetup(setup, this))
        setPageSetup(setup);
}

// Without an expression editor the text is left as it is and false is given.
bool ReportDesigner::editExpression(QString &text)
{
    return m_expressionEditor && m_expressionEditor(text, this);
}

// A band below 0, as for a click outside any band, gives only the insertion submenu.
void ReportDesigner::bandMenu(int band, const QPoint &screenPos)
{
    QMenu menu(this);
    QMenu *insert = menu.addMenu(QStringLiteral("Insérer une bande"));
    for (BandKind kind : bandKinds)
        insert->addAction(bandCaption(kind), this, guarded([this, kind] { insertBand(kind); }));
    if (band >= 0)
        menu.addAction(QStringLiteral("Supprimer la bande"), this, guarded([this, band] { deleteBand(band); }));
    menu.exec(screenPos);
}

// A wheel turned over a spin box or combo of the grid that has no focus scrolls the grid instead;
// returning true keeps the value from changing.
bool ReportDesigner::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !widget->hasFocus()) {
            QCoreApplication::sendEvent(ui->gridProperties->viewport(), event);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Asks only when the report is modified and a save hook exists. Cancel keeps the window open; No
// closes without saving; Yes closes only if the save succeeds.
void ReportDesigner::closeEvent(QCloseEvent *event)
{
    if (isModified() && m_saveHook) {
        const MessageButton answer = showMessage(
            MessageIcon::Question,
            QStringLiteral("L'état « %1 » a été modifié. Voulez-vous enregistrer les modifications ?")
                .arg(m_report.fileName),
            int(MessageButton::Yes) | int(MessageButton::No) | int(MessageButton::Cancel), MessageButton::Yes);
        if (answer == MessageButton::Cancel) {
            event->ignore();
            return;
        }
        if (answer == MessageButton::Yes) {
            bool saved = false;
            // A save that throws leaves saved false, so the window stays open.
            runGuarded([&] { saved = save(); });
            if (!saved) {
                event->ignore();
                return;
            }
        }
    }
    event->accept();
}

// ---------------------------------------------------------------- property grid

void ReportDesigner::commitObject(const QString &name, const QVariant &value)
{
    // The grid is filled again by the change: the change waits for the editor's signal to end.
    QMetaObject::invokeMethod(
        this, [this, name, value] { runGuarded([&] { setObjectProperty(name, value); }); }, Qt::QueuedConnection);
}

// The band counterpart of commitObject, queued for the same reason.
void ReportDesigner::commitBand(const QString &name, const QVariant &value)
{
    QMetaObject::invokeMethod(
        this, [this, name, value] { runGuarded([&] { setBandProperty(name, value); }); }, Qt::QueuedConnection);
}

// Appends one row: the caption, with the property name under UserRole, and the editor, named prop_
// followed by the name.
void ReportDesigner::addRow(const QString &name, QWidget *editor)
{
    QTableWidget *grid = ui->gridProperties;
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto *caption = new QTableWidgetItem(propertyCaption(name));
    caption->setData(Qt::UserRole, name);
    grid->setItem(row, 0, caption);
    editor->setObjectName(QStringLiteral("prop_") + name);
    // The wheel scrolls the grid: it never changes a value the user is not editing.
    QList<QWidget *> widgets = editor->findChildren<QWidget *>();
    widgets.append(editor);
    for (QWidget *w : std::as_const(widgets)) {
        if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w)) {
            // StrongFocus takes focus on a click or tab only, not on the wheel, so the event
            // filter sees them without focus until the user picks them.
            w->setFocusPolicy(Qt::StrongFocus);
            w->installEventFilter(this);
        }
    }
    grid->setCellWidget(row, 1, editor);
    // The row is never lower than the grid's default.
    grid->setRowHeight(row, std::max(editor->sizeHint().height(), grid->verticalHeader()->defaultSectionSize()));
}

// A line edit for a text property, with a "..." button for the expression editor when expression
// is true.
QWidget *ReportDesigner::textEditor(const QString &name, const QString &value, bool expression)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto *edit = new QLineEdit(value, box);
    edit->setObjectName(QStringLiteral("edit"));
    layout->addWidget(edit);
    // Whether the edit commits to a band or an object is decided when the editor is built, from
    // the first address of the sorted selection.
    const bool band = !selection().isEmpty() && selection().first().object < 0;
    // editingFinished comes on Enter and on focus loss; a text left as it was commits nothing.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, name, value, band] {
        if (edit->text() == value)
            return;
        if (band)
            commitBand(name, edit->text());
        else
            commitObject(name, edit->text());
    });
    if (expression) {
        auto *more = new QToolButton(box);
        more->setText(QStringLiteral("..."));
        more->setToolTip(name == QLatin1String("text") ? QStringLiteral("Insérer une expression")
                                                       : QStringLiteral("Modifier l'expression"));
        // Without an expression editor the button stays disabled.
        more->setEnabled(bool(m_expressionEditor));
        layout->addWidget(more);
        connect(more, &QToolButton::clicked, this, guarded([this, edit, name, band] {
                    // A text holds expressions between brackets; the other properties are one.
                    const bool inText = name == QLatin1String("text");
                    QString text = inText ? edit->selectedText() : edit->text();
                    // A selected "[Total]" goes to the expression editor as "Total"; the result is
                    // inserted back in brackets in place of the selection.
                    if (inText && text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
                        text = text.mid(1, text.size() - 2);
                    if (!editExpression(text))
                        return;
                    if (inText) {
                        edit->insert(QStringLiteral("[%1]").arg(text));
                        // The whole text, with the new expression in it, is what gets committed.
                        text = edit->text();
                    }
                    if (band)
                        commitBand(name, text);
                    else
                        commitObject(name, text);
                }));
    }
    return box;
}

// Skipped while m_building; select refreshes once at the end.
void ReportDesigner::refreshPropertyGrid()
{
    if (m_building)
        return;
    ui->gridProperties->setRowCount(0);
    const QList<DesignAddress> selected = selection();
    QList<DesignAddress> objects = selected;
    objects.removeIf([](const DesignAddress &a) { return a.object < 0; });
    // Objects take precedence over bands; the grid shows the first object's values, while an edit
    // goes to every selected object that offers the property.
    if (!objects.isEmpty()) {
        const ReportObject *o = object(objects.first());
        if (!o)
            return;
        // With three objects selected this reads, for example, "Texte Texte1 (et 2 autres
        // objets)".
        QString label = objectCaption(o->kind) + QStringLiteral(" ") + o->name;
        if (objects.size() > 1)
            label += QStringLiteral(" (et %1 autres objets)").arg(objects.size() - 1);
        ui->lblSelection->setText(label);
        fillObjectGrid(*o);
        return;
    }
    if (!selected.isEmpty()) {
        // Only bands are selected here, so the first address is a band's.
        const Band &band = m_report.pages[selected.first().page].bands[selected.first().band];
        ui->lblSelection->setText(QStringLiteral("Bande ") + bandCaption(band.kind));
        fillBandGrid(band);
        return;
    }
    // With nothing selected the grid stays empty and the label gives the page's number and size.
    const Page &page = m_report.pages[m_page];
    ui->lblSelection->setText(QStringLiteral("Page %1 : %2 × %3 mm")
                                  .arg(m_page + 1)
                                  .arg(QLocale(QLocale::French).toString(page.widthMm()),
                                       QLocale(QLocale::French).toString(page.heightMm())));
}

namespace {

// 0 to 2000 in the French locale, so decimals show with a comma.
QDoubleSpinBox *millimetres(double value, int decimals = 1)
{
    auto *spin = new QDoubleSpinBox;
    spin->setRange(0, 2000);
    spin->setDecimals(decimals);
    spin->setValue(value);
    spin->setLocale(QLocale(QLocale::French));
    return spin;
}

// The index of each item equals the value of its enum, so the combo's index is committed as the
// value.
QComboBox *choices(const QStringList &items, int current)
{
    auto *combo = new QComboBox;
    combo->addItems(items);
    combo->setCurrentIndex(current);
    return combo;
}

// An invalid colour shows the text given for none and no swatch.
QPushButton *colourButton(const QColor &colour, const QString &none)
{
    auto *button = new QPushButton(colour.isValid() ? colour.name() : none);
    if (colour.isValid()) {
        QPixmap swatch(14, 14);
        swatch.fill(colour);
        button->setIcon(QIcon(swatch));
    }
    return button;
}

} // namespace

// One row per property of the kind, in objectProperties order. Each editor keeps the value it was
// built with, so it commits only a real change.
void ReportDesigner::fillObjectGrid(const ReportObject &o)
{
    for (const QString &name : objectProperties(o.kind)) {
        QWidget *editor = nullptr;
        if (name == QLatin1String("name") || name == QLatin1String("format")) {
            editor = textEditor(name, name == QLatin1String("name") ? o.name : o.format, false);
        } else if (name == QLatin1String("text") || name == QLatin1String("visibleIf")) {
            editor = textEditor(name, name == QLatin1String("text") ? o.text : o.visibleIf, true);
        } else if (name == QLatin1String("left") || name == QLatin1String("top") || name == QLatin1String("width") ||
                   name == QLatin1String("height") || name == QLatin1String("frameWidth")) {
            // frameWidth shares this spin box although it is in points, not millimetres.
            const double value = name == QLatin1String("left")     ? o.rectMm.x()
                                 : name == QLatin1String("top")    ? o.rectMm.y()
                                 : name == QLatin1String("width")  ? o.rectMm.width()
                                 : name == QLatin1String("height") ? o.rectMm.height()
                                                                   : o.frame.widthPt;
            QDoubleSpinBox *spin = millimetres(value, 2);
            connect(spin, &QDoubleSpinBox::editingFinished, this, [this, spin, name, value] {
                // The small tolerance keeps focus loss on an unchanged value from adding an undo
                // step.
                if (std::abs(spin->value() - value) > 1e-9)
                    commitObject(name, spin->value());
            });
            editor = spin;
        } else if (name == QLatin1String("hAlign") || name == QLatin1String("vAlign") ||
                   name == QLatin1String("frameStyle") || name == QLatin1String("barcode")) {
            QComboBox *combo = nullptr;
            if (name == QLatin1String("hAlign"))
                combo = choices({QStringLiteral("Gauche"), QStringLiteral("Centré"), QStringLiteral("Droite"),
                                 QStringLiteral("Justifié")},
                                int(o.hAlign));
            else if (name == QLatin1String("vAlign"))
                combo =
                    choices({QStringLiteral("Haut"), QStringLiteral("Centré"), QStringLiteral("Bas")}, int(o.vAlign));
            else if (name == QLatin1String("frameStyle"))
                combo = choices({QStringLiteral("Continu"), QStringLiteral("Tirets"), QStringLiteral("Points"),
                                 QStringLiteral("Tiret-point")},
                                int(o.frame.style));
            else
                combo = choices({barcodeTypeName(BarcodeType::Code39), barcodeTypeName(BarcodeType::Code128)},
                                int(o.barcode));
            // activated fires only on the user's choice, not on the setCurrentIndex made while
            // building.
            connect(combo, &QComboBox::activated, this, [this, name](int index) { commitObject(name, index); });
            editor = combo;
        } else if (name == QLatin1String("wordWrap") || name == QLatin1String("stretch")) {
            auto *check = new QCheckBox;
            check->setChecked(name == QLatin1String("wordWrap") ? o.wordWrap : o.stretch);
            // Connected after setChecked, so building the row commits nothing.
            connect(check, &QCheckBox::toggled, this, [this, name](bool on) { commitObject(name, on); });
            editor = check;
        } else if (name == QLatin1String("style")) {
            auto *combo = new QComboBox;
            // The empty first entry means no style.
            combo->addItem(QString());
            for (const Style &style : m_report.styles.styles())
                combo->addItem(style.name);
            // A style the report's sheet does not hold is still offered, so the current value can
            // be shown.
            if (!o.style.isEmpty() && combo->findText(o.style) < 0)
                combo->addItem(o.style);
            // findText gives -1 for an empty style, which falls back to the empty entry.
            combo->setCurrentIndex(std::max(combo->findText(o.style), 0));
            connect(combo, &QComboBox::textActivated, this,
                    [this](const QString &text) { commitObject(QStringLiteral("style"), text); });
            editor = combo;
        } else if (name == QLatin1String("font")) {
            auto *button = new QPushButton(fontText(o.font));
            const Font font = o.font;
            connect(button, &QPushButton::clicked, this, [this, font] {
                bool ok = false;
                // Only an accepted dialog commits.
                const QFont chosen = QFontDialog::getFont(&ok, toQFont(font), this, QStringLiteral("Police"));
                if (ok)
                    commitObject(QStringLiteral("font"), chosen);
            });
            editor = button;
        } else if (name == QLatin1String("fontColor") || name == QLatin1String("fill") ||
                   name == QLatin1String("frameColor")) {
            const QColor colour = name == QLatin1String("fontColor") ? o.font.color
                                  : name == QLatin1String("fill")    ? o.fill
                                                                     : o.frame.color;
            auto *box = new QWidget;
            auto *layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(1);
            QPushButton *button = colourButton(colour, QStringLiteral("Aucun"));
            layout->addWidget(button);
            connect(button, &QPushButton::clicked, this, [this, name, colour] {
                const QColor chosen =
                    QColorDialog::getColor(colour.isValid() ? colour : QColor(Qt::white), this, propertyCaption(name));
                if (chosen.isValid())
                    commitObject(name, chosen);
            });
            if (name == QLatin1String("fill")) {
                auto *none = new QToolButton(box);
                none->setText(QStringLiteral("Sans fond"));
                none->setEnabled(colour.isValid());
                layout->addWidget(none);
                // An invalid QColor stands for no fill.
                connect(none, &QToolButton::clicked, this, [this] { commitObject(QStringLiteral("fill"), QColor()); });
            }
            editor = box;
        } else if (name == QLatin1String("frame")) {
            const Frame frame = o.frame;
            auto *button = new QPushButton(frameText(frame));
            connect(button, &QPushButton::clicked, this, [this, frame] {
                Frame edited = frame;
                if (!FrameDialog::edit(edited, this))
                    return;
                // The keys are the ones setObjectValue reads for "frame".
                commitObject(QStringLiteral("frame"), QVariantMap{{QStringLiteral("sides"), edited.sides},
                                                                  {QStringLiteral("widthPt"), edited.widthPt},
                                                                  {QStringLiteral("color"), edited.color},
                                                                  {QStringLiteral("style"), int(edited.style)}});
            });
            editor = button;
        } else if (name == QLatin1String("picture")) {
            auto *box = new QWidget;
            auto *layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(1);
            auto *load = new QPushButton(QStringLiteral("Charger..."), box);
            auto *clear = new QPushButton(QStringLiteral("Effacer"), box);
            clear->setEnabled(!o.picture.isEmpty());
            layout->addWidget(load);
            layout->addWidget(clear);
            connect(load, &QPushButton::clicked, this, guarded([this] {
                        const QString file =
                            QFileDialog::getOpenFileName(this, QStringLiteral("Image"), QString(),
                                                         QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp)"));
                        if (file.isEmpty())
                            return;
                        QFile in(file);
                        // The file is checked as an image before anything is committed; the raw
                        // bytes are stored, not a decoded image.
                        if (!in.open(QIODevice::ReadOnly))
                            throw Exception(QStringLiteral("Impossible de lire le fichier « %1 ».").arg(file));
                        const QByteArray bytes = in.readAll();
                        QImage check;
                        if (!check.loadFromData(bytes))
                            throw Exception(QStringLiteral("Le fichier « %1 » n'est pas une image.").arg(file));
                        commitObject(QStringLiteral("picture"), bytes);
                    }));
            connect(clear, &QPushButton::clicked, this,
                    [this] { commitObject(QStringLiteral("picture"), QByteArray()); });
            editor = box;
        }
        if (editor)
            addRow(name, editor);
    }
}

// The band counterpart of fillObjectGrid, one row per property of the band's kind.
void ReportDesigner::fillBandGrid(const Band &band)
{
    for (const QString &name : bandProperties(band.kind)) {
        QWidget *editor = nullptr;
        if (name == QLatin1String("name")) {
            editor = textEditor(name, band.name, false);
        } else if (name == QLatin1String("visibleIf") || name == QLatin1String("condition")) {
            editor = textEditor(name, name == QLatin1String("condition") ? band.condition : band.visibleIf, true);
        } else if (name == QLatin1String("height")) {
            QDoubleSpinBox *spin = millimetres(band.heightMm, 2);
            const double value = band.heightMm;
            connect(spin, &QDoubleSpinBox::editingFinished, this, [this, spin, value] {
                if (std::abs(spin->value() - value) > 1e-9)
                    commitBand(QStringLiteral("height"), spin->value());
            });
            editor = spin;
        } else if (name == QLatin1String("columns")) {
            auto *spin = new QSpinBox;
            // The grid offers 1 to 20 columns; setBandValue only keeps the count at 1 or more.
            spin->setRange(1, 20);
            spin->setValue(band.columns);
            const int value = band.columns;
            connect(spin, &QSpinBox::editingFinished, this, [this, spin, value] {
                if (spin->value() != value)
                    commitBand(QStringLiteral("columns"), spin->value());
            });
            editor = spin;
        } else if (name == QLatin1String("dataSource")) {
            auto *combo = new QComboBox;
            // Editable, so a name not in the list can be typed; the list holds the registry names,
            // then the report's queries.
            combo->setEditable(true);
            combo->addItem(QString());
            if (m_sources)
                for (const DataSourceRegistry::Entry &entry : m_sources->entries())
                    combo->addItem(entry.name);
            for (const ReportQuery &query : std::as_const(m_report.queries))
                combo->addItem(query.name);
            combo->setCurrentText(band.dataSource);
            const QString value = band.dataSource;
            // textActivated comes on a choice from the list or Enter in the edit; a value left as
            // it was commits nothing.
            connect(combo, &QComboBox::textActivated, this, [this, value](const QString &text) {
                if (text != value)
                    commitBand(QStringLiteral("dataSource"), text);
            });
            editor = combo;
        } else if (name == QLatin1String("stretch") || name == QLatin1String("newPageOnBreak")) {
            auto *check = new QCheckBox;
            check->setChecked(name == QLatin1String("stretch") ? band.stretch : band.newPageOnBreak);
            connect(check, &QCheckBox::toggled, this, [this, name](bool on) { commitBand(name, on); });
            editor = check;
        }
        if (editor)
            addRow(name, editor);
    }
}

} // namespace rz::report
