#pragma once

#include "platform/data/FieldValue.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace rz {

class ListColumns;

/// One row of a list's classic filter, as the profile keeps it.
struct ListFilterRow
{
    /// The operators, in the order of their codes.
    enum Operator {
        Egale,
        SuperieurA,
        InferieurA,
        SuperieurOuEgal,
        InferieurOuEgal,
        Contient,
        DifferentDe,
        CommencePar,
        Renseigne,
        NonRenseigne
    };
    /// The connector after the row.
    enum Connector { NoConnector = -1, Et = 0, Ou = 1 };

    int rowNum = 0;
    QString fieldName;
    int op = Egale;
    QString value;
    int logic = NoConnector;
    /// The type of the column (a FieldType), stored by the check.
    int fieldType = 0;

    bool operator==(const ListFilterRow &) const = default;

    /// "Egale", "Supérieur à" ... "Non renseigné" (empty outside 0..9).
    static QString operatorLabel(int op);
    static const QStringList &operatorLabels();
    /// "Et", "Ou"; empty for none.
    static QString connectorLabel(int logic);
    /// True for "Renseigné" and "Non renseigné", which take no value.
    static bool takesNoValue(int op) { return op == Renseigne || op == NonRenseigne; }
    /// The values a boolean row reads as true: VRAI, TRUE, OUI in any case.
    static bool isTrueText(const QString &value);
};

/// Checks a filter row before it is kept, and puts its value in the form the
/// filter uses (the column's type stored, the value trimmed, a decimal with
/// "." as its separator, a date in the short date form). Raises EZEPHFullList
/// with the system's messages: an empty column, a column the rows do not
/// have, a value given to an operator that takes none, a value holding a
/// control character, a value that the column's type refuses, an operator a
/// boolean does not take.
void checkListFilterRow(ListFilterRow &row, const ListColumns &columns);

/// A value chosen in a help list as a filter row's value is typed: an
/// amount with "." as its separator, a date in the short date form.
QString listFilterValueText(const QVariant &value);

/// The connectors as OK leaves them: the last row's none, every other
/// missing one "Et". True when a row had to change.
bool normaliseListFilterConnectors(QList<ListFilterRow> &rows);

/// How a filter reads in words: what goes before each row (but a "Contient"
/// row, which never has it) and after the connector between two rows.
struct ListFilterWording
{
    QString rowPrefix = QStringLiteral(" ");
    QString afterConnector = QStringLiteral(" ");

    /// The printed lists' wording: all on one line.
    static ListFilterWording printedList() { return {}; }
    /// The reports' wording: no prefix, one row a line.
    static ListFilterWording report() { return {QString(), QStringLiteral("\n")}; }
};

/// The filter in words, for printed lists: " <title> <operator> '<value>'"
/// per row ("<title> Contient '<value>'" for "Contient", " <title> <operator>"
/// for the two without value), " Et " or " Ou " between rows (a missing
/// connector reads "Et"). \a title gives a column's title from its field
/// name; \a wording the blank before a row and what follows a connector.
QString listFilterDescription(const QList<ListFilterRow> &rows, const std::function<QString(const QString &)> &title,
                              const ListFilterWording &wording = ListFilterWording::printedList());

} // namespace rz
