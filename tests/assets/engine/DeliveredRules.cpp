/*
 * Reads the delivered calculation-rule data file of a version from the test scripts tree, one
 * tab-separated row per rule after a header line, and attaches to each rule the text of every
 * formula file its row names; deliveredRule picks one of those rules by label. DeliveredRates
 * answers the engine's ceiling and coefficient questions from fixed in-code tables instead of data
 * files. It counts every call in questions, so a test can check how often the engine asks.
 */
#include "tests/assets/engine/DeliveredRules.h"

#include "tests/assets/TestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// An unopenable file gives an empty string rather than a failure, so a missing formula file reads
// as an empty formula; the contents are decoded as UTF-8.
QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString scriptsDir()
{
    // The root comes from the RIZA_TEST_SCRIPTS_DIR macro, made into a QString literal.
    return QStringLiteral(RIZA_TEST_SCRIPTS_DIR);
}

std::vector<DeliveredRule> deliveredRules(const QString &version)
{
    const QString folder = scriptsDir() + u'/' + version;
    // An unreadable data file gives an empty string, whose split is a single empty line, so the
    // loop below never runs and the result is empty with no test failure.
    const QStringList lines = readFile(folder + QStringLiteral("/Data/RèglesCalcul.dat")).split(u'\n');
    std::vector<DeliveredRule> rules;
    // Index 0 is the header line and is skipped; blank lines, such as the one after a trailing
    // newline, are passed over.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        const QStringList c = lines.at(i).split(u'\t');
        // A row needs exactly 14 cells: seven rule columns, five formula file names, the note and
        // the read-only flag. Any other count is reported with its 1-based line number and the row
        // is skipped, while the remaining rows are still read.
        if (c.size() != 14) {
            ADD_FAILURE() << "line " << i + 1 << " has " << c.size() << " cells";
            continue;
        }
        DeliveredRule r;
        r.id = c[0].toInt();
        r.label = c[1];
        r.type = c[2].toInt();
        r.dateRef = c[3].toInt();
        // The flags are true only for the exact text "1"; any other cell text reads as false.
        r.prorata = c[4] == u"1";
        r.derogatoryForbidden = c[5] == u"1";
        r.minimumLife = c[6].toInt();
        // Cells 7 to 11 hold the formula file names in formula order. An empty cell leaves both
        // the name and the text empty; otherwise the file is read from the Formules folder of the
        // same version.
        for (int f = 0; f < rz::RuleFormulaCount; ++f) {
            r.files[f] = c[7 + f];
            if (!r.files[f].isEmpty())
                r.formulas[f] = readFile(folder + QStringLiteral("/Formules/") + r.files[f]);
        }
        r.note = c[12];
        r.readOnly = c[13] == u"1";
        rules.push_back(r);
    }
    return rules;
}

DeliveredRule deliveredRule(const QString &label)
{
    // Rereads the default version on every call and returns the first rule whose label matches.
    for (const DeliveredRule &r : deliveredRules())
        if (r.label == label)
            return r;
    // The test is marked failed but goes on, with a default rule: id 0, empty texts and false
    // flags.
    ADD_FAILURE() << "no delivered rule " << label.toStdString();
    return {};
}

rz::Currency DeliveredRates::ceiling(int idCateg, rz::DateTime date)
{
    // Counted before the lookup, so a question with no matching row is counted too.
    ++questions;
    struct Row
    {
        int categ;
        rz::DateTime from;
        const char *amount;
    };
    // A category's rows are listed in ascending start order, so the loop leaves the latest row
    // already in force: category 803 gets 30000 once its second row applies and 18300 before that.
    const Row rows[] = {
        {801, D(1997, 1, 1), "18300"}, {802, D(1997, 1, 1), "18300"}, {802, D(2006, 1, 1), "9900"},
        {803, D(1997, 1, 1), "18300"}, {803, D(2017, 1, 1), "30000"}, {804, D(1997, 1, 1), "18300"},
        {804, D(2017, 1, 1), "20300"},
    };
    // Stays default-constructed for an unknown category or for a date before the category's first
    // row.
    rz::Currency result;
    for (const Row &r : rows)
        if (r.categ == idCateg && r.from <= date)
            result = C(r.amount);
    return result;
}

double DeliveredRates::coefficient(int months, rz::DateTime date)
{
    // Counted on every call, whichever band answers.
    ++questions;
    // Bands below 36, 60 and 73 months and beyond, per date of application.
    const auto band = [months](double a, double b, double c) {
        // Fewer than 36 months gives 0 at any date; 36 to 59 months gives a, 60 to 72 gives b, and
        // 73 and more gives c. Under the first table below, 48 months gives 1.25 and 84 months
        // gives 2.25.
        return months < 36 ? 0 : months < 60 ? a : months < 73 ? b : c;
    };
    // The thresholds are tested from the newest down, so the first one the date reaches chooses
    // the table; a date before every threshold uses the last set.
    if (date >= D(2010, 1, 1))
        return band(1.25, 1.75, 2.25);
    if (date >= D(2008, 12, 4))
        return band(1.75, 2.25, 2.75);
    if (date >= D(2001, 1, 1))
        return band(1.25, 1.75, 2.25);
    return band(1.5, 2, 2.5);
}

} // namespace testsupport
