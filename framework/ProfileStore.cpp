#include "framework/ProfileStore.h"

#include <QtCore/QDir>

namespace rz {

ProfileStore::ProfileStore(const QString &folder, const QString &fileName)
    : m_ini(std::make_unique<TZEPHIniFile>(QDir(folder).filePath(fileName)))
{
}

QStringList ProfileStore::codes()
{
    QStringList sections;
    m_ini->ReadSections(sections);
    return sections;
}

QString ProfileStore::find(const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return {};
    for (const QString &section : codes())
        if (section.compare(code, Qt::CaseInsensitive) == 0)
            return section;
    return {};
}

QString profileKey(const char *format, int i, int j)
{
    QString text = QString::fromLatin1(format).arg(i);
    return j ? text.arg(j) : text;
}

void readProfilePairs(TZEPHIniFile &ini, const QString &code, int i, QStringList &orgValues, QStringList &destValues,
                      const QString &defaultDest)
{
    const int pairs = ini.ReadInteger(code, profileKey("Field_%1_EquiCount", i), 0);
    for (int j = 1; j <= pairs; ++j) {
        orgValues << ini.ReadString(code, profileKey("Field_%1_OrgValue_%2", i, j), QString());
        destValues << ini.ReadString(code, profileKey("Field_%1_DestValue_%2", i, j), defaultDest);
    }
}

void writeProfilePairs(TZEPHIniFile &ini, const QString &code, int i, const QStringList &orgValues,
                       const QStringList &destValues)
{
    const int pairs = int(qMin(orgValues.size(), destValues.size()));
    if (pairs == 0)
        return;
    ini.WriteInteger(code, profileKey("Field_%1_EquiCount", i), pairs);
    for (int j = 1; j <= pairs; ++j) {
        ini.WriteString(code, profileKey("Field_%1_OrgValue_%2", i, j), orgValues.at(j - 1));
        ini.WriteString(code, profileKey("Field_%1_DestValue_%2", i, j), destValues.at(j - 1));
    }
}

QString ProfileStore::sectionFor(const QString &typed)
{
    const QString found = find(typed);
    return found.isEmpty() ? typed.trimmed() : found;
}

void ProfileStore::erase(const QString &typed)
{
    const QString found = find(typed);
    if (found.isEmpty())
        return;
    m_ini->EraseSection(found);
    m_ini->Flush();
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
