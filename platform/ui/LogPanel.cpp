#include "platform/ui/LogPanel.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QTextDocument>
#include <QtGui/QTextOption>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>

#include <memory>
#include <utility>

namespace rz {

LogPanel::LogPanel(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // Fixed pitch: the batch wizards align codes and labels in columns.
    QFont logFont(QStringLiteral("Courier"));
    logFont.setStyleHint(QFont::TypeWriter);
    logFont.setFixedPitch(true);
    logFont.setPointSize(8);
    setFont(logFont);
    // A read-only panel still shows its caret, which marks the line followed.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void LogPanel::writeLine(const QString &line, bool)
{
    if (m_blocks > 0) {
        m_blockLines << line;
        return;
    }
    appendLines(line);
}

void LogPanel::blockEnded()
{
    if (--m_blocks > 0 || m_blockLines.isEmpty())
        return;
    appendLines(std::exchange(m_blockLines, {}).join(u'\n'));
}

void LogPanel::appendLines(const QString &text)
{
    appendPlainText(text);
    if (m_follow == Follow::TakeFocus && !hasFocus() && isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
    if (m_follow == Follow::TakeFocus || hasFocus()) {
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
    }
    // The window repaints while a long operation writes; the user's clicks
    // wait for the operation's own checkpoints (a wizard's Stop button), so
    // that no click can start a second run or close the dialog under it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LogPanel::clearLog()
{
    m_blockLines.clear();
    clear();
}

void LogPanel::printLog(QPrinter &printer, const QString &jobName) const
{
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(font());
    // The panel may keep its lines unwrapped on screen, where it scrolls; on
    // paper a line that does not wrap would run past the edge and be lost.
    QTextOption option = copy->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(option);
    printer.setDocName(jobName);
    copy->print(&printer);
}

bool LogPanel::printLogWithDialog(const QString &jobName)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
#ifdef Q_OS_WIN
    // The system's dialog would add its own "print to file" box.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
#endif
    // Elsewhere the dialog offers the PDF file as one of its printers through
    // that option: on a machine without a printer, the only one there is.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printLog(printer, jobName);
    return true;
}

} // namespace rz
