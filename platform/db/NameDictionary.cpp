#include "platform/db/NameDictionary.h"

namespace rz {

void NameDictionary::add(const QString &name)
{
    if (name.isEmpty())
        return;
    const QString k = key(name);
    if (!m_names.contains(k))
        m_names.insert(k, name);
}

void NameDictionary::add(const QStringList &names)
{
    for (const QString &name : names)
        add(name);
}

void NameDictionary::addIdentifiersFrom(const QString &sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Quoted texts hold values; quoted identifiers keep their own spelling.
            ++i;
            while (i < n && sql[i] != c)
                ++i;
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_'))
                ++i;
            add(sql.mid(start, i - start));
        } else if (c.isDigit()) {
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_'))
                ++i;
        } else {
            ++i;
        }
    }
}

QString NameDictionary::canonical(const QString &name) const
{
    const auto it = m_names.constFind(key(name));
    return it == m_names.cend() ? name : *it;
}

bool NameDictionary::contains(const QString &name) const { return m_names.contains(key(name)); }

} // namespace rz
