#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportModel.h"

#include <QtCore/QPointF>
#include <QtCore/QVariant>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>

class QMimeData;
class QTabBar;
class QToolButton;
class QTreeWidgetItem;
class QUndoStack;

namespace Ui {
class ReportDesigner;
}

namespace rz::report {

class DataSourceRegistry;
class DesignScene;
class ReportExpressions;

/// Where an object or a band sits in the report: indexes of its page, its band and,
/// for an object, its place in the band (-1 for the band itself).
struct DesignAddress
{
    int page = 0;
    int band = 0;
    int object = -1;
    bool operator==(const DesignAddress &) const = default;
};

/// The report designer: a graphics face over the engine's model. Pages and their
/// bands are drawn one page at a time; objects are placed, moved and resized on a
/// snap grid, their properties edited in a grid per object kind; fields of the data
/// tree are dropped onto bands as bound texts. Every change goes through one undo
/// stack. The designer never creates a report nor reads one from a file: its host
/// gives it the report and keeps what it saves through the save hook.
class ReportDesigner : public QMainWindow
{
    Q_OBJECT

public:
    /// Stores the report (the description in its fileName); saveAs asks a new name
    /// first, which the hook writes back into the report. Gives whether it saved.
    using SaveHook = std::function<bool(Report &report, bool saveAs)>;
    /// Edits an expression's text in the host's builder; false when cancelled.
    using ExpressionEditor = std::function<bool(QString &text, QWidget *owner)>;
    /// Builds the styles panel shown beside the designer (owned by the designer).
    using StylePanelFactory = std::function<QWidget *(ReportDesigner &designer)>;
    /// Prepares the report with the host's sources, the layout's queries included.
    using Preparer = std::function<PreparedReport(const Report &report)>;

    explicit ReportDesigner(QWidget *parent = nullptr);
    ~ReportDesigner() override;

    /// "Concepteur - " followed by the description.
    static QString captionFor(const QString &description);
    /// The default font of new objects: Arial of 13 pixels (at 96 pixels per inch).
    static Font defaultFont();
    /// The text a field dropped from the data tree gets: "[<Source."Field">]".
    static QString fieldExpression(const QString &source, const QString &field);
    /// The variables the data tree offers beside the sources.
    static QStringList systemVariables();

    // --- Seams set by the host ------------------------------------------------------
    void setSaveHook(SaveHook hook);
    void setExpressionEditor(ExpressionEditor editor) { m_expressionEditor = std::move(editor); }
    const ExpressionEditor &expressionEditor() const { return m_expressionEditor; }
    /// Builds the styles panel at once, in a dock of its own.
    void setStylePanelFactory(const StylePanelFactory &factory);
    QWidget *stylePanel() const { return m_stylePanel; }
    void setPreparer(Preparer preparer);
    /// The sources the data tree lists (not owned; they must outlive the designer).
    void setSources(const DataSourceRegistry *sources);

    // --- The report -----------------------------------------------------------------
    /// Starts on this report: a clean undo stack, the first page shown.
    void setReport(const Report &report);
    const Report &report() const { return m_report; }
    bool isModified() const;
    QUndoStack &undoStack() const { return *m_undo; }

    int currentPage() const { return m_page; }
    void showPage(int page);

    // --- Editing (each one is a step of the undo stack) -------------------------------
    /// Adds an object to a band; gives its address, selected.
    DesignAddress addObject(int band, const ReportObject &object);
    /// The text object a field or a variable dropped at posMm (millimetres from the
    /// band's top left) creates, holding that text; a band that does not exist
    /// creates nothing (-1 band).
    DesignAddress dropText(int band, const QString &text, QPointF posMm);
    /// What the data tree drags: the mime data of its item.
    QMimeData *dataTreeMimeData(QTreeWidgetItem *item) const;
    /// Drops mime data of the data tree onto a band.
    DesignAddress dropMimeData(int band, const QMimeData &data, QPointF posMm);
    /// The data tree's item whose text (the shown name) is that path of names
    /// ("Sources de données/Immobilisations/Libelle"), or null.
    QTreeWidgetItem *dataTreeItem(const QStringList &path) const;

