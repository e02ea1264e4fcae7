/*
 * Finds the default rows a folder still holds exactly as delivered, and corrects them: the bounds
 * of the declining-balance coefficients in IM_Coefficients, and the linear formula texts of rules
 * 1, 3, 5 and 6 in IM_RèglesCalcul. Each kind has a constant table of fixes and a reader that
 * returns the fixes whose row still matches every delivered value. apply runs both readers once
 * without a transaction; only when one finds something does it open a transaction, read again and
 * run guarded UPDATEs. notice turns the counts that apply returns into the text shown to the user.
 */
#include "shell/DeliveredDataFixes.h"

#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <iterator>
#include <vector>

namespace rz {

namespace {

/// A coefficient row as delivered: its key, date of application (none for
/// the oldest rules), coefficient and the bound it was delivered with, and
/// the bound it takes.
struct CoefficientFix
{
    // Value of Id_Coefficient that the row must have.
    int id;
    // Expected DateDébut of the row; year 0 alone makes from() return an empty DateTime, and month
    // and day are then ignored.
    int year, month, day; // 0: no date
    // Coefficient in hundredths: 150 is compared with a stored coefficient of 1.50 once
    // coefficient() scales it.
    std::int64_t coefficientHundredths;
    // Durée the row was delivered with; the row is fixed only while Durée still equals it, and the
    // UPDATE in apply tests it again.
    int deliveredBound;
    // Durée written in place of deliveredBound.
    int bound;

