#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace rz {

/// The check of the account numbers a save writes against the folder's
/// chart of accounts (in an integrated folder, the accounting's; an
/// independent folder finds every account): each value is either empty,
/// which is noted, or looked up once. The accounts not found are kept
/// sorted, without duplicates, for the module's refusal.
class AccountCheck
{
public:
    /// \a isFound answers whether an account exists (the global data
    /// module's IsKVCptFound).
    explicit AccountCheck(std::function<bool(const QString &account)> isFound);

    /// Checks one value (blanks around it do not count).
    void check(const QString &account);

    /// A value was empty.
    bool someEmpty() const { return m_someEmpty; }
    /// The accounts not found, sorted, each once.
    QStringList notFound() const;
    /// "Le compte %s n'existe pas" with the one account not found, "Les
    /// comptes %s n'existent pas" with several joined by ","; empty when
    /// every account was found.
    QString notFoundMessage() const;

private:
    std::function<bool(const QString &)> m_isFound;
    QSet<QString> m_found;
    QSet<QString> m_notFound;
    bool m_someEmpty = false;
};

} // namespace rz
