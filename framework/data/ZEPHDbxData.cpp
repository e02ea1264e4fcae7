#include "framework/data/ZEPHDbxData.h"

#include "platform/core/MessageBox.h"

#include <QtCore/QScopeGuard>

#include <utility>

namespace {

QVariant storedAt(const QList<QVariant> &values, const rz::Field &field)
{
    const int i = field.index();
    return i >= 0 && i < values.size() ? values[i] : QVariant();
}

bool differs(const QVariant &now, const QVariant &before, rz::FieldType type)
{
    if (!now.isValid() && !before.isValid())
        return false;
    return !rz::value::same(now, before, type);
}

QString kindMessage(rz::UpdateKind kind)
{
    switch (kind) {
    case rz::UpdateKind::Modify:
        return QStringLiteral("Impossible de modifier %s.");
    case rz::UpdateKind::Insert:
        return QStringLiteral("Impossible d'insérer %s.");
    case rz::UpdateKind::Delete:
        return QStringLiteral("Impossible de supprimer %s.");
    }
    return {};
}

/// The system's format routine, without raising: a mask that does not fit its
/// arguments is kept as it stands (the error list must never fail).
QString safeFormat(const QString &mask, const rz::FormatArgs &args)
{
    try {
        return rz::Format(mask, args);
    } catch (const rz::Exception &) {
        return mask;
    }
}

QString currentText(const rz::DataSet &dataSet, const QString &name)
{
    const rz::Field *f = dataSet.findField(name);
    return f ? f->asString() : QString();
}

QString deltaText(const rz::ChangeRecord &delta, rz::UpdateKind kind, const QString &name)
{
    const rz::Field *f = delta.dataSet().findField(name);
    if (!f)
        return {};
    const QVariant v = kind == rz::UpdateKind::Insert ? delta.value(f->index()) : delta.oldValue(f->index());
    return rz::value::toText(v, f->dataType());
}

} // namespace

bool FieldOldValueChanged(const rz::Field &Field)
{
    return differs(Field.value(), Field.oldValue(), Field.dataType());
}

bool AtLeastOneFieldOldValueChanged(const QList<const rz::Field *> &Fields)
{
    for (const rz::Field *f : Fields)
        if (f && FieldOldValueChanged(*f))
            return true;
    return false;
}

// ---------------------------------------------------------------- TZEPHStoredFieldsValue

void TZEPHStoredFieldsValue::InitValues(const rz::DataSet &DataSet)
{
    FvValues = QList<QVariant>(DataSet.fieldCount());
}

void TZEPHStoredFieldsValue::StoreValues(const rz::DataSet &DataSet)
{
    FvValues.clear();
    FvValues.reserve(DataSet.fieldCount());
    for (int i = 0; i < DataSet.fieldCount(); ++i)
        FvValues.append(DataSet.field(i).value());
}

void TZEPHStoredFieldsValue::RestoreValues(rz::DataSet &DataSet) const
{
    for (int i = 0; i < DataSet.fieldCount() && i < FvValues.size(); ++i) {
        rz::Field &f = DataSet.field(i);
        if (f.kind() != rz::FieldKind::Data || !differs(f.value(), FvValues[i], f.dataType()))
            continue;
        const bool readOnly = f.isReadOnly();
        f.setReadOnly(false);
        const auto restoreReadOnly = qScopeGuard([&f, readOnly] { f.setReadOnly(readOnly); });
        f.setValue(FvValues[i]);
    }
}

bool TZEPHStoredFieldsValue::FieldValueChanged(const rz::Field &aField) const
{
    return differs(aField.value(), storedAt(FvValues, aField), aField.dataType());
}

bool TZEPHStoredFieldsValue::AtLeastOneFieldsValueChanged(const QList<const rz::Field *> &Fields) const
{
    for (const rz::Field *f : Fields)
        if (f && FieldValueChanged(*f))
            return true;
    return false;
}

bool TZEPHStoredFieldsValue::IsNull(const rz::Field &Field) const
{
    return !storedAt(FvValues, Field).isValid();
}

