/*
 * Builds the names of the default formula files and reads and writes their text. fileName joins
 * "formule", a kind part from kindName, a rule word picked from the rule type and a variant
 * suffix. read decodes the bytes as UTF-8 and drops a leading byte order mark, and it falls back
 * to Windows-1252 when the UTF-8 decode reports an error. write passes the UTF-8 bytes to
 * writeFileAtomically.
 */
#include "assets/rules/DefaultFormulaFiles.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Exception.h"
#include "platform/core/Windows1252.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

namespace rz {

namespace {

// Maps a formula kind to the part of the file name after "formule". A value outside the
// enumerators gives an empty string.
QString kindName(RuleFormula kind)
{
    switch (kind) {
    case RuleFormula::VO:
        return QStringLiteral("Vo");
    case RuleFormula::DotVO:
        return QStringLiteral("DotVO");
    case RuleFormula::DotVR:
        return QStringLiteral("DotVR");
    case RuleFormula::DotReval:
        return QStringLiteral("DotREVAL");
    case RuleFormula::DotProv:
        return QStringLiteral("DotPROV");
    }
    return {};
}

} // namespace

QString DefaultFormulaFiles::fileName(RuleFormula kind, DefaultFormulaVariant variant, int idType,
                                      DefaultFormulaUse use)
{
    QString rule;
    if (idType == 501)
        rule = QStringLiteral("Lineaire");
    else if (idType == 502)
        rule = QStringLiteral("Degressif");
    else
        return {};
    QString suffix;
    switch (variant) {
    case DefaultFormulaVariant::Comptable:
        suffix = QStringLiteral("Comptable");
        break;
    case DefaultFormulaVariant::Fiscal:
        suffix = QStringLiteral("Fiscal");
        break;
    case DefaultFormulaVariant::FiscalMajore:
        // With Restore on a declining rule, this falls through to the tax suffix. For example,
        // DotVR with type 502 reads "formuleDotVRDegressifFiscal.eva".
        if (idType == 502) {
            // A declining rule's increased tax plan is its tax plan.
            if (use == DefaultFormulaUse::Save)
                return {};
            suffix = QStringLiteral("Fiscal");
        } else {
            suffix = QStringLiteral("FiscalMajore");
        }
        break;
    }
    // Example: DotVR, Comptable, type 501 gives "formuleDotVRLineaireComptable.eva".
    return QStringLiteral("formule") + kindName(kind) + rule + suffix + QStringLiteral(".eva");
}

QString DefaultFormulaFiles::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Impossible d'ouvrir le fichier '%1'").arg(path));
    const QByteArray bytes = file.readAll();
    // readAll can stop partway without the open failing, so a read error raises the same exception
    // as a failed open.
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Impossible d'ouvrir le fichier '%1'").arg(path));
    // The decoder is stateless and decodes the whole file in one call, so hasError afterwards
    // covers every byte and a truncated final sequence also counts as invalid.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return fromWindows1252(bytes);
}

void DefaultFormulaFiles::write(const QString &path, const QString &text)
{
    if (rz::writeFileAtomically(path, text.toUtf8()))
        throw Exception(QStringLiteral("Impossible d'écrire le fichier '%1'").arg(path));
}

} // namespace rz
