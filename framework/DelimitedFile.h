#pragma once

#include <QtCore/QChar>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace rz {

/// The delimited text files the folder exchanges with other programs (the
/// import of assets reads them, the export of entries writes them): one
/// record a line, fields cut on a separator, optionally framed by a quote
/// character. A framed field cannot span lines; a quote inside it is
/// doubled; blanks before a field and after its closing quote are dropped.
/// The first line fixes the number of columns. The files are in the
/// system's ANSI code page (Windows-1252), lines ended by CR LF.
class DelimitedTable
{
public:
    /// Cuts the lines of a file (already decoded, see rz::readTextFileLines).
    /// \a quote: QChar() for none. \a header: the first line names the
    /// columns. A quote equal to the separator or blank raises
    /// EDispatchTokens (3 or 4) before anything is read. No line: no column.
    static DelimitedTable read(const QStringList &lines, QChar separator, QChar quote, bool header);

    /// The fields of one line, each doubled quote undoubled.
    static QStringList splitLine(const QString &line, QChar separator, QChar quote);

    /// \a text framed by \a quote, each \a quote inside it doubled; \a text
    /// as it is when \a quote is null.
    static QString quoteField(const QString &text, QChar quote);
    /// Writes \a lines to \a path in Windows-1252 (a character outside it
    /// becomes "?"), each line ended by CR LF, the last one too. The file is
    /// written aside and put in place once complete: a file of that name
    /// stays whole until then, and stays as it was when writing fails.
    /// Raises EZEPHException with the system's reason on failure. No
    /// byte-order mark is written: the program reads the file back with
    /// readTextFileLines(path, lines, WrittenIn::Windows1252), which looks
    /// for none.
    static void write(const QString &path, const QStringList &lines);

    /// A name that cannot be a column name (empty, starting with a digit,
    /// holding anything but letters, digits and "_") is replaced.
    static bool isValidColumnName(const QString &name);

    int columnCount() const { return int(m_captions.size()); }
    /// The column's first-line token, or for a blank one the first
    /// non-blank token below it: what the choices of the columns show.
    const QStringList &captions() const { return m_captions; }
    /// The column names: the caption trimmed, blanks as "_", when the first
    /// line holds names and that gives a valid name met once; else "Col_%d".
    const QStringList &names() const { return m_names; }
    /// The longest token of each column.
    const QList<int> &widths() const { return m_widths; }

    int rowCount() const { return int(m_rows.size()); }
    /// The fields of row \a row, exactly columnCount() of them (missing ones
    /// empty, extra ones dropped).
    const QStringList &row(int row) const { return m_rows.at(row); }
    /// The 1-based line of the file that row \a row comes from (a header
    /// line and skipped empty lines count).
    int lineNumber(int row) const { return m_lineNumbers.at(row); }

private:
    QStringList m_captions;
    QStringList m_names;
    QList<int> m_widths;
    QList<QStringList> m_rows;
    QList<int> m_lineNumbers;
};

} // namespace rz
