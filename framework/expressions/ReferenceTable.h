#pragma once

#include "framework/expressions/Scanner.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <variant>
#include <vector>

class TZEPHFunctionsItem;
class TZEPHVarsItem;

namespace rz::expr {

struct FieldReference;

/// What a name resolved at compilation stands for: a field, a variable or a
/// function (none: the name is kept as written). Not owned.
using ItemReference =
    std::variant<std::monostate, const FieldReference *, const TZEPHVarsItem *, const TZEPHFunctionsItem *>;

/// The kind character of an item's reference token: code::Field,
/// code::Variable or code::Function; 0 for none.
inline char16_t kindOf(const ItemReference &item)
{
    static_assert(code::Field == 15 && code::Variable == 16 && code::Function == 17,
                  "the kinds follow the order of ItemReference");
    return item.index() == 0 ? char16_t(0) : char16_t(14 + item.index());
}

/// The items a parser's compiled texts refer to. A reference token is the
/// item's kind followed by four hexadecimal digits numbering it here; an item
/// keeps its number for the life of the table. A forgotten item (one that
/// leaves its list) is never reached through an old token again, even if a
/// new item takes its address.
class ReferenceTable
{
public:
    /// The five-character token of \a item, numbering it the first time.
    /// Raises a programming error beyond 65536 items.
    QString tokenOf(const ItemReference &item);
    /// The item \a token stands for; none when unknown, forgotten, or of
    /// another kind. The reference lasts until the next token is numbered.
    const ItemReference &find(QStringView token) const;
    void forget(const ItemReference &item);

private:
    std::vector<ItemReference> m_items;
    QHash<const void *, int> m_numbers; // item address -> number
};

} // namespace rz::expr
