#pragma once

#include <QtCore/QString>

namespace rz {

/// The rule a folder's name follows before it names a database, a file or a
/// role: letters, digits, "_" and "-", at most 63 bytes in UTF-8 (the longest
/// name PostgreSQL keeps whole), and never "master", which means "no folder".
/// A name that passes holds nothing that could change a statement or a path;
/// it is still quoted wherever it reaches SQL.
class FolderName
{
public:
    /// "Le nom du dossier n'est pas valide"
    static const QString InvalidMessage;
    /// The rule in words, for the line under InvalidMessage where a name is typed.
    static const QString RuleMessage;
    static constexpr int MaxBytes = 63;

    static bool isValid(const QString &name);
    /// Letters, digits, "_" and "-" only, at most MaxBytes in UTF-8: the part
    /// of the rule that every name of ours reaching SQL follows (a login too).
    static bool isPlainName(const QString &name);
    /// Raises DbError with InvalidMessage when the name breaks the rule.
    static void check(const QString &name);
    /// The name checked, then quoted as an SQL identifier.
    static QString quoted(const QString &name);
};

} // namespace rz