    // Empty when year is 0, so it equals a null DateDébut, which pendingCoefficientFixes also
    // reads as an empty DateTime.
    DateTime from() const { return year == 0 ? DateTime() : DateTime::encodeDate(year, month, day); }
    // Turns hundredths into Currency ticks by multiplying by Scale / 100, so 175 becomes the
    // Currency 1.75 that is compared with == against the stored value.
    Currency coefficient() const { return Currency::fromTicks(coefficientHundredths * (Currency::Scale / 100)); }
};

// Four rows for each corrected band: ids 2, 6, 10 and 14 move from 49 to 60 and ids 3, 7, 11 and
// 15 from 84 to 73, each matched by its own start date and coefficient.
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
    // Reads every coefficient row; the matching against the fix table is done here in C++, not in
    // SQL.
    Query rows(connection, QStringLiteral("SELECT Id_Coefficient, DateDébut, Durée, Coefficient FROM IM_Coefficients"));
    rows.exec();
    while (rows.next()) {
        for (const CoefficientFix &fix : CoefficientFixes) {
            // A row matches only a fix with the same key and a non-null Durée equal to the
            // delivered bound; a row already at the corrected bound is skipped, so a second pass
            // finds nothing.
            if (rows.integer(0) != fix.id || rows.isNull(2) || rows.integer(2) != fix.deliveredBound)
                continue;
            // datePart drops any time of day, so only the calendar date is compared; a null
            // DateDébut matches only a fix with year 0.
            const DateTime from = rows.isNull(1) ? DateTime() : rows.dateTime(1).datePart();
            // A null coefficient never matches. The pointer refers to the static table, so it
            // stays valid after the function returns.
            if (from == fix.from() && !rows.isNull(3) && rows.currency(3) == fix.coefficient())
                pending.push_back(&fix);
        }
    }
    rows.finish();
    return pending;
}

/// A formula text of the delivered linear rules as it was delivered, and the
/// text that corrects it: the months of an annuity are those the plan counts
/// (DVA, the rule's prorata holding) over the months left (DVR). The texts
/// are whole, comments included, as a folder's rule holds them.
struct FormulaFix
{
    // Formula column of IM_RèglesCalcul. Two entries share FormuleDOTAcqu, each with a different
    // delivered comment ("valeur d'origine" or "base majorée"), so either delivered text is
    // corrected.
    const char16_t *column;
    // Whole delivered text, compared exactly with its newlines and comment lines, so a column the
    // user has edited in any way is left alone.
    const char16_t *delivered;
    // Text written in its place; once written, the column no longer equals delivered, so this fix
    // is not found again.
    const char16_t *corrected;
};

// clang-format off
constexpr FormulaFix FormulaFixes[] = {
    {u"FormuleDOTAcqu",
     uR"eva(VNCVODEB * MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), IF(ANCESSION, DateCession, FINEX), 0) / (DV - MONTHSPAN(MAXNUM(DATEREF, DATEEX1), DEBUTEX - 1, 0))
; Linéaire : ce qui reste à amortir de la valeur d'origine au début de l'annuité, réparti sur la durée
; d'utilisation restant à courir au prorata des mois de l'annuité, comptés depuis la date de
; référence ; l'année de la cession, jusqu'à la date de cession. La dernière annuité complète
; le plan, de sorte que le total amorti égale la base au centime près.
)eva",
     uR"eva(VNCVODEB * IF(ANCESSION, MINNUM(DVA, MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), DateCession, 0)), DVA) / DVR
; Linéaire : ce qui reste à amortir de la valeur d'origine au début de l'annuité, réparti sur la durée
; d'utilisation restant à courir (DVR) à proportion des mois que le plan compte dans l'annuité (DVA) :
; l'exercice entier, ou depuis la date de référence quand la règle est au prorata temporis ; l'année
; de la cession, de la date de référence ou du début de l'exercice jusqu'à la date de cession. La
; dernière annuité complète le plan, de sorte que le total amorti égale la base au centime près.
)eva"},
    {u"FormuleDOTAcqu",
     uR"eva(VNCVODEB * MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), IF(ANCESSION, DateCession, FINEX), 0) / (DV - MONTHSPAN(MAXNUM(DATEREF, DATEEX1), DEBUTEX - 1, 0))
; Linéaire : ce qui reste à amortir de la base majorée au début de l'annuité, réparti sur la durée
; d'utilisation restant à courir au prorata des mois de l'annuité, comptés depuis la date de
; référence ; l'année de la cession, jusqu'à la date de cession. La dernière annuité complète
; le plan, de sorte que le total amorti égale la base au centime près.
)eva",
     uR"eva(VNCVODEB * IF(ANCESSION, MINNUM(DVA, MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), DateCession, 0)), DVA) / DVR
; Linéaire : ce qui reste à amortir de la base majorée au début de l'annuité, réparti sur la durée
; d'utilisation restant à courir (DVR) à proportion des mois que le plan compte dans l'annuité (DVA) :
; l'exercice entier, ou depuis la date de référence quand la règle est au prorata temporis ; l'année
; de la cession, de la date de référence ou du début de l'exercice jusqu'à la date de cession. La
; dernière annuité complète le plan, de sorte que le total amorti égale la base au centime près.
)eva"},
    {u"FormuleDOTValRés",
     uR"eva(VNCVRDEB * MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), IF(ANCESSION, DateCession, FINEX), 0) / (DV - MONTHSPAN(MAXNUM(DATEREF, DATEEX1), DEBUTEX - 1, 0))
; Linéaire : ce qui reste à amortir de la valeur résiduelle au début de l'annuité, réparti sur la durée
; d'utilisation restant à courir au prorata des mois de l'annuité, comptés depuis la date de
; référence ; l'année de la cession, jusqu'à la date de cession. La dernière annuité complète
; le plan, de sorte que le total amorti égale la base au centime près.
)eva",
     uR"eva(VNCVRDEB * IF(ANCESSION, MINNUM(DVA, MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), DateCession, 0)), DVA) / DVR
; Linéaire : ce qui reste à amortir de la valeur résiduelle au début de l'annuité, réparti sur la durée
; d'utilisation restant à courir (DVR) à proportion des mois que le plan compte dans l'annuité (DVA) :
; l'exercice entier, ou depuis la date de référence quand la règle est au prorata temporis ; l'année
; de la cession, de la date de référence ou du début de l'exercice jusqu'à la date de cession. La
; dernière annuité complète le plan, de sorte que le total amorti égale la base au centime près.
)eva"},
    {u"FormuleDOTRééval",
     uR"eva(VNCREVALDEB * MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), IF(ANCESSION, DateCession, FINEX), 0) / (DV - MONTHSPAN(MAXNUM(DATEREF, DATEEX1), DEBUTEX - 1, 0))
 + SUMREVAL(DEBUTEX, FINEX, Reval.Montant * MONTHSPAN(MAXNUM(Reval.DateReval + 1, MAXNUM(DATEREF, DEBUTEX)), IF(ANCESSION, DateCession, FINEX), 0)
   / ((DV - MONTHSPAN(MAXNUM(DATEREF, DATEEX1), DEBUTEX - 1, 0)) - MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), Reval.DateReval, 0)))
