#include "framework/expressions/ReferenceTable.h"

#include "framework/expressions/ParserError.h"
#include "framework/expressions/Scanner.h"

namespace rz::expr {

namespace {

const void *addressOf(const ItemReference &item)
{
    return std::visit(
        [](auto p) -> const void * {
            if constexpr (std::is_same_v<decltype(p), std::monostate>)
                return nullptr;
            else
                return p;
        },
        item);
}

} // namespace

QString ReferenceTable::tokenOf(const ItemReference &item)
{
    const void *address = addressOf(item);
    int number = m_numbers.value(address, -1);
    if (number < 0 || m_items[size_t(number)].index() != item.index()) {
        if (m_items.size() > 0xFFFF)
            throw EZEPHParser::CreateErrorProg(QStringLiteral("Trop de noms résolus pour un même analyseur"));
        m_items.push_back(item);
        number = int(m_items.size() - 1);
        m_numbers.insert(address, number);
    }
    return QChar(kindOf(item)) + QStringLiteral("%1").arg(number, 4, 16, QLatin1Char('0')).toUpper();
}

const ItemReference &ReferenceTable::find(QStringView token) const
{
    // Read at every evaluation of a resolved name: kept to a few operations,
    // and the item handed back without a copy.
    static constexpr ItemReference none{};
    if (token.size() != code::ReferenceLength)
        return none;
    unsigned number = 0;
    for (qsizetype k = 1; k < code::ReferenceLength; ++k) {
        const unsigned c = token[k].unicode();
        unsigned digit;
        if (c - u'0' < 10u)
            digit = c - u'0';
        else if (c - u'A' < 6u)
            digit = c - u'A' + 10;
        else
            return none;
        number = number * 16 + digit;
    }
    if (number >= m_items.size())
        return none;
    const ItemReference &item = m_items[number];
    // A token of another kind (or none) does not reach the item.
    if (kindOf(item) != token[0].unicode())
        return none;
    return item;
}

void ReferenceTable::forget(const ItemReference &item)
{
    const void *address = addressOf(item);
    const int number = m_numbers.value(address, -1);
    if (number >= 0) {
        m_items[size_t(number)] = std::monostate();
        m_numbers.remove(address);
    }
}

} // namespace rz::expr
