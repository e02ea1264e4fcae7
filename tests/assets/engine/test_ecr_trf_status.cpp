/*
 * Checks the text and the success flag given for each transfer status of an entry, including
 * status numbers that have no entry in the text table. Each case is read three ways, through the
 * indexed table, the text function and the success test, and all three must agree.
 */
#include "assets/engine/EcrTrfStatus.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using namespace rz;

TEST(EcrTrfStatus, TextOfEveryStatusAndOfAnUnknownOne)
{
    struct Case
    {
        int status;
        QString text;
        bool success;
    };
    const std::vector<Case> cases = {
        {-2, QStringLiteral("Ecriture insérée"), true},
        {-1, QStringLiteral("Ecriture supprimée"), true},
        {0, QStringLiteral("Ecriture déja traitée"), true},
        {1, QStringLiteral("Journal non trouvé"), false},
        {2, QStringLiteral("Période non ouverte"), false},
        {3, QStringLiteral("Journal clos ou exercice clos"), false},
        {5, QStringLiteral("Le compte n'existe pas"), false},
        {7,
         QStringLiteral("Ecriture marquée, rapprochée ou appartenant à une déclaration de TVA. Modification ou "
                        "suppression impossiple"),
         false},
        {8, QStringLiteral("Ecriture validée, modification ou suppression impossible"), false},
        {9,
         QStringLiteral("Impossible d'attribuer un numéro de pièce. Vérifier les options du journal, la numérotation "
                        "automatique doit être cochée!"),
         false},
        // A status the table does not hold gives its number, not a read
        // beyond the table.
        {10, QStringLiteral("Statut de transfert inconnu (10)"), false},
        {-3, QStringLiteral("Statut de transfert inconnu (-3)"), true},
        {std::numeric_limits<int>::min(), QStringLiteral("Statut de transfert inconnu (-2147483648)"), true},
    };
    for (const Case &c : cases) {
        // Indexing with a number outside the table, down to the lowest int, must still give the
        // "unknown" text with that number in it, not an out-of-range read.
        EXPECT_EQ(EcrTrfStatusLib[c.status], c.text) << c.status;
        EXPECT_EQ(EcrTrfStatusText(c.status), c.text) << c.status;
        // The cases expect success for zero and every negative status, listed or not, and failure
        // for every positive one.
        EXPECT_EQ(EcrTrfSucceeded(c.status), c.success) << c.status;
    }
}

} // namespace
