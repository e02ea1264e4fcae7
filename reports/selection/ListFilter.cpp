/*
 * Validates the rows of a list's classic filter and turns them into labels, value text and a
 * readable description. checkListFilterRow looks the row's column up in ListColumns and stores
 * that column's name and type on the row. It then checks the operator and the value against the
 * type, rewriting decimals and dates into one fixed text form, and raises EZEPHFullList with a
 * user message on the first failure. normaliseListFilterConnectors gives every row but the last an
 * Et or Ou connector and the last none. listFilterDescription reads any connector other than Ou as
 * Et.
 */
#include "reports/selection/ListFilter.h"

#include "framework/lists/ZEPHList.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/FormatSettings.h"
#include "reports/selection/ListColumns.h"

#include <QtCore/QLocale>

#include <algorithm>

namespace rz {

const QStringList &ListFilterRow::operatorLabels()
{
    // Indexed by operator code, so the order must follow the Operator enum; built once on first
    // use.
    static const QStringList labels{QStringLiteral("Egale"),
                                    QStringLiteral("Supérieur à"),
                                    QStringLiteral("Inférieur à"),
                                    QStringLiteral("Supérieur ou égal"),
                                    QStringLiteral("Inférieur ou égal"),
                                    QStringLiteral("Contient"),
                                    QStringLiteral("Différent de"),
                                    QStringLiteral("Commence par"),
                                    QStringLiteral("Renseigné"),
                                    QStringLiteral("Non renseigné")};
    return labels;
}

QString ListFilterRow::operatorLabel(int op)
{
    // QStringList::value gives an empty string outside 0..9, so a code such as -1 yields ""
    // instead of failing.
    return operatorLabels().value(op);
}

QString ListFilterRow::connectorLabel(int logic)
{
    if (logic == Et)
        return QStringLiteral("Et");
    if (logic == Ou)
        return QStringLiteral("Ou");
    // NoConnector and any other code give an empty label.
    return {};
}

bool ListFilterRow::isTrueText(const QString &value)
{
    // Trimmed and upper-cased, so " oui " is true; "FAUX", "NON" and any other text are false.
    const QString v = value.trimmed().toUpper();
    return v == u"VRAI" || v == u"TRUE" || v == u"OUI";
}

namespace {

bool isBooleanText(const QString &value)
{
    static const QStringList texts{QStringLiteral("VRAI"),  QStringLiteral("FAUX"), QStringLiteral("TRUE"),
                                   QStringLiteral("FALSE"), QStringLiteral("OUI"),  QStringLiteral("NON")};
    // Folded the same way as isTrueText, so each accepted text reads as either true or false
    // there.
    return texts.contains(value.trimmed().toUpper());
}

bool isIntegerText(const QString &value)
{
    bool ok = false;
    // Only whether the text parses as a 64-bit integer matters: "12" and "-3" pass, "12.5", "" and
    // values past the 64-bit range fail.
    value.toLongLong(&ok);
    return ok;
}

} // namespace

void checkListFilterRow(ListFilterRow &row, const ListColumns &columns)
{
    // Checked before the lookup so a blank column gets its own message.
    if (row.fieldName.trimmed().isEmpty())
        throw EZEPHFullList(QStringLiteral("Veuillez renseigner la colonne à filtrer!"));
    const ListColumn *column = columns.find(row.fieldName);
    if (!column)
        throw EZEPHFullList(QStringLiteral("La colonne à filtrer n'est pas valide!"));
    // The row takes the name as the column list spells it, so the profile and later lookups use
    // one form.
    row.fieldName = column->name;
    row.fieldType = int(column->type);
    // Trimmed first, so a value of spaces counts as empty for the no-value operators below.
    row.value = row.value.trimmed();

    // "Renseigné" and "Non renseigné" only need an empty value; they return before the operator
    // range and type checks.
    if (ListFilterRow::takesNoValue(row.op)) {
        if (!row.value.isEmpty())
            throw EZEPHFullList(
                QStringLiteral("L'opérateur '%1' n'accepte pas de valeur!").arg(ListFilterRow::operatorLabel(row.op)));
        return;
    }
    // Codes outside Egale..NonRenseigne, such as -1 when none was chosen, are refused.
    if (row.op < ListFilterRow::Egale || row.op > ListFilterRow::NonRenseigne)
        throw EZEPHFullList(QStringLiteral("Veuillez choisir l'opérateur du filtre!"));
    // A pasted value may bring a line break or a NUL: the profile keeps one
    // line per value and the database refuses a NUL, so say it here.
    if (std::any_of(row.value.cbegin(), row.value.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw EZEPHFullList(QStringLiteral("La valeur ne doit pas contenir de caractère de contrôle!"));

    // String, Memo and Blob columns accept any text that passed the control-character test.
    switch (column->type) {
    case FieldType::Integer:
        if (!isIntegerText(row.value))
            throw EZEPHFullList(QStringLiteral("La valeur doit être de type entier!"));
        break;
    case FieldType::Boolean:
        // A boolean only compares equal or different; ordering, Contient and CommencePar are
        // refused.
        if (row.op != ListFilterRow::Egale && row.op != ListFilterRow::DifferentDe)
            throw EZEPHFullList(QStringLiteral("Pour un booléen, seuls les opérateurs '%1' et '%2' sont valides")
                                    .arg(ListFilterRow::operatorLabel(ListFilterRow::Egale),
                                         ListFilterRow::operatorLabel(ListFilterRow::DifferentDe)));
        if (!isBooleanText(row.value))
            throw EZEPHFullList(QStringLiteral("La valeur doit être 'Vrai', 'Faux', 'Oui' ou 'Non'!"));
        break;
    case FieldType::Float:
    case FieldType::Currency: {
        // The locale's decimal separator becomes '.', and the row keeps that form: with ',' as
        // separator "12,5" is stored as "12.5", which the C locale then parses.
        row.value.replace(currentFormatSettings().decimalSeparator, u'.');
        bool ok = false;
        QLocale::c().toDouble(row.value, &ok);
        if (!ok)
            throw EZEPHFullList(QStringLiteral("La valeur doit être de type décimal (avec séparateur décimal '.')!"));
        // An amount is exact: the query reads it as one, so a number beyond
        // what an amount holds is refused here, where the row is typed.
        Currency amount;
        // An amount must also fit Currency; a Float only needs to parse as a double.
        if (column->type == FieldType::Currency && !Currency::tryParse(row.value, amount))
            throw EZEPHFullList(
                QStringLiteral("Le montant doit être compris entre -922 337 203 685 477 et 922 337 203 685 477!"));
        break;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        QString text = row.value;
        // The user types '/', which is swapped for the system date separator so TryStrToDate can
        // read it; the row then keeps DateToStr's text, not what was typed.
        text.replace(u'/', currentFormatSettings().dateSeparator);
        DateTime date;
        if (!TryStrToDate(text, date))
            throw EZEPHFullList(QStringLiteral("La valeur doit être de type date (avec séparateur '/')!"));
        row.value = DateToStr(date);
        break;
    }
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Blob:
        break;
    }
}

QString listFilterValueText(const QVariant &v)
{
    // No value chosen gives empty text.
    if (!v.isValid())
        return {};
    const QMetaType type = v.metaType();
    // Every ',' in the amount's text becomes '.', the separator checkListFilterRow expects for
    // amounts.
    if (type == QMetaType::fromType<Currency>())
        return value::toText(v, FieldType::Currency).replace(u',', u'.');
    // A DateTime is written in the Date form, so its time is dropped.
    if (type == QMetaType::fromType<DateTime>())
        return value::toText(v, FieldType::Date);
    return v.toString();
}

bool normaliseListFilterConnectors(QList<ListFilterRow> &rows)
{
    bool changed = false;
    // Every row but the last keeps Ou and otherwise becomes Et, and the last becomes NoConnector.
    // For example, {Ou, -1, Et} becomes {Ou, Et, NoConnector} and true is returned.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool last = i == rows.size() - 1;
        const int wanted = last ? ListFilterRow::NoConnector
                                : (rows[i].logic == ListFilterRow::Ou ? ListFilterRow::Ou : ListFilterRow::Et);
        if (rows[i].logic != wanted) {
            rows[i].logic = wanted;
            changed = true;
        }
    }
    return changed;
}

QString listFilterDescription(const QList<ListFilterRow> &rows, const std::function<QString(const QString &)> &title,
                              const ListFilterWording &wording)
{
    QString text;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ListFilterRow &row = rows[i];
        const QString label = ListFilterRow::operatorLabel(row.op);
        // Without a title function the raw field name is shown.
        const QString name = title ? title(row.fieldName) : row.fieldName;
        // A Contient row gets no rowPrefix; the no-value operators show no value.
        if (ListFilterRow::takesNoValue(row.op))
            text += wording.rowPrefix + QStringLiteral("%1 %2").arg(name, label);
        else if (row.op == ListFilterRow::Contient)
            text += QStringLiteral("%1 %2 '%3'").arg(name, label, row.value);
        else
            text += wording.rowPrefix + QStringLiteral("%1 %2 '%3'").arg(name, label, row.value);
        // The connector comes only between rows, and any code other than Ou reads "Et", so
        // unnormalised rows describe as normaliseListFilterConnectors would store them.
        if (i < rows.size() - 1)
            text +=
                u' ' +
                ListFilterRow::connectorLabel(row.logic == ListFilterRow::Ou ? ListFilterRow::Ou : ListFilterRow::Et) +
                wording.afterConnector;
    }
    return text;
}

} // namespace rz
