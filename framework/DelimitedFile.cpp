#include "framework/DelimitedFile.h"

#include "framework/ZEPHException.h"
#include "framework/ZEPHTokens.h"
#include "framework/ZEPHUtils.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Windows1252.h"

#include <QtCore/QSet>

namespace rz {

namespace {

QStringList tokensOf(TDispatchTokens &tokens, const QString &line, QChar quote)
{
    tokens.SetSourceString(line);
    QStringList fields;
    const int count = tokens.Count();
    fields.reserve(count);
    const QString doubled = quote.isNull() ? QString() : QString(2, quote);
    for (int i = 0; i < count; ++i) {
        QString field = tokens.getStringToken(i);
        // The tokenizer leaves a quote written twice inside a framed field as
        // it is; a bare field keeps its quotes as written.
        if (!doubled.isEmpty() && field.contains(doubled) && tokens.isFramedToken(i))
            field.replace(doubled, QString(quote));
        fields << field;
    }
    return fields;
}

} // namespace

QStringList DelimitedTable::splitLine(const QString &line, QChar separator, QChar quote)
{
    TDispatchTokens tokens(QString(), separator, quote);
    return tokensOf(tokens, line, quote);
}

QString DelimitedTable::quoteField(const QString &text, QChar quote)
{
    if (quote.isNull())
        return text;
    return quote + fnDoubleChar(text, quote) + quote;
}

void DelimitedTable::write(const QString &path, const QStringList &lines)
{
    // Written by chunks: the bytes of a long table are never held whole.
    const auto failed = writeFileAtomically(path, [&lines](QFileDevice &file) {
        static const QByteArray lineEnd("\r\n");
        QByteArray chunk;
        for (const QString &line : lines) {
            chunk += toWindows1252(line);
            chunk += lineEnd;
            if (chunk.size() >= 1 << 16) {
                if (file.write(chunk) != chunk.size())
                    return false;
                chunk.clear();
            }
        }
        return file.write(chunk) == chunk.size();
    });
    if (failed)
        throw EZEPHException(QStringLiteral("Impossible d'écrire le fichier '%1': %2").arg(path, failed->reason));
}

bool DelimitedTable::isValidColumnName(const QString &name)
{
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_')
            return false;
    return true;
}

DelimitedTable DelimitedTable::read(const QStringList &lines, QChar separator, QChar quote, bool header)
{
    // Checks the pair first: a refused separator or quote reads nothing.
    TDispatchTokens tokens(QString(), separator, quote);
    DelimitedTable table;
    if (lines.isEmpty())
        return table;
    const QStringList first = tokensOf(tokens, lines.first(), quote);
    const int columns = int(first.size());
    table.m_captions = first;
    for (const QString &token : first)
        table.m_widths << int(token.size());

    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        QStringList fields = tokensOf(tokens, lines.at(i), quote);
        if (fields.size() > columns)
            fields.erase(fields.begin() + columns, fields.end());
        while (fields.size() < columns)
            fields << QString();
        for (int c = 0; c < columns; ++c) {
            table.m_widths[c] = qMax(table.m_widths[c], int(fields.at(c).size()));
            if (table.m_captions.at(c).trimmed().isEmpty() && !fields.at(c).trimmed().isEmpty())
                table.m_captions[c] = fields.at(c);
        }
        table.m_rows << fields;
        table.m_lineNumbers << i + 1;
    }
    if (!header) {
        table.m_rows.prepend(first);
        table.m_lineNumbers.prepend(1);
    }

    QSet<QString> taken;
    for (int c = 0; c < columns; ++c) {
        QString name = table.m_captions.at(c).trimmed();
        name.replace(u' ', u'_');
        if (!header || !isValidColumnName(name) || taken.contains(name.toUpper()))
            name = QStringLiteral("Col_%1").arg(c + 1);
        taken.insert(name.toUpper());
        table.m_names << name;
    }
    return table;
}

} // namespace rz
