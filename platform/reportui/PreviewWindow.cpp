/*
 * Shows a prepared report in a modal dialog, with PageView inside the scroll area stacking the
 * pages vertically at pixelsPerMm and painting those in the dirty rectangle through
 * PainterRenderer. updateView turns the zoom mode and percent into pixelsPerMm, lays the pages out
 * again and returns to the page shown before. The current page is never stored: currentPage
 * derives it from the vertical scroll position, and the navigator buttons and spin box follow it.
 * find and findNext list and visit the pages holding a text match. Printing, export, save and open
 * go through standard dialogs and report errors with showMessage, while setReprepare supplies the
 * callback that rebuilds the document for a new page setup.
 */
#include "platform/reportui/PreviewWindow.h"

#include "platform/core/Exception.h"
#include "platform/core/MessageBox.h"
#include "platform/report/PreparedReportFile.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportRenderer.h"
#include "platform/reportui/ReportPageSetup.h"
#include "platform/reportui/ReportPrinting.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowPlacement.h"

#include "ui_PreviewWindow.h"

#include <QtCore/QFileInfo>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace rz::report {

namespace {
/// The gap, in pixels, around and between the pages on screen.
constexpr int PageGapPx = 10;
// Choices offered in the zoom box; typed values from 5 to 1000 percent are accepted too.
const int zoomChoices[] = {25, 50, 75, 100, 150, 200, 300, 400};
} // namespace

/// The pages one under the other, at the window's zoom.
class PageView : public QWidget
{
public:
    explicit PageView(PreviewWindow *window) : QWidget(window), m_window(window) {}

    // Set only by updateView, which keeps it at 0.05 or more.
    double pixelsPerMm = 1; // screen pixels per millimetre of paper
    // Handed to the renderer for every page; find sets it to the searched text.
    QString highlight;

    // The top adds each earlier page's rounded height plus a gap; e.g. at 2 px/mm with A4 pages
    // (297 mm → 594 px) page 1 starts at 10 + 594 + 10 = 614. The page is centred horizontally but
    // never closer than one gap to the left edge. page must be a valid index.
    QRect pageRect(int page) const
    {
        int y = PageGapPx;
        const auto &pages = m_window->document().pages;
        for (int i = 0; i < page; ++i)
            y += static_cast<int>(std::lround(pages[i].heightMm * pixelsPerMm)) + PageGapPx;
        const PreparedPage &p = pages[page];
        const int w = static_cast<int>(std::lround(p.widthMm * pixelsPerMm));
        const int h = static_cast<int>(std::lround(p.heightMm * pixelsPerMm));
        return {std::max(PageGapPx, (width() - w) / 2), y, w, h};
    }