QVariant TZEPHStoredFieldsValue::getValue(const rz::Field &Field) const
{
    return storedAt(FvValues, Field);
}

void TZEPHStoredFieldsValue::setValue(const rz::Field &Field, const QVariant &Value)
{
    const int i = Field.index();
    if (i < 0)
        return;
    if (i >= FvValues.size())
        FvValues.resize(i + 1);
    FvValues[i] = Value;
}

rz::Currency TZEPHStoredFieldsValue::getAsCurrency(const rz::Field &Field) const
{
    const QVariant v = rz::value::coerce(getValue(Field), rz::FieldType::Currency);
    return v.isValid() ? v.value<rz::Currency>() : rz::Currency();
}

void TZEPHStoredFieldsValue::setAsCurrency(const rz::Field &Field, rz::Currency cValue)
{
    setValue(Field, QVariant::fromValue(cValue));
}

double TZEPHStoredFieldsValue::getAsFloat(const rz::Field &Field) const
{
    return rz::value::coerce(getValue(Field), rz::FieldType::Float).toDouble();
}

void TZEPHStoredFieldsValue::setAsFloat(const rz::Field &Field, double dValue)
{
    setValue(Field, QVariant(dValue));
}

rz::DateTime TZEPHStoredFieldsValue::getAsDateTime(const rz::Field &Field) const
{
    const QVariant v = rz::value::coerce(getValue(Field), rz::FieldType::DateTime);
    return v.isValid() ? v.value<rz::DateTime>() : rz::DateTime();
}

void TZEPHStoredFieldsValue::setAsDateTime(const rz::Field &Field, rz::DateTime dValue)
{
    setValue(Field, QVariant::fromValue(dValue));
}

qint64 TZEPHStoredFieldsValue::getAsInteger(const rz::Field &Field) const
{
    return rz::value::coerce(getValue(Field), rz::FieldType::Integer).toLongLong();
}

void TZEPHStoredFieldsValue::setAsInteger(const rz::Field &Field, qint64 iValue)
{
    setValue(Field, QVariant(iValue));
}

QString TZEPHStoredFieldsValue::getAsString(const rz::Field &Field) const
{
    return rz::value::toText(getValue(Field), Field.dataType());
}

void TZEPHStoredFieldsValue::setAsString(const rz::Field &Field, const QString &sValue)
{
    setValue(Field, QVariant(sValue));
}

// ---------------------------------------------------------------- TZEPHDBXError

TZEPHDBXError::TZEPHDBXError(TZEPHDBXErrors *ParentList, int iErrorCode, QString sShortDescript,
                             QString sLongDescript)
    : FiErrorCode(iErrorCode), FsShortDescript(std::move(sShortDescript)), FsLongDescript(std::move(sLongDescript)),
      FlParentList(ParentList)
{
}

QString TZEPHDBXError::displayText() const
{
    if (FlParentList && !FlParentList->FullDisplay())
        return FsShortDescript;
    return FsShortDescript + QStringLiteral("\n\r\n\r") + FsLongDescript;
}

void TZEPHDBXError::DisplayError() const
{
    rz::showMessage(rz::MessageIcon::Error, displayText());
}

// ---------------------------------------------------------------- TZEPHDBXErrors

TZEPHDBXErrors::TZEPHDBXErrors(bool bFullDisplay) : FbFullDisplay(bFullDisplay) {}

TZEPHDBXError &TZEPHDBXErrors::AddError(int iErrorCode, const QString &sShortDescript, const QString &sLongDescript)
{
    m_errors.push_back(std::make_unique<TZEPHDBXError>(this, iErrorCode, sShortDescript, sLongDescript));
    return *m_errors.back();
}

