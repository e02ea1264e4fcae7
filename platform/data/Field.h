#pragma once

#include "platform/data/FieldValue.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

namespace rz {

class DataSet;

/// Where a field's value comes from.
enum class FieldKind {
    Data,       ///< read from the row source and written back
    Calculated, ///< set by the dataset's onCalcFields hook
    Lookup      ///< read from another dataset through key fields
};

/// The names of a ";" separated list of fields (the system's field-list
/// syntax), trimmed, empty items left out.
QStringList splitFieldNames(const QString &names);

/// How the provider uses a column when it writes a change.
enum ProviderFlag { InUpdate = 0x1, InWhere = 0x2, InKey = 0x4 };
using ProviderFlags = int;

/// One column of a dataset. Owned by its dataset; reads and writes the row the
/// dataset is on (the edit buffer while editing or inserting).
class Field
{
public:
    Field(DataSet *dataSet, QString name, FieldType type, int size, FieldKind kind);
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    DataSet &dataSet() const { return *m_dataSet; }
    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    FieldKind kind() const { return m_kind; }
    int index() const { return m_index; }
    /// Maximum length of a text (0 = unlimited).
    int size() const { return m_size; }
    /// Changes the maximum length of a closed dataset's field: for a column
    /// whose length only the database connected later declares.
    void setSize(int size);
    bool isNumeric() const;

    // Value of the current row.
    QVariant value() const;
    /// Converts \a v to the field's type and stores it in the edit buffer.
    /// Raises rz::Exception when the dataset is not editing, the field is
    /// read-only, the value does not convert or is too long, or the validate
    /// hook refuses it.
    void setValue(const QVariant &v);
    void clear() { setValue(QVariant()); }
    bool isNull() const { return !value().isValid(); }

    /// The value as read from the row source (null for a new row).
    QVariant oldValue() const;
    /// The value a change record carries: the current value when the row
    /// changed it, else null (see isNewValueAssigned).
    QVariant newValue() const;
    /// True when the current row's change record assigns this field: every
    /// field of an inserted row, the changed fields of a modified row.
    bool isNewValueAssigned() const;

    QString asString() const;
    qint64 asInteger() const;
    Currency asCurrency() const;
    double asFloat() const;
    DateTime asDateTime() const;
    bool asBoolean() const;
    void setAsString(const QString &v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(QVariant(v)); }
    void setAsCurrency(Currency v) { setValue(QVariant::fromValue(v)); }
    void setAsFloat(double v) { setValue(QVariant(v)); }
    void setAsDateTime(DateTime v) { setValue(QVariant::fromValue(v)); }
    void setAsBoolean(bool v) { setValue(QVariant(v)); }

    /// Text for display (display format) and for editing (edit format).
    QString displayText() const { return textOf(value(), true); }
    QString editText() const { return textOf(value(), false); }
    QString textOf(const QVariant &v, bool display) const;
    /// Parses a typed text (empty = null for non-text fields) and stores it.
    void setText(const QString &text);

    // Attributes.
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }
    bool isRequired() const { return m_required; }
    void setRequired(bool on) { m_required = on; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    bool isVisible() const { return m_visible; }
    void setVisible(bool on);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &f);
    const QString &editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &f) { m_editFormat = f; }
    /// Horizontal alignment of the field in grids; 0 leaves it to the type
    /// (numbers right, booleans centred, the rest left).
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    ProviderFlags providerFlags() const { return m_flags; }
    void setProviderFlags(ProviderFlags flags) { m_flags = flags; }

    // Lookup definition: this field shows lookupResultField of the row of
    // lookupDataSet whose lookupKeyFields equal this dataset's keyFields.
    DataSet *lookupDataSet() const { return m_lookupDataSet; } // not owned
    const QString &keyFields() const { return m_keyFields; }
    const QString &lookupKeyFields() const { return m_lookupKeyFields; }
    const QString &lookupResultField() const { return m_lookupResultField; }
    /// Does NOT take ownership of \a lookup (it must outlive this field's use).
    void setLookup(DataSet *lookup, const QString &keyFields, const QString &lookupKeyFields,
                   const QString &resultField);

    /// Gives the text of a value in place of the formats (\a display: shown,
    /// else edited), null values included: a memo shown on one line, a code
    /// shown as its label. textOf() and the texts above go through it.
    std::function<QString(const Field &, const QVariant &value, bool display)> onGetText;
    /// Takes a typed text in place of setText()'s conversion: a code typed
    /// for the key it shows (onGetText's other half). Raising refuses it.
    std::function<void(Field &, const QString &text)> onSetText;
    /// Called after the value changed (edit buffer already holds it).
    std::function<void(Field &)> onChange;
    /// Called before a new value is stored; raising refuses it.
    std::function<void(Field &, const QVariant &newValue)> onValidate;

private:
    friend class DataSet;

    DataSet *m_dataSet; // owner
    QString m_name;
    QString m_label;
    QString m_displayFormat;
    QString m_editFormat;
    QString m_keyFields;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
    DataSet *m_lookupDataSet = nullptr; // not owned
    FieldType m_type;
    FieldKind m_kind;
    int m_size;
    int m_index = -1;
    int m_tag = 0;
    ProviderFlags m_flags = InUpdate | InWhere;
    Qt::Alignment m_alignment;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_visible = true;
};

} // namespace rz