; Linéaire : la part des réévaluations des exercices antérieurs restant à amortir au début de l'annuité est
; répartie sur la durée restant à courir au prorata des mois de l'annuité ; chaque montant daté
; dans l'annuité est amorti à partir du lendemain de sa date, sur la durée d'utilisation qui
; reste à cette date. Toutes les parts du plan s'achèvent ainsi ensemble, à la fin de la durée
; d'utilisation ; l'année de la cession, jusqu'à la date de cession.
)eva",
     uR"eva(VNCREVALDEB * IF(ANCESSION, MINNUM(DVA, MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), DateCession, 0)), DVA) / DVR
 + SUMREVAL(DEBUTEX, FINEX, Reval.Montant * MONTHSPAN(MAXNUM(Reval.DateReval + 1, DATEREF), IF(ANCESSION, DateCession, FINEX), 0)
   / (DVR - DVA + MONTHSPAN(MAXNUM(Reval.DateReval + 1, DATEREF), FINEX, 0)))
; Linéaire : la part des réévaluations des exercices antérieurs restant à amortir au début de l'annuité est
; répartie sur la durée restant à courir (DVR) à proportion des mois que le plan compte dans l'annuité
; (DVA) ; chaque montant daté dans l'annuité est amorti à partir du lendemain de sa date, sur la durée
; d'utilisation qui reste à cette date : celle des annuités suivantes et les mois de l'annuité après
; cette date. Toutes les parts du plan s'achèvent ainsi ensemble, à la fin de la durée d'utilisation ;
; l'année de la cession, jusqu'à la date de cession.
)eva"},
    {u"FormuleDOTProv",
     uR"eva(VNCPROVDEB * MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), IF(ANCESSION, DateCession, FINEX), 0) / (DV - MONTHSPAN(MAXNUM(DATEREF, DATEEX1), DEBUTEX - 1, 0))
 + SUMPROVI(DEBUTEX, FINEX, Provision.Montant * MONTHSPAN(MAXNUM(Provision.DateProvision + 1, MAXNUM(DATEREF, DEBUTEX)), IF(ANCESSION, DateCession, FINEX), 0)
   / ((DV - MONTHSPAN(MAXNUM(DATEREF, DATEEX1), DEBUTEX - 1, 0)) - MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), Provision.DateProvision, 0)))
; Linéaire : la part des provisions des exercices antérieurs restant à amortir au début de l'annuité est
; répartie sur la durée restant à courir au prorata des mois de l'annuité ; chaque montant daté
; dans l'annuité est amorti à partir du lendemain de sa date, sur la durée d'utilisation qui
; reste à cette date. Toutes les parts du plan s'achèvent ainsi ensemble, à la fin de la durée
; d'utilisation ; l'année de la cession, jusqu'à la date de cession.
)eva",
     uR"eva(VNCPROVDEB * IF(ANCESSION, MINNUM(DVA, MONTHSPAN(MAXNUM(DATEREF, DEBUTEX), DateCession, 0)), DVA) / DVR
 + SUMPROVI(DEBUTEX, FINEX, Provision.Montant * MONTHSPAN(MAXNUM(Provision.DateProvision + 1, DATEREF), IF(ANCESSION, DateCession, FINEX), 0)
   / (DVR - DVA + MONTHSPAN(MAXNUM(Provision.DateProvision + 1, DATEREF), FINEX, 0)))
; Linéaire : la part des provisions des exercices antérieurs restant à amortir au début de l'annuité est
; répartie sur la durée restant à courir (DVR) à proportion des mois que le plan compte dans l'annuité
; (DVA) ; chaque montant daté dans l'annuité est amorti à partir du lendemain de sa date, sur la durée
; d'utilisation qui reste à cette date : celle des annuités suivantes et les mois de l'annuité après
; cette date. Toutes les parts du plan s'achèvent ainsi ensemble, à la fin de la durée d'utilisation ;
; l'année de la cession, jusqu'à la date de cession.
)eva"},
};
// clang-format on

/// The delivered linear rules: the comptable, fiscal, increased fiscal and
/// capped passenger car rules.
constexpr int LinearRuleIds[] = {1, 3, 5, 6};

/// A rule's formula column to correct: the rule's key and the fix.
struct PendingFormula
{
    // Id_RègleCalcul of the row to update.
    int ruleId;
    // Points into the static FormulaFixes table.
    const FormulaFix *fix;
};

// Converts the UTF-16 literals of the tables to QString for SQL texts and comparisons.
QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