    /// Moves the selected objects by that many millimetres (snapped on the grid),
    /// each kept inside its band.
    void moveSelection(double dxMm, double dyMm);
    /// Gives the object that rectangle (millimetres in its band, snapped on the grid).
    void setObjectRect(const DesignAddress &address, const QRectF &rectMm);
    /// Sets one property of the selected objects ("text", "left", "font"...: see
    /// objectProperties()); an unknown name, or no object selected, raises
    /// rz::Exception. An object whose kind lacks the property keeps it.
    void setObjectProperty(const QString &name, const QVariant &value);
    /// Sets one property of the selected band ("name", "height", "dataSource"...);
    /// its objects stay inside a band made lower.
    void setBandProperty(const QString &name, const QVariant &value);
    void deleteSelection();
    /// Inserts a band of that kind where its kind stands among the page's bands.
    int insertBand(BandKind kind);
    void setPageSetup(const Page &setup);
    void setQueries(const QList<ReportQuery> &queries);
    /// "Appliquer le style": the sheet becomes the report's styles and is applied
    /// to its objects; when the report uses styles the sheet lacks, asks first and
    /// removes those references on Yes. False when declined.
    bool applyStyleSheet(const StyleSheet &sheet);
    /// The report's own styles edited in place (a style changed, added, removed).
    void setReportStyles(const StyleSheet &styles);

    // --- Selection --------------------------------------------------------------------
    void select(const QList<DesignAddress> &addresses);
    QList<DesignAddress> selection() const;
    const ReportObject *object(const DesignAddress &address) const;

    /// The names of the property grid's rows for an object kind (and for bands).
    static QStringList objectProperties(ObjectKind kind);
    static QStringList bandProperties(BandKind kind);
    /// The grid's caption of a property.
    static QString propertyCaption(const QString &name);
    static QString bandCaption(BandKind kind);
    static QString objectCaption(ObjectKind kind);

    // --- Commands -----------------------------------------------------------------------
    /// Shows the designer modal over the application and returns once it is closed.
    void exec();
    /// Saves through the hook; the stack is marked clean when it saved.
    bool save();
    bool saveAs();
    void preview();
    void editQueries();
    void editPageSetup();

    /// The scene of the page shown (the tests read its items).
    DesignScene &scene() const { return *m_scene; }

    /// Snap grid step, millimetres.
    double gridMm() const { return m_gridMm; }
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    double snap(double mm) const;

    /// Applies a change to the report as one step of the undo stack; sceneInSync
    /// tells that the scene already shows it (a drag ended). Used by the scene.
    void pushChange(const QString &text, const Report &after, bool sceneInSync = false);
    /// The object being armed by the toolbox (Text when none), and whether one is.
    bool toolArmed() const { return m_toolArmed; }
    ObjectKind armedTool() const { return m_tool; }
    void armTool(ObjectKind kind);
    void disarmTool();
    /// A new object of that kind at that place with the defaults.
    static ReportObject newObject(ObjectKind kind, QPointF posMm);

    /// Sets the report and shows it again (the undo stack's steps).
    void applyReport(const Report &report, bool sceneInSync);
    void refreshPropertyGrid();
    /// The menu of a band (-1: the page, no band under the mouse): insert a band,
    /// delete it.
    void bandMenu(int band, const QPoint &screenPos);

protected:
    /// Asks to save a modified report; Cancel, or a save that fails, keeps it open.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    bool saveThrough(bool saveAs);
    void buildToolbox();
    void buildDataTree();
    void rebuildScene();
    void updateCaption();
    void updateActions();
    void updatePageTabs();
    void fillObjectGrid(const ReportObject &object);
    void fillBandGrid(const Band &band);
    void addRow(const QString &name, QWidget *editor);
    QWidget *textEditor(const QString &name, const QString &value, bool expression);
    bool editExpression(QString &text);
    void deleteBand(int band);
    void commitObject(const QString &name, const QVariant &value);
    void commitBand(const QString &name, const QVariant &value);
    Report withObjects(const QList<DesignAddress> &addresses, const std::function<void(ReportObject &)> &change) const;

    std::unique_ptr<Ui::ReportDesigner> ui;
    Report m_report;
    QUndoStack *m_undo = nullptr;
    DesignScene *m_scene = nullptr;
    int m_page = 0;
    double m_gridMm = 1;
    bool m_snap = true;
    bool m_toolArmed = false;
    ObjectKind m_tool = ObjectKind::Text;
    const DataSourceRegistry *m_sources = nullptr;
    SaveHook m_saveHook;
    ExpressionEditor m_expressionEditor;
    Preparer m_preparer;
    QWidget *m_stylePanel = nullptr;
    bool m_building = false;
    QTabBar *m_tabs = nullptr;
    QList<QToolButton *> m_tools;
};

} // namespace rz::report
