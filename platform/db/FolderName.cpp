#include "platform/db/FolderName.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <algorithm>

namespace rz {

const QString FolderName::InvalidMessage = QStringLiteral("Le nom du dossier n'est pas valide");
const QString FolderName::RuleMessage =
    QStringLiteral("Il ne peut contenir que des lettres, des chiffres, \"_\" et \"-\", 63 caractères au plus (une "
                   "lettre accentuée compte pour deux), et ne peut pas être \"master\".");

bool FolderName::isValid(const QString &name)
{
    return isPlainName(name) && name.compare(Connection::MasterDatabase, Qt::CaseInsensitive) != 0;
}

bool FolderName::isPlainName(const QString &name)
{
    if (name.isEmpty() || name.toUtf8().size() > MaxBytes)
        return false;
    // Letters and digits of any script, as QChar sees them; surrogate pairs
    // (letters outside the basic plane) are refused with everything else.
    return std::all_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c.isLetter() || c.isDigit() || c == u'_' || c == u'-'; });
}

void FolderName::check(const QString &name)
{
    if (!isValid(name))
        throw DbError(InvalidMessage);
}

QString FolderName::quoted(const QString &name)
{
    check(name);
    return u'"' + name + u'"';
}

} // namespace rz