/// The formula columns of the delivered linear rules that still hold a text
/// as it was delivered before its correction.
std::vector<PendingFormula> pendingFormulaFixes(Connection &connection)
{
    // Distinct column names in table order. The five fixes name four columns, so the SELECT
    // returns Id_RègleCalcul at position 0 and FormuleDOTAcqu, FormuleDOTValRés, FormuleDOTRééval
    // and FormuleDOTProv at positions 1 to 4.
    QStringList columns;
    for (const FormulaFix &fix : FormulaFixes) {
        if (!columns.contains(text(fix.column)))
            columns << text(fix.column);
    }
    std::vector<PendingFormula> pending;
    // The column names come from the constant table and are inserted into the SQL text, since
    // column names cannot be bound as values.
    Query rows(
        connection,
        QStringLiteral("SELECT Id_RègleCalcul, %1 FROM IM_RèglesCalcul").arg(columns.join(QStringLiteral(", "))));
    rows.exec();
    while (rows.next()) {
        const int id = int(rows.integer(0));
        // Only the delivered linear rules are considered; every other rule is skipped, whatever
        // its formulas hold.
        if (std::find(std::begin(LinearRuleIds), std::end(LinearRuleIds), id) == std::end(LinearRuleIds))
            continue;
        for (const FormulaFix &fix : FormulaFixes) {
            // Result position of this fix's column: its index in columns plus one for the key at
            // 0, so FormuleDOTValRés, at index 1, is read at position 2.
            const int column = int(columns.indexOf(text(fix.column))) + 1;
            // Both FormuleDOTAcqu fixes test the same value, and their delivered texts differ, so
            // a rule gives at most one pending entry per column.
            if (!rows.isNull(column) && rows.text(column) == text(fix.delivered))
                pending.push_back({id, &fix});
        }
    }
    rows.finish();
    return pending;
}

} // namespace

// The first reads run outside any transaction; a folder with nothing pending gets zero counts back
// and no transaction is opened.
DeliveredDataFixes::Corrections DeliveredDataFixes::apply(Connection &connection)
{
    if (pendingCoefficientFixes(connection).empty() && pendingFormulaFixes(connection).empty())
        return {};
    // Opened only when some fix is pending. The second reads and every UPDATE run inside it and
    // are committed together at the end.
    Transaction transaction(connection);
    // Read again under the transaction: another user may have changed a row meanwhile.
    Corrections made;
    // The WHERE repeats the test on the delivered bound, so a row whose Durée changed after the
    // read is not touched; the result of each Query::run is added to the count.
    for (const CoefficientFix *fix : pendingCoefficientFixes(connection))
        made.coefficients += Query::run(
            connection, QStringLiteral("UPDATE IM_Coefficients SET Durée = ? WHERE Id_Coefficient = ? AND Durée = ?"),
            {fix->bound, fix->id, fix->deliveredBound});
    // %1 names the column in both SET and WHERE, and the delivered text is bound, so the column
    // changes only while it still holds that exact text.
    for (const PendingFormula &pending : pendingFormulaFixes(connection))
        made.formulas +=
            Query::run(connection,
                       QStringLiteral("UPDATE IM_RèglesCalcul SET %1 = ? WHERE Id_RègleCalcul = ? AND %1 = ?")
                           .arg(text(pending.fix->column)),
                       {text(pending.fix->corrected), pending.ruleId, text(pending.fix->delivered)});
    transaction.commit();
    return made;
}

// Adds one paragraph for each kind whose count is above zero; each paragraph names what was
// corrected and asks for the plans to be recalculated.
QString DeliveredDataFixes::notice(const Corrections &made)
{
    QStringList told;
    if (made.coefficients > 0)
        told << QStringLiteral(
            "Les bornes de durée des coefficients de dégressivité du dossier ont été corrigées (trois ou quatre ans : "
            "de 36 à 59 mois ; cinq ou six ans : de 60 à 72 mois ; plus de six ans : à partir de 73 mois).\n"
            "Recalculez les plans des immobilisations amorties en dégressif (Outils\\Recalculer les plans "
            "d'amortissement).");
    if (made.formulas > 0)
        told << QStringLiteral(
            "Les formules des règles de calcul linéaires livrées ont été corrigées : l'annuité compte les mois que "
            "le plan retient (l'exercice entier, ou depuis la date de référence quand la règle est au prorata "
            "temporis) sur la durée restant à courir.\nRecalculez les plans des immobilisations amorties en "
            "linéaire (Outils\\Recalculer les plans d'amortissement).");
    // Paragraphs are joined by a newline; when both counts are zero the list is empty and the
    // result is an empty string.
    return told.join(u'\n');
}

} // namespace rz
