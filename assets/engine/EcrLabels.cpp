/*
 * Builds the labels of an asset's entries: an optional category prefix, then the entry type's
 * word, the asset's label and its code, cut to the column width by Cut. NewEcrLabel and
 * RelabelledEcr share the prefix and body helpers, ReversedLabel puts the cancellation prefix
 * before an existing label, and ProvisionalVouchers writes the refusal that names the assets.
 */
#include "assets/engine/EcrLabels.h"

#include "platform/core/Format.h"

namespace rz {

const QString EcrLabels::ContrepassationPrefix = QStringLiteral("CONTREPASSATION : ");
const QString EcrLabels::RegularisationPrefix = QStringLiteral("REGULARISATION : ");
const QString EcrLabels::AnnulationPrefix = QStringLiteral("ANNULATION : ");

namespace {

QString body(const QString &word, const QString &intitule, const QString &code)
{
    // No space goes before the parenthesis, so word "W", label "Press" and code "P1" give "W
    // Press(P1)".
    return Format(QStringLiteral("%s %s(%s)"), {word, intitule, code});
}

} // namespace

QString EcrLabels::CategoryPrefix(int categEcr)
{
    // Only categories 1 and 2 carry a prefix; category 0 and any other value get an empty one.
    switch (categEcr) {
    case 1:
        return ContrepassationPrefix;
    case 2:
        return RegularisationPrefix;
    default:
        return QString();
    }
}

QString EcrLabels::NewEcrLabel(TEcrType et, int categEcr, const QString &intitule, const QString &code, int width)
{
    return Cut(CategoryPrefix(categEcr) + body(EcrTypeLib[et], intitule, code), width);
}

QString EcrLabels::ReversedLabel(const QString &label, int width)
{
    return Cut(AnnulationPrefix + label, width);
}

QString EcrLabels::RelabelledEcr(int idType, int categEcr, const QString &label, const QString &intitule,
                                 const QString &code, int width)
{
    const int index = idType - EcrTypeId(etAchat);
    if (index < etAchat || index > etPartDot)
        return label;
    const QString prefix = CategoryPrefix(categEcr);
    QString word = EcrTypeLib[static_cast<std::size_t>(index)];
    if (idType == EcrTypeId(etDotation)) {
        const QString bare = label.startsWith(prefix) ? label.mid(prefix.size()) : label;
        if (bare.startsWith(EcrTypeLib[etEcartDot]))
            word = EcrTypeLib[etEcartDot];
    }
    return Cut(prefix + body(word, intitule, code), width);
}

QString EcrLabels::Cut(const QString &text, int width)
{
    // A negative width turns the cut off.
    if (width < 0 || text.size() <= width)
        return text;
    int n = width;
    // Dropping a trailing high surrogate keeps one character fewer: with width 5 and a pair at
    // positions 4 and 5, the result has 4 characters.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QString EcrLabels::ProvisionalVouchers(const QStringList &codes)
{
    // Empty codes are dropped, the rest deduplicated and sorted case-insensitively, so {"B2", "",
    // "a1", "B2"} gives "a1, B2" in the plural message.
    QStringList named = codes;
    named.removeAll(QString());
    named.removeDuplicates();
    named.sort(Qt::CaseInsensitive);
    if (named.isEmpty())
        return QStringLiteral("Des écritures n'ont qu'un numéro de pièce provisoire!");
    if (named.size() == 1)
        return QStringLiteral("Les écritures de l'immobilisation %1 n'ont qu'un numéro de pièce provisoire!")
            .arg(named.front());
    return QStringLiteral("Les écritures des immobilisations %1 n'ont qu'un numéro de pièce provisoire!")
        .arg(named.join(QStringLiteral(", ")));
}

} // namespace rz
