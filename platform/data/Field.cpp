#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/FloatFormat.h"

namespace rz {

QStringList splitFieldNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QChar(u';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

Field::Field(DataSet *dataSet, QString name, FieldType type, int size, FieldKind kind)
    : m_dataSet(dataSet), m_name(std::move(name)), m_type(type), m_kind(kind), m_size(size)
{
}

bool Field::isNumeric() const
{
    return m_type == FieldType::Integer || m_type == FieldType::Currency || m_type == FieldType::Float;
}

QVariant Field::value() const
{
    return m_dataSet->currentValue(m_index);
}

void Field::setValue(const QVariant &v)
{
    m_dataSet->setFieldValue(*this, v);
}

QVariant Field::oldValue() const
{
    return m_dataSet->currentOldValue(m_index);
}

QVariant Field::newValue() const
{
    return isNewValueAssigned() ? value() : QVariant();
}

bool Field::isNewValueAssigned() const
{
    return m_dataSet->currentNewValueAssigned(m_index);
}

QString Field::asString() const
{
    return value::toText(value(), m_type);
}

qint64 Field::asInteger() const
{
    QVariant v;
    return value::tryCoerce(value(), FieldType::Integer, v) ? v.toLongLong()
                                                            : value::coerce(value(), FieldType::Float).toLongLong();
}

Currency Field::asCurrency() const
{
    const QVariant v = value::coerce(value(), FieldType::Currency);
    return v.isValid() ? v.value<Currency>() : Currency();
}

double Field::asFloat() const
{
    return value::coerce(value(), FieldType::Float).toDouble();
}

DateTime Field::asDateTime() const
{
    const QVariant v = value::coerce(value(), FieldType::DateTime);
    return v.isValid() ? v.value<DateTime>() : DateTime();
}

bool Field::asBoolean() const
{
    return value::coerce(value(), FieldType::Boolean).toBool();
}

QString Field::textOf(const QVariant &v, bool display) const
{
    if (onGetText)
        return onGetText(*this, v, display);
    if (!v.isValid())
        return {};
    const QString &mask = display ? m_displayFormat : (m_editFormat.isEmpty() ? QString() : m_editFormat);
    if (!mask.isEmpty()) {
        switch (m_type) {
        case FieldType::Integer:
            return FormatFloat(mask, static_cast<long double>(v.toLongLong()));
        case FieldType::Currency:
            return FormatFloat(mask, v.value<Currency>());
        case FieldType::Float:
            return FormatFloat(mask, static_cast<long double>(v.toDouble()));
        case FieldType::Date:
        case FieldType::DateTime:
            return FormatDateTime(mask, v.value<DateTime>());
        default:
            break;
        }
    }
    return value::toText(v, m_type);
}

void Field::setText(const QString &text)
{
    if (onSetText) {
        onSetText(*this, text);
        return;
    }
    if (m_type == FieldType::String || m_type == FieldType::Memo)
        setValue(text);
    else if (text.trimmed().isEmpty())
        clear();
    else
        setValue(text);
}

void Field::setSize(int size)
{
    if (m_dataSet->isActive())
        throw DataSetError(
            QStringLiteral("La taille du champ '%1' ne peut changer que sur une table fermée").arg(displayLabel()));
    m_size = size;
}

void Field::setReadOnly(bool on)
{
    if (m_readOnly == on)
        return;
    m_readOnly = on;
    if (!m_dataSet->controlsDisabled())
        emit m_dataSet->fieldsChanged();
}

void Field::setVisible(bool on)
{
    if (m_visible == on)
        return;
    m_visible = on;
    if (!m_dataSet->controlsDisabled())
        emit m_dataSet->fieldsChanged();
}

void Field::setAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    if (!m_dataSet->controlsDisabled())
        emit m_dataSet->fieldsChanged();
}

void Field::setDisplayFormat(const QString &f)
{
    if (m_displayFormat == f)
        return;
    m_displayFormat = f;
    if (!m_dataSet->controlsDisabled())
        emit m_dataSet->fieldsChanged();
}

void Field::setLookup(DataSet *lookup, const QString &keyFields, const QString &lookupKeyFields,
                      const QString &resultField)
{
    m_lookupDataSet = lookup;
    m_keyFields = keyFields;
    m_lookupKeyFields = lookupKeyFields;
    m_lookupResultField = resultField;
}

} // namespace rz