void TZEPHDBXErrors::addBuilt(const rz::DataSetError &E, rz::UpdateKind UpdateKind, const QString &sMask,
                              const QStringList &texts, bool severalFields)
{
    const QString message = kindMessage(UpdateKind);
    QString shortText;
    if (severalFields) {
        rz::FormatArgs args;
        for (const QString &t : texts)
            args << rz::FormatArg(t);
        const QString description = texts.isEmpty() ? sMask : safeFormat(sMask, args);
        shortText = safeFormat(message, {description});
    } else {
        const QString text = texts.value(0);
        if (sMask.contains(QStringLiteral("%s")))
            shortText = safeFormat(message, {safeFormat(sMask, {text})});
        else if (!sMask.trimmed().isEmpty())
            shortText = safeFormat(message, {sMask});
        else
            shortText = text;
    }
    AddError(E.errorCode(), shortText, E.message());
}

void TZEPHDBXErrors::BuildStandardReconcileError(const rz::DataSet &DataSet, const rz::DataSetError &E,
                                                 rz::UpdateKind UpdateKind, const QString &sMask,
                                                 const QString &sFieldName)
{
    addBuilt(E, UpdateKind, sMask, {currentText(DataSet, sFieldName)}, false);
}

void TZEPHDBXErrors::BuildStandardReconcileError(const rz::DataSet &DataSet, const rz::DataSetError &E,
                                                 rz::UpdateKind UpdateKind, const QString &sMask,
                                                 const QStringList &FieldNames)
{
    QStringList texts;
    for (const QString &n : FieldNames)
        texts << currentText(DataSet, n);
    addBuilt(E, UpdateKind, sMask, texts, true);
}

void TZEPHDBXErrors::BuildStandardUpdateError(const rz::ChangeRecord &Delta, const rz::DataSetError &E,
                                              rz::UpdateKind UpdateKind, const QString &sMask,
                                              const QString &sFieldName)
{
    addBuilt(E, UpdateKind, sMask, {deltaText(Delta, UpdateKind, sFieldName)}, false);
}

void TZEPHDBXErrors::BuildStandardUpdateError(const rz::ChangeRecord &Delta, const rz::DataSetError &E,
                                              rz::UpdateKind UpdateKind, const QString &sMask,
                                              const QStringList &FieldNames)
{
    QStringList texts;
    for (const QString &n : FieldNames)
        texts << deltaText(Delta, UpdateKind, n);
    addBuilt(E, UpdateKind, sMask, texts, true);
}

void TZEPHDBXErrors::BuildStandardUpdateError(const QStringList &Texts, const rz::DataSetError &E,
                                              rz::UpdateKind UpdateKind, const QString &sMask)
{
    addBuilt(E, UpdateKind, sMask, Texts, true);
}

void TZEPHDBXErrors::Clear()
{
    m_errors.clear();
    FbRefreshNeeded = false;
}

void TZEPHDBXErrors::DisplayErrors() const
{
    for (const auto &e : m_errors)
        e->DisplayError();
}

void TZEPHDBXErrors::GetErrors(QStringList &sList) const
{
    sList.clear();
    for (const auto &e : m_errors)
        sList << e->ShortDescript();
}

TZEPHDBXError *TZEPHDBXErrors::getError(int iIndex) const
{
    return iIndex >= 0 && iIndex < Count() ? m_errors[size_t(iIndex)].get() : nullptr;
}

// ---------------------------------------------------------------- TZEPHSQLUpdates