    void relayout()
    {
        int w = 0;
        int h = PageGapPx;
        for (const PreparedPage &p : m_window->document().pages) {
            w = std::max(w, static_cast<int>(std::lround(p.widthMm * pixelsPerMm)));
            h += static_cast<int>(std::lround(p.heightMm * pixelsPerMm)) + PageGapPx;
        }
        // The view is at least as wide as its parent, so the centring in pageRect uses the whole
        // width the scroll area shows.
        resize(std::max(w + 2 * PageGapPx, parentWidget() ? parentWidget()->width() : 0), h);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
        PainterRenderer renderer;
        for (int i = 0; i < m_window->document().pages.size(); ++i) {
            const QRect r = pageRect(i);
            // Pages outside the area to repaint are skipped, so scrolling a long report paints
            // only the visible ones.
            if (!r.intersects(event->rect()))
                continue;
            RenderContext context;
            context.painter = &painter;
            context.target = r;
            context.paper = true;
            context.highlight = highlight;
            renderer.render(context, m_window->document(), i);
            painter.setPen(Qt::black);
            // The rectangle is shrunk by one pixel so the border falls inside the page's own
            // pixels.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

private:
    PreviewWindow *m_window;
};

PreviewWindow::PreviewWindow(PreparedReport document, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PreviewWindow>()), m_document(std::move(document))
{
    ui->setupUi(this);
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    updateTitle();
    // The view must exist before updateView runs at the end, since updateView and currentPage read
    // it.
    m_view = new PageView(this);
    ui->scrollArea->setWidget(m_view);
    ui->scrollArea->setBackgroundRole(QPalette::Dark);
    for (int z : zoomChoices)
        ui->cbZoom->addItem(QStringLiteral("%1 %").arg(z));
    ui->btnPageSetup->setEnabled(false);
    // Watching the viewport's resizes lets the fitting zoom modes refit (see eventFilter).
    ui->scrollArea->viewport()->installEventFilter(this);

    auto *exportMenu = new QMenu(this);
    const std::pair<QString, QString> exports[] = {
        {QStringLiteral("Document PDF..."), QStringLiteral("pdf")},
        {QStringLiteral("Page HTML..."), QStringLiteral("html")},
        {QStringLiteral("Classeur Excel..."), QStringLiteral("xlsx")},
        {QStringLiteral("Fichier CSV..."), QStringLiteral("csv")},
    };
    for (const auto &[caption, kind] : exports) {
        // The kind is copied into k so that the lambda holds its own value and does not refer to
        // the constructor's local array.
        const QString k = kind;
        exportMenu->addAction(caption, this, [this, k] { exportAs(k); });
    }
    ui->btnExport->setMenu(exportMenu);

    auto *findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        ui->edFind->setFocus();
        ui->edFind->selectAll();
    });
    connect(ui->btnPrint, &QToolButton::clicked, this, &PreviewWindow::aPrintExecute);
    connect(ui->btnOpen, &QToolButton::clicked, this, &PreviewWindow::aOpenExecute);
    connect(ui->btnSave, &QToolButton::clicked, this, &PreviewWindow::aSaveExecute);
    connect(ui->btnPageSetup, &QToolButton::clicked, this, &PreviewWindow::aPageSetupExecute);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::accept);
    connect(ui->btnWholePage, &QToolButton::clicked, this, [this] { setZoom(ZoomMode::WholePage); });
    connect(ui->btnPageWidth, &QToolButton::clicked, this, [this] { setZoom(ZoomMode::PageWidth); });
    connect(ui->btnActualSize, &QToolButton::clicked, this, [this] { setZoom(ZoomMode::Percent, 100); });
    // The text is stripped of "%", trimmed, and a comma becomes a decimal point: "150 %" gives 150
    // and "12,5" gives 12.5. Unreadable or out-of-range input calls updateView, which puts the
    // current zoom's text back.
    connect(ui->cbZoom, &QComboBox::textActivated, this, [this](const QString &text) {
        QString digits = text;
        digits.remove(QLatin1Char('%'));
        bool ok = false;
        const double percent = digits.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok && percent >= 5 && percent <= 1000)
            setZoom(ZoomMode::Percent, percent);
        else
            updateView();
    });
    connect(ui->btnFirst, &QToolButton::clicked, this, [this] { showPage(0); });
    // showPage clamps the index, so Prior on the first page and Next on the last stay put.
    connect(ui->btnPrior, &QToolButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(ui->btnNext, &QToolButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(ui->btnLast, &QToolButton::clicked, this,
            [this] { showPage(static_cast<int>(m_document.pages.size()) - 1); });
    // The spin box counts from 1 and the pages from 0.
    connect(ui->sbPage, &QSpinBox::editingFinished, this, [this] { showPage(ui->sbPage->value() - 1); });
    connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateNavigator(); });
    // Enter on the same text moves to the next hit page; changed text starts a new search.
    connect(ui->edFind, &QLineEdit::returnPressed, this, [this] {
        if (ui->edFind->text() == m_findText)
            findNext();
        else
            find(ui->edFind->text());
    });
    connect(ui->btnFindNext, &QToolButton::clicked, this, [this] {
        if (ui->edFind->text() != m_findText)
            find(ui->edFind->text());
        else
            findNext();
    });
    updateView();
}

PreviewWindow::~PreviewWindow() = default;

QString PreviewWindow::settingsKey()
{
    return SettingsStore::keyPath(QStringLiteral("Software\\ZEPH\\Riza\\Fast Reports"));
}

