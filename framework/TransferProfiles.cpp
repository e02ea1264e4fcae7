#include "framework/TransferProfiles.h"

#include <QtCore/QDir>

namespace rz {

TransferProfileStore::TransferProfileStore(const QString &folder, const QString &fileName)
    : m_ini(std::make_unique<TZEPHIniFile>(QDir(folder).filePath(fileName)))
{
}

QStringList TransferProfileStore::codes()
{
    QStringList sections;
    m_ini->ReadSections(sections);
    return sections;
}

QString TransferProfileStore::find(const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return {};
    for (const QString &section : codes())
        if (section.compare(code, Qt::CaseInsensitive) == 0)
            return section;
    return {};
}

int characterCode(QChar c)
{
    return c.unicode();
}

QChar characterOfCode(int code)
{
    return code > 0 && code <= 0xFFFF ? QChar(char16_t(code)) : QChar();
}

QStringList dateSequences(QChar separator)
{
    const QString s = separator.isNull() ? QString() : QString(separator);
    const char *const orders[][3] = {{"JJ", "MM", "AAAA"}, {"JJ", "MM", "AA"},   {"AAAA", "MM", "JJ"},
                                     {"AA", "MM", "JJ"},   {"MM", "JJ", "AAAA"}, {"MM", "JJ", "AA"}};
    QStringList list;
    for (const auto &order : orders)
        list << QString::fromLatin1(order[0]) + s + QString::fromLatin1(order[1]) + s + QString::fromLatin1(order[2]);
    return list;
}

} // namespace rz