namespace {

bool containsName(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

/// Names go into the SQL text: only plain identifiers are accepted.
const QString &checkedIdentifier(const QString &name)
{
    bool ok = !name.isEmpty() && !name[0].isDigit();
    for (const QChar c : name)
        ok = ok && (c.isLetterOrNumber() || c == u'_');
    if (!ok)
        throw EZEPHException::CreateErrorProg(QStringLiteral("Nom d'objet SQL incorrect : '%s'"), {name});
    return name;
}

/// The new value, or the old one when the change record does not assign the field.
QVariant paramValue(const rz::ChangeRecord &delta, int field)
{
    return delta.isNewValueAssigned(field) ? delta.newValue(field) : delta.oldValue(field);
}

} // namespace

TZEPHSQLUpdates::TZEPHSQLUpdates(rz::StatementExecutor SQLConnection, const QString &sTableName,
                                 const QString &sKeyFieldNames, const QString &sExclFieldForInsert,
                                 const QString &sExclFieldForUpdate, bool bOnlyModifiedField)
    : FSQLConnection(std::move(SQLConnection)), FsTableName(checkedIdentifier(sTableName)),
      FKeyFieldNames(rz::splitFieldNames(sKeyFieldNames)),
      FExclFieldForInsert(rz::splitFieldNames(sExclFieldForInsert)),
      FExclFieldForUpdate(rz::splitFieldNames(sExclFieldForUpdate)), FbOnlyModifiedField(bOnlyModifiedField)
{
}

QString TZEPHSQLUpdates::keyCondition(const rz::ChangeRecord &DeltaDS, QVariantList &params) const
{
    // Without a key the statement would reach every row of the table.
    if (FKeyFieldNames.isEmpty())
        throw EZEPHException::CreateErrorProg(QStringLiteral("Aucun champ clé pour la table '%s'"), {FsTableName});
    QString sql = QStringLiteral(" WHERE");
    bool first = true;
    for (const QString &name : FKeyFieldNames) {
        const rz::Field &f = DeltaDS.dataSet().fieldByName(name);
        if (!first)
            sql += QStringLiteral(" AND");
        first = false;
        const QVariant old = DeltaDS.oldValue(f.index());
        if (old.isValid()) {
            sql += rz::Format(QStringLiteral(" %s = ?"), {checkedIdentifier(f.fieldName())});
            params << old;
        } else {
            sql += rz::Format(QStringLiteral(" %s IS NULL"), {checkedIdentifier(f.fieldName())});
        }
    }
    return sql;
}

int TZEPHSQLUpdates::Insert(const rz::ChangeRecord &DeltaDS)
{
    const rz::DataSet &ds = DeltaDS.dataSet();
    QStringList columns, markers;
    QVariantList params;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const rz::Field &f = ds.field(i);
        if (f.kind() != rz::FieldKind::Data || containsName(FExclFieldForInsert, f.fieldName()))
            continue;
        columns << checkedIdentifier(f.fieldName());
        markers << QStringLiteral("?");
        params << paramValue(DeltaDS, i);
    }
    if (columns.isEmpty())
        return -1;
    m_lastSql = rz::Format(QStringLiteral("INSERT INTO %s "), {FsTableName}) + QStringLiteral("(")
                + columns.join(QStringLiteral(", ")) + QStringLiteral(")") + QStringLiteral(" VALUES (")
                + markers.join(QStringLiteral(", ")) + QStringLiteral(")");
    m_lastParams = params;
    return FSQLConnection(m_lastSql, m_lastParams);
}

int TZEPHSQLUpdates::Update(const rz::ChangeRecord &DeltaDS)
{
    const rz::DataSet &ds = DeltaDS.dataSet();
    QStringList items;
    QVariantList params;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const rz::Field &f = ds.field(i);
        if (f.kind() != rz::FieldKind::Data || containsName(FExclFieldForUpdate, f.fieldName()))
            continue;
        if (FbOnlyModifiedField && !DeltaDS.isNewValueAssigned(i))
            continue;
        items << rz::Format(QStringLiteral(" %s = ?"), {checkedIdentifier(f.fieldName())});
        params << paramValue(DeltaDS, i);
    }
    if (items.isEmpty())
        return -1;
    const QString where = keyCondition(DeltaDS, params);
    m_lastSql = rz::Format(QStringLiteral("UPDATE %s SET"), {FsTableName}) + items.join(QStringLiteral(",")) + where;
    m_lastParams = params;
    return FSQLConnection(m_lastSql, m_lastParams);
}

int TZEPHSQLUpdates::Delete(const rz::ChangeRecord &DeltaDS)
{
    QVariantList params;
    const QString where = keyCondition(DeltaDS, params);
    m_lastSql = rz::Format(QStringLiteral("DELETE FROM %s "), {FsTableName}) + where;
    m_lastParams = params;
    return FSQLConnection(m_lastSql, m_lastParams);
}
