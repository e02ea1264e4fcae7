#pragma once

#include "platform/report/PreparedReport.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class PreviewWindow;
}

namespace rz {
class SettingsStore;
}

namespace rz::report {

class PageView;

/// The preview of prepared pages: zoom (whole page, page width, 100 %, a percentage),
/// find with the hits highlighted, a page navigator, page setup (the report is
/// prepared again), printing, the exports, and the pages saved to a file and
/// opened again (PreparedReportFile.h). Modal.
class PreviewWindow : public QDialog
{
    Q_OBJECT

public:
    enum class ZoomMode { WholePage, PageWidth, Percent };

    /// Prepares the report again on the page setup given (paper, orientation and
    /// margins of a Page; its bands are not read).
    using Reprepare = std::function<PreparedReport(const Page &setup)>;

    explicit PreviewWindow(PreparedReport document, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    /// The key under which the preview keeps its settings.
    static QString settingsKey();
    /// Reads the zoom and the placement from the store, and writes them there on closing.
    void setSettings(SettingsStore *store);
    /// Offers page setup, on the current setup of the report.
    void setReprepare(Reprepare reprepare, const Page &setup);

    const PreparedReport &document() const { return m_document; }
    void setDocument(PreparedReport document);

    ZoomMode zoomMode() const { return m_zoomMode; }
    /// The zoom in percent of the real size.
    double zoomPercent() const;
    void setZoom(ZoomMode mode, double percent = 100);

    /// 0-based.
    int currentPage() const;
    void showPage(int page);

    /// Highlights the texts containing text and shows the first page holding one;
    /// gives the number of texts found.
    int find(const QString &text);
    /// Shows the next page holding a hit after the current one, wrapping around.
    bool findNext();

    /// The exports the window offers, by kind ("pdf", "html", "xlsx", "csv"), to the path;
    /// a failure is shown to the user and gives false.
    /// A PDF export shows its pages in a progress window, where the user may stop it
    /// (nothing is then written), once it has run that long (milliseconds, 500).
    bool exportTo(const QString &kind, const QString &path);
    void setProgressDelay(int milliseconds) { m_progressDelayMs = milliseconds; }

    /// Saves the pages shown to the file; a failure is shown to the user and gives false.
    bool saveTo(const QString &path);
    /// Shows the pages of the file in place of those shown, from the first page; a
    /// file that cannot be read is refused with a message, the pages shown kept.
    /// The pages opened come from no preparation here: page setup is no longer offered.
    bool openFrom(const QString &path);

    /// Prepares the report again on that page setup and shows it (what the page
    /// setup dialog does once accepted); a failure is shown and keeps the pages.
    bool applyPageSetup(const Page &setup);
    const Page &pageSetup() const { return m_setup; }

    void aPrintExecute();
    void aPageSetupExecute();
    void aOpenExecute();
    void aSaveExecute();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateView();
    void updateNavigator();
    void updateTitle();
    void exportAs(const QString &kind);
    /// The report's name made a file name, with the extension.
    QString suggestedFileName(const QString &extension) const;

    std::unique_ptr<Ui::PreviewWindow> ui;
    PageView *m_view = nullptr;
    PreparedReport m_document;
    ZoomMode m_zoomMode = ZoomMode::WholePage;
    double m_percent = 100;
    QString m_findText;
    QList<int> m_hitPages;
    SettingsStore *m_settings = nullptr;
    Reprepare m_reprepare;
    Page m_setup;
    int m_progressDelayMs = 500;
};

} // namespace rz::report
