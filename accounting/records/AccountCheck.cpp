/*
 * Records, value by value, whether the lookup function finds each account number, calling it at
 * most once per distinct trimmed value and noting empty values separately; the values not found
 * then give a sorted list and a French message.
 */
#include "accounting/records/AccountCheck.h"

#include "platform/core/Format.h"

#include <algorithm>

namespace rz {

AccountCheck::AccountCheck(std::function<bool(const QString &)> isFound) : m_isFound(std::move(isFound)) {}

void AccountCheck::check(const QString &account)
{
    const QString value = account.trimmed();
    if (value.isEmpty()) {
        m_someEmpty = true;
        return;
    }
    // Each distinct value is looked up only once; repeats are already in one of the two sets.
    if (m_found.contains(value) || m_notFound.contains(value))
        return;
    if (m_isFound(value))
        m_found.insert(value);
    else
        m_notFound.insert(value);
}

QStringList AccountCheck::notFound() const
{
    QStringList accounts(m_notFound.cbegin(), m_notFound.cend());
    // Case-insensitive order: "b", "A" gives "A", "b".
    std::sort(accounts.begin(), accounts.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return accounts;
}

QString AccountCheck::notFoundMessage() const
{
    const QStringList accounts = notFound();
    if (accounts.isEmpty())
        return {};
    if (accounts.size() == 1)
        return Format(QStringLiteral("Le compte %s n'existe pas"), {accounts.front()});
    // Joined by "," with no space.
    return Format(QStringLiteral("Les comptes %s n'existent pas"), {accounts.join(u',')});
}

} // namespace rz
