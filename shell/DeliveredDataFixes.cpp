#include "shell/DeliveredDataFixes.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <vector>

namespace rz {

namespace {

/// A coefficient row as delivered: its key, date of application (none for
/// the oldest rules), coefficient and the bound it was delivered with, and
/// the bound it takes.
struct CoefficientFix
{
    int id;
    int year, month, day; // 0: no date
    std::int64_t coefficientHundredths;
    int deliveredBound;
    int bound;

    DateTime from() const { return year == 0 ? DateTime() : DateTime::encodeDate(year, month, day); }
    Currency coefficient() const { return Currency::fromTicks(coefficientHundredths * (Currency::Scale / 100)); }
};

constexpr CoefficientFix CoefficientFixes[] = {
    // Lives of 49 to 59 months are still "trois ou quatre ans".
    {2, 0, 0, 0, 150, 49, 60},
    {6, 2001, 1, 1, 125, 49, 60},
    {10, 2008, 12, 4, 175, 49, 60},
    {14, 2010, 1, 1, 125, 49, 60},
    // A life of 73 to 83 months is already "supérieure à six ans".
    {3, 0, 0, 0, 200, 84, 73},
    {7, 2001, 1, 1, 175, 84, 73},
    {11, 2008, 12, 4, 225, 84, 73},
    {15, 2010, 1, 1, 175, 84, 73},
};

/// The fixes whose row still holds every value it was delivered with.
std::vector<const CoefficientFix *> pendingCoefficientFixes(Connection &connection)
{
    std::vector<const CoefficientFix *> pending;
    Query rows(connection, QStringLiteral("SELECT Id_Coefficient, DateDébut, Durée, Coefficient FROM IM_Coefficients"));
    rows.exec();
    while (rows.next()) {
        for (const CoefficientFix &fix : CoefficientFixes) {
            if (rows.integer(0) != fix.id || rows.isNull(2) || rows.integer(2) != fix.deliveredBound)
                continue;
            const DateTime from = rows.isNull(1) ? DateTime() : rows.dateTime(1).datePart();
            if (from == fix.from() && !rows.isNull(3) && rows.currency(3) == fix.coefficient())
                pending.push_back(&fix);
        }
    }
    rows.finish();
    return pending;
}

} // namespace

int DeliveredDataFixes::apply(Connection &connection)
{
    if (pendingCoefficientFixes(connection).empty())
        return 0;
    Transaction transaction(connection);
    // Read again under the transaction: another user may have changed a row meanwhile.
    const std::vector<const CoefficientFix *> pending = pendingCoefficientFixes(connection);
    int corrected = 0;
    for (const CoefficientFix *fix : pending)
        corrected += Query::run(connection,
                                QStringLiteral("UPDATE IM_Coefficients SET Durée = ? WHERE Id_Coefficient = ? AND "
                                               "Durée = ?"),
                                {fix->bound, fix->id, fix->deliveredBound});
    transaction.commit();
    return corrected;
}

QString DeliveredDataFixes::notice()
{
    return QStringLiteral("Les bornes de durée des coefficients de dégressivité du dossier ont été corrigées (trois ou "
                          "quatre ans : de 36 à 59 mois ; cinq ou six ans : de 60 à 72 mois ; plus de six ans : à "
                          "partir de 73 mois).\nRecalculez les plans des immobilisations amorties en dégressif "
                          "(Outils\\Recalculer les plans d'amortissement).");
}

} // namespace rz
