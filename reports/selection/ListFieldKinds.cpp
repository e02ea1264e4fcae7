/*
 * Maps field types to list field kinds, and each kind to the named parts a tree level may group
 * by. listFieldPartIndex turns a part name into its position in that list counted from 1, with 0
 * standing for the whole value.
 */
#include "reports/selection/ListFieldKinds.h"

namespace rz {

ListFieldKind listFieldKind(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
        return ListFieldKind::Number;
    case FieldType::Date:
    case FieldType::DateTime:
        return ListFieldKind::Date;
    case FieldType::Boolean:
        return ListFieldKind::Boolean;
    case FieldType::String:
    case FieldType::Memo:
        return ListFieldKind::Text;
    // Blobs, and any value outside the listed cases, fall through to Unusable.
    case FieldType::Blob:
        break;
    }
    return ListFieldKind::Unusable;
}

const QStringList &listFieldParts(ListFieldKind kind)
{
    // The lists are built once, on first call, and returned by reference, so callers may hold
    // them.
    static const QStringList none;
    static const QStringList numbers{
        QStringLiteral("Unités"),       QStringLiteral("Dizaines"),    QStringLiteral("Centaines"),
        QStringLiteral("Milliers"),     QStringLiteral("10Milliers"),  QStringLiteral("100Milliers"),
        QStringLiteral("Millions"),     QStringLiteral("10Millions"),  QStringLiteral("100Millions"),
        QStringLiteral("Milliards"),    QStringLiteral("10Milliards"), QStringLiteral("100Milliards"),
        QStringLiteral("1000Milliards")};
    static const QStringList dates{QStringLiteral("An"), QStringLiteral("Mois"), QStringLiteral("Jour"),
                                   QStringLiteral("Semaine")};
    // Text parts run from "1 car" to "64 car", in that order.
    static const QStringList texts = [] {
        QStringList parts;
        for (int n = 1; n <= 64; ++n)
            parts << QStringLiteral("%1 car").arg(n);
        return parts;
    }();
    switch (kind) {
    case ListFieldKind::Number:
        return numbers;
    case ListFieldKind::Date:
        return dates;
    case ListFieldKind::Text:
        return texts;
    case ListFieldKind::Unusable:
    case ListFieldKind::Boolean:
        break;
    }
    return none;
}

int listFieldPartIndex(ListFieldKind kind, const QString &part)
{
    if (part.isEmpty())
        return 0;
    // indexOf gives -1 when the part is absent, so adding 1 yields 0. For example, "Mois" for a
    // date sits at index 1 and gives 2. Booleans have an empty list, so any part gives 0.
    return int(listFieldParts(kind).indexOf(part)) + 1;
}

} // namespace rz
