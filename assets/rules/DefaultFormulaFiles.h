#pragma once

#include "assets/engine/PlanFormulas.h"

#include <QtCore/QString>

namespace rz {

/// Which default formula a command of the rules editor restores or saves.
enum class DefaultFormulaVariant { Comptable, Fiscal, FiscalMajore };

/// Restoring reads a default file, saving writes one.
enum class DefaultFormulaUse { Restore, Save };

/// The default formula files of the formula folder: one plain-text file per
/// formula of a linear (501) or declining (502) rule, named "formule" + kind
/// + variant + ".eva" ("formuleDotVOLineaireFiscal.eva").
///
/// A declining rule has no increased-tax variant of its own: restoring it
/// reads the tax file, and saving it has no file (the tax default is saved
/// by its own command).
class DefaultFormulaFiles
{
public:
    /// The file name for the formula \a kind, the command's \a variant and
    /// \a use, and the rule type \a idType; empty when there is none (a type
    /// other than 501 and 502, the increased-tax save of a declining rule).
    static QString fileName(RuleFormula kind, DefaultFormulaVariant variant, int idType, DefaultFormulaUse use);

    /// The whole text of \a path: UTF-8, or Windows-1252 when the bytes are
    /// not valid UTF-8. A file that cannot be read raises rz::Exception
    /// "Impossible d'ouvrir le fichier '%s'".
    static QString read(const QString &path);
    /// Replaces \a path by \a text in UTF-8, through a temporary file renamed
    /// once complete: a failure leaves the former file as it was, and raises
    /// rz::Exception "Impossible d'écrire le fichier '%s'".
    static void write(const QString &path, const QString &text);
};

} // namespace rz