void PreviewWindow::setSettings(SettingsStore *store)
{
    m_settings = store;
    if (!store)
        return;
    const QString key = settingsKey();
    // The stored mode is 0 for WholePage, 1 for PageWidth and 2 for Percent, as done writes it;
    // any other value gives WholePage.
    const int mode = store->readInteger(SettingsStore::join(key, QStringLiteral("ZoomMode")), 0);
    const int percent = store->readInteger(SettingsStore::join(key, QStringLiteral("Zoom")), 100);
    setZoom(mode == 1 ? ZoomMode::PageWidth : mode == 2 ? ZoomMode::Percent : ZoomMode::WholePage, percent);
    const WindowPlacement placement = WindowPlacement::read(*store, key);
    if (placement.isValid()) {
        setGeometry(placement.bounds);
        if (placement.state == WindowPlacement::Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void PreviewWindow::setReprepare(Reprepare reprepare, const Page &setup)
{
    m_reprepare = std::move(reprepare);
    m_setup = setup;
    // The kept setup has its bands emptied; applyPageSetup does the same after a successful
    // rebuild.
    m_setup.bands.clear();
    // Page setup is offered only when a rebuild callback was given.
    ui->btnPageSetup->setEnabled(static_cast<bool>(m_reprepare));
}

void PreviewWindow::setDocument(PreparedReport document)
{
    // The page is read before the document is replaced, since currentPage reads the old layout; it
    // is then restored, clamped to the new page count (showPage ignores an empty document).
    const int page = currentPage();
    m_document = std::move(document);
    updateTitle();
    updateView();
    // A running search is run again so its hit pages refer to the new document.
    if (!m_findText.isEmpty())
        find(m_findText);
    showPage(std::min(page, static_cast<int>(m_document.pages.size()) - 1));
}

void PreviewWindow::updateTitle()
{
    setWindowTitle(m_document.name.isEmpty() ? QStringLiteral("Aperçu")
                                             : QStringLiteral("Aperçu - %1").arg(m_document.name));
}

double PreviewWindow::zoomPercent() const
{
    // The reverse of the Percent case in updateView: at 96 dpi, 100 % is 96 / 25.4 ≈ 3.78 px/mm,
    // and 3.78 px/mm reads back as 100.
    return m_view->pixelsPerMm * 25.4 / logicalDpiX() * 100;
}

void PreviewWindow::setZoom(ZoomMode mode, double percent)
{
    m_zoomMode = mode;
    m_percent = std::clamp(percent, 5.0, 1000.0);
    updateView();
}

void PreviewWindow::updateView()
{
    const double screenPerMm = logicalDpiX() / 25.4;
    // With no pages, an A4 sheet (210 × 297 mm) gives the fitting zooms something to fit.
    double widest = 210, tallest = 297;
    if (!m_document.pages.isEmpty()) {
        widest = 0;
        tallest = 0;
        for (const PreparedPage &p : m_document.pages) {
            widest = std::max(widest, p.widthMm);
            tallest = std::max(tallest, p.heightMm);
        }
    }
    const QSize room = ui->scrollArea->viewport()->size();
    // The vertical scroll bar's width is kept free so a fitted page still fits once that bar
    // appears.
    const int scrollBar = ui->scrollArea->verticalScrollBar()->sizeHint().width();
    switch (m_zoomMode) {
    case ZoomMode::WholePage:
        // The smaller of the height fit and the width fit is used; e.g. a viewport of 800 × 600
        // with a 17 px bar and A4 pages gives min(580 / 297, 763 / 210) ≈ min(1.95, 3.63) = 1.95
        // px/mm.
        m_view->pixelsPerMm = std::min((room.height() - 2.0 * PageGapPx) / tallest,
                                       (room.width() - 2.0 * PageGapPx - scrollBar) / widest);
        break;
    case ZoomMode::PageWidth:
        m_view->pixelsPerMm = (room.width() - 2.0 * PageGapPx - scrollBar) / widest;
        break;
    case ZoomMode::Percent:
        m_view->pixelsPerMm = screenPerMm * m_percent / 100;
        break;
    }
    // The floor keeps the scale positive even when the viewport is too small to leave any room.
    m_view->pixelsPerMm = std::max(m_view->pixelsPerMm, 0.05);
    // The page is read before relayout moves the pages, so showPage below returns to the same page
    // at the new scale.
    const int page = currentPage();
    m_view->relayout();
    ui->btnWholePage->setChecked(m_zoomMode == ZoomMode::WholePage);
    ui->btnPageWidth->setChecked(m_zoomMode == ZoomMode::PageWidth);
    ui->btnActualSize->setChecked(m_zoomMode == ZoomMode::Percent && std::abs(m_percent - 100) < 0.01);
    // The box shows the effective percent, so the fitting modes display the scale they computed.
    ui->cbZoom->setEditText(QStringLiteral("%1 %").arg(std::lround(zoomPercent())));
    // The maximum stays at least 1 so the spin box has a valid range with no pages.
    ui->sbPage->setMaximum(std::max(1, static_cast<int>(m_document.pages.size())));
    ui->lblPageCount->setText(QStringLiteral("/ %1").arg(m_document.pages.size()));
    showPage(page);
}

int PreviewWindow::currentPage() const
{
    if (m_document.pages.isEmpty())
        return 0;
    // The reference line lies one third of the viewport below its top; the current page is the
    // last one whose top, less its gap, is at or above that line.
    const int top = ui->scrollArea->verticalScrollBar()->value() + ui->scrollArea->viewport()->height() / 3;
    for (int i = static_cast<int>(m_document.pages.size()) - 1; i >= 0; --i) {
        if (m_view->pageRect(i).top() - PageGapPx <= top)
            return i;
    }
    return 0;
}

void PreviewWindow::showPage(int page)
{
    if (m_document.pages.isEmpty())
        return;
    page = std::clamp(page, 0, static_cast<int>(m_document.pages.size()) - 1);
    // Scrolls so that the gap above the page sits at the top of the viewport.
    ui->scrollArea->verticalScrollBar()->setValue(m_view->pageRect(page).top() - PageGapPx);
    updateNavigator();
}

void PreviewWindow::updateNavigator()
{
    const int page = currentPage();
    // The spin box's signals are blocked while its value is set from code.
    const QSignalBlocker blocker(ui->sbPage);
    ui->sbPage->setValue(page + 1);
    const int last = static_cast<int>(m_document.pages.size()) - 1;
    ui->btnFirst->setEnabled(page > 0);
    ui->btnPrior->setEnabled(page > 0);
    ui->btnNext->setEnabled(page < last);
    ui->btnLast->setEnabled(page < last);
}

// Hits count Text and RichText items containing the text, case-insensitively, not occurrences.
// Because pages are scanned in order and a page is appended only when it differs from the last
// one, m_hitPages is ascending with no duplicates. Empty text clears the search and its highlight.
int PreviewWindow::find(const QString &text)
{
    m_findText = text;
    m_hitPages.clear();
    int hits = 0;
    if (!text.isEmpty()) {
        for (int p = 0; p < m_document.pages.size(); ++p) {
            for (const PreparedItem &item : m_document.pages[p].items) {
                if ((item.kind == ObjectKind::Text || item.kind == ObjectKind::RichText) &&
                    plainText(item).contains(text, Qt::CaseInsensitive)) {
                    ++hits;
                    if (m_hitPages.isEmpty() || m_hitPages.last() != p)
                        m_hitPages.append(p);
                }
            }
        }
    }
    // The field is updated only when it differs, which keeps the cursor in place when Enter
    // triggered the search.
    if (ui->edFind->text() != text)
        ui->edFind->setText(text);
    m_view->highlight = text;
    m_view->update();
    if (text.isEmpty())
        ui->lblFound->clear();
    else if (hits == 0)
        ui->lblFound->setText(QStringLiteral("Texte introuvable"));
    else
        ui->lblFound->setText(QStringLiteral("%1 trouvé(s)").arg(hits));
    // A successful search jumps to its first hit page.
    if (!m_hitPages.isEmpty())
        showPage(m_hitPages.first());
    return hits;
}

// Goes to the first hit page after the current one and wraps to the first hit page past the last
// one; false when there are no hits.
bool PreviewWindow::findNext()
{
    if (m_hitPages.isEmpty())
        return false;
    const int page = currentPage();
    for (int p : m_hitPages) {
        if (p > page) {
            showPage(p);
            return true;
        }
    }
    showPage(m_hitPages.first());
    return true;
}

void PreviewWindow::aPrintExecute()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimer"));
    dialog.setMinMax(1, static_cast<int>(m_document.pages.size()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0;
    int last = static_cast<int>(m_document.pages.size()) - 1;
    // The dialog's pages count from 1 and are made 0-based here; "current page" prints the page
    // currentPage finds, and any other range prints every page.
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = currentPage();
    }
    WaitCursor wait;
    if (!printDocument(printer, m_document, first, last))
        showMessage(MessageIcon::Error, QStringLiteral("L'impression n'a pas pu commencer."));
}

void PreviewWindow::aPageSetupExecute()
{
    if (!m_reprepare)
        return;
    // A copy is edited so m_setup is untouched when the dialog is cancelled.
    Page setup = m_setup;
    if (!editPageSetup(setup, this))
        return;
    applyPageSetup(setup);
}

bool PreviewWindow::applyPageSetup(const Page &setup)
{
    if (!m_reprepare)
        return false;
    // m_setup changes only after the callback returns a document; an Abort fails quietly, and
    // other exceptions are shown.
    try {
        WaitCursor wait;
        PreparedReport prepared = m_reprepare(setup);
        m_setup = setup;
        m_setup.bands.clear();
        setDocument(std::move(prepared));
        return true;
    } catch (const Abort &) {
    } catch (const Exception &error) {
        showMessage(MessageIcon::Error, error.message());
    }
    return false;
}

bool PreviewWindow::exportTo(const QString &kind, const QString &path)
{
    try {
        WaitCursor wait;
        if (kind == QLatin1String("pdf")) {
            // Painting every page takes a while on a long report: the user sees the
            // pages go by and may stop, which leaves no file.
            const int pages = static_cast<int>(m_document.pages.size());
            QProgressDialog progress(QStringLiteral("Export PDF..."), QStringLiteral("Annuler"), 0, pages, this);
            progress.setObjectName(QStringLiteral("pdfProgress"));
            progress.setWindowTitle(windowTitle());
            progress.setWindowModality(Qt::WindowModal);
            // The progress dialog appears only once the export has lasted m_progressDelayMs.
            progress.setMinimumDuration(m_progressDelayMs);
            // Without auto close and auto reset, the dialog neither hides nor clears its cancel
            // state by itself while pages remain.
            progress.setAutoClose(false);
            progress.setAutoReset(false);
            exportPdf(m_document, path, [&](int page) {
                progress.setLabelText(QStringLiteral("Export PDF... page %1 sur %2").arg(page).arg(pages));
                // The callback receives the page about to be painted, counted from 1, so the bar
                // shows the pages already done; returning false on cancel stops the export.
                progress.setValue(page - 1);
                return !progress.wasCanceled();
            });
        } else if (kind == QLatin1String("html"))
            exportHtml(m_document, path);
        else if (kind == QLatin1String("xlsx"))
            exportXlsx(m_document, path);
        else
            exportCsv(m_document, path);
        return true;
    } catch (const Abort &) {
        return false;
    } catch (const Exception &error) {
        showMessage(MessageIcon::Error, error.message());
        return false;
    }
}

bool PreviewWindow::saveTo(const QString &path)
{
    try {
        WaitCursor wait;
        savePreparedReportFile(path, m_document);
        return true;
    } catch (const Exception &error) {
        showMessage(MessageIcon::Error, error.message());
        return false;
    }
}

bool PreviewWindow::openFrom(const QString &path)
{
    PreparedReport opened;
    try {
        WaitCursor wait;
        opened = loadPreparedReportFile(path);
    } catch (const Exception &error) {
        showMessage(MessageIcon::Error, error.message());
        return false;
    }
    // An opened file has no rebuild callback, so its page setup cannot be changed.
    m_reprepare = {};
    ui->btnPageSetup->setEnabled(false);
    setDocument(std::move(opened));
    // Unlike setDocument's attempt to keep the page shown, an opened file always starts at its
    // first page.
    showPage(0);
    return true;
}

void PreviewWindow::aOpenExecute()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Ouvrir"), QString(), preparedReportFilter() + QStringLiteral(";;Tous les fichiers (*)"));
    if (!path.isEmpty())
        openFrom(path);
}

void PreviewWindow::aSaveExecute()
{
    const QString extension = preparedReportExtension();
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer"), suggestedFileName(extension),
                                                preparedReportFilter());
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets the default extension.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + extension;
    saveTo(path);
}

QString PreviewWindow::suggestedFileName(const QString &extension) const
{
    QString name = m_document.name;
    // Characters that Windows file names cannot contain become "_": a report named "Ventes 1/2" is
    // suggested as "Ventes 1_2" plus the extension.
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    return name + QLatin1Char('.') + extension;
}

void PreviewWindow::exportAs(const QString &kind)
{
    QString filter;
    if (kind == QLatin1String("pdf"))
        filter = QStringLiteral("Document PDF (*.pdf)");
    else if (kind == QLatin1String("html"))
        filter = QStringLiteral("Page HTML (*.html)");
    else if (kind == QLatin1String("xlsx"))
        filter = QStringLiteral("Classeur Excel (*.xlsx)");
    else
        filter = QStringLiteral("Fichier CSV (*.csv)");
    // The export kind doubles as the suggested file's extension.
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exporter"), suggestedFileName(kind), filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + kind;
    exportTo(kind, path);
}

void PreviewWindow::done(int result)
{
    if (m_settings) {
        const QString key = settingsKey();
        // Written with the same numbering that setSettings reads back.
        m_settings->writeInteger(SettingsStore::join(key, QStringLiteral("ZoomMode")),
                                 m_zoomMode == ZoomMode::PageWidth ? 1
                                 : m_zoomMode == ZoomMode::Percent ? 2
                                                                   : 0);
        m_settings->writeInteger(SettingsStore::join(key, QStringLiteral("Zoom")),
                                 static_cast<int>(std::lround(m_percent)));
        WindowPlacement::of(this).write(*m_settings, key);
    }
    // Settings are written before the base class closes the dialog, so accept, reject and closing
    // the window all store them.
    QDialog::done(result);
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The fitting zooms follow the room the pages have.
    if (watched == ui->scrollArea->viewport() && event->type() == QEvent::Resize && m_zoomMode != ZoomMode::Percent)
        updateView();
    return QDialog::eventFilter(watched, event);
}

} // namespace rz::report
