#pragma once

#include "platform/core/LogSink.h"

#include <QtWidgets/QPlainTextEdit>

class QPrinter;

namespace rz {

/// The read-only panel in which an administration dialog or a batch wizard
/// writes its readable log while it works: title lines as they are, detail
/// lines after three blanks, "Erreur: " lines for errors (see LogSink). As a
/// line is written the panel keeps the last line in view and the window
/// repaints, so a long operation shows where it stands. The whole log prints
/// as one job.
class LogPanel : public QPlainTextEdit, public LogSink
{
    Q_OBJECT

public:
    /// How the panel follows the lines written.
    enum class Follow {
        /// It takes the focus when it can and keeps the last line in view
        /// (the administration and most batch wizards).
        TakeFocus,
        /// It keeps the last line in view only while the user has given it
        /// the focus (the import and export wizards).
        WhileFocused,
    };

    explicit LogPanel(QWidget *parent = nullptr);

    void setFollow(Follow follow) { m_follow = follow; }
    Follow follow() const { return m_follow; }

    void clearLog() override;
    /// The log as plain text, one line a line.
    QString logText() const { return toPlainText(); }

    /// Prints the whole log on \a printer as one job named \a jobName, in the
    /// panel's font.
    void printLog(QPrinter &printer, const QString &jobName) const;
    /// Shows the print dialog (printing to a file is not offered) and prints
    /// the log when the user accepts; false when the dialog was cancelled.
    bool printLogWithDialog(const QString &jobName);

protected:
    void writeLine(const QString &line, bool title) override;
    void blockStarted() override { ++m_blocks; }
    /// The block's lines appended at once, then the panel follows and the
    /// window repaints once.
    void blockEnded() override;

private:
    void appendLines(const QString &text);

    Follow m_follow = Follow::TakeFocus;
    int m_blocks = 0;
    QStringList m_blockLines; // written while a block is open
};

} // namespace rz
