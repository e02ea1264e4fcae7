#pragma once

#include "framework/ZEPHException.h"
#include "platform/data/DataSet.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <vector>

// The dataset half of the database utilities: field-change tests, the field
// snapshot, the collected update errors and the change-record statements.
// GetNextID and the unit's exception class live in framework/db.

/// True when the field's value differs from its value as read (null and
/// null are equal; null and 0 differ).
bool FieldOldValueChanged(const rz::Field &Field);
/// True at the first field whose value differs from its value as read.
bool AtLeastOneFieldOldValueChanged(const QList<const rz::Field *> &Fields);

/// A snapshot of a dataset's current row, by field position, to restore or
/// compare the fields around an edit.
class TZEPHStoredFieldsValue
{
public:
    /// Every position null.
    void InitValues(const rz::DataSet &DataSet);
    /// Copies the current value of every field.
    void StoreValues(const rz::DataSet &DataSet);
    /// Writes the stored values back into the data fields of the same position
    /// (the dataset must be editing). Only the values that differ are written,
    /// so that change hooks do not fire for fields that did not move; read-only
    /// fields are restored too.
    void RestoreValues(rz::DataSet &DataSet) const;
    int Count() const { return int(FvValues.size()); }

    /// Same test as FieldOldValueChanged, against the snapshot.
    bool FieldValueChanged(const rz::Field &aField) const;
    bool AtLeastOneFieldsValueChanged(const QList<const rz::Field *> &Fields) const;
    bool IsNull(const rz::Field &Field) const;

    QVariant getValue(const rz::Field &Field) const;
    void setValue(const rz::Field &Field, const QVariant &Value);
    /// The typed getters give 0 (or the empty text) for a null value.
    rz::Currency getAsCurrency(const rz::Field &Field) const;
    void setAsCurrency(const rz::Field &Field, rz::Currency cValue);
    double getAsFloat(const rz::Field &Field) const;
    void setAsFloat(const rz::Field &Field, double dValue);
    rz::DateTime getAsDateTime(const rz::Field &Field) const;
    void setAsDateTime(const rz::Field &Field, rz::DateTime dValue);
    qint64 getAsInteger(const rz::Field &Field) const;
    void setAsInteger(const rz::Field &Field, qint64 iValue);
    QString getAsString(const rz::Field &Field) const;
    void setAsString(const rz::Field &Field, const QString &sValue);

private:
    QList<QVariant> FvValues;
};

class TZEPHDBXErrors;

/// One update or reconcile error collected during a save.
class TZEPHDBXError
{
public:
    /// \a ParentList does NOT take ownership here; TZEPHDBXErrors::AddError does.
    TZEPHDBXError(TZEPHDBXErrors *ParentList, int iErrorCode, QString sShortDescript, QString sLongDescript);

    int ErrorCode() const { return FiErrorCode; }
    const QString &ShortDescript() const { return FsShortDescript; }
    const QString &LongDescript() const { return FsLongDescript; }
    TZEPHDBXErrors *ParentList() const { return FlParentList; }

    /// The text DisplayError shows: the short text alone when the parent list
    /// does not ask for the full display, else the short text, two line breaks
    /// and the long text.
    QString displayText() const;
    /// One modal box with the error icon and the application title.
    void DisplayError() const;

private:
    int FiErrorCode;
    QString FsShortDescript;
    QString FsLongDescript;
    TZEPHDBXErrors *FlParentList; // not owned
};

/// The errors of one save, their French texts and their display. Never raises.
class TZEPHDBXErrors
{
public:
    explicit TZEPHDBXErrors(bool bFullDisplay = false);
    TZEPHDBXErrors(const TZEPHDBXErrors &) = delete;
    TZEPHDBXErrors &operator=(const TZEPHDBXErrors &) = delete;

    TZEPHDBXError &AddError(int iErrorCode, const QString &sShortDescript, const QString &sLongDescript);

    /// Reconcile variants: the fields' current texts in \a DataSet.
    void BuildStandardReconcileError(const rz::DataSet &DataSet, const rz::DataSetError &E, rz::UpdateKind UpdateKind,
                                     const QString &sMask, const QString &sFieldName);
    void BuildStandardReconcileError(const rz::DataSet &DataSet, const rz::DataSetError &E, rz::UpdateKind UpdateKind,
                                     const QString &sMask, const QStringList &FieldNames);
    /// Update variants: the change record's new texts for an insert, its old
    /// texts for a modify or a delete.
    void BuildStandardUpdateError(const rz::ChangeRecord &Delta, const rz::DataSetError &E, rz::UpdateKind UpdateKind,
                                  const QString &sMask, const QString &sFieldName);
    void BuildStandardUpdateError(const rz::ChangeRecord &Delta, const rz::DataSetError &E, rz::UpdateKind UpdateKind,
                                  const QString &sMask, const QStringList &FieldNames);
    /// The same for a row refused before any change record was sent: \a Texts
    /// name it as \a FieldNames would.
    void BuildStandardUpdateError(const QStringList &Texts, const rz::DataSetError &E, rz::UpdateKind UpdateKind,
                                  const QString &sMask);

    /// Frees the errors and clears RefreshNeeded (DeleteQueried and MainID stay).
    void Clear();
    /// One box per error, in the order they were added.
    void DisplayErrors() const;
    /// Clears \a sList and adds each short text.
    void GetErrors(QStringList &sList) const;
    /// nullptr outside 0..Count()-1.
    TZEPHDBXError *getError(int iIndex) const;
    TZEPHDBXError *DbxError(int iIndex) const { return getError(iIndex); }
    int Count() const { return int(m_errors.size()); }

    bool FullDisplay() const { return FbFullDisplay; }
    void SetFullDisplay(bool b) { FbFullDisplay = b; }
    bool RefreshNeeded() const { return FbRefreshNeeded; }
    void SetRefreshNeeded(bool b) { FbRefreshNeeded = b; }
    bool DeleteQueried() const { return FbDeleteQueried; }
    void SetDeleteQueried(bool b) { FbDeleteQueried = b; }
    int MainID() const { return FiMainID; }
    void SetMainID(int id) { FiMainID = id; }

private:
    void addBuilt(const rz::DataSetError &E, rz::UpdateKind UpdateKind, const QString &sMask, const QStringList &texts,
                  bool severalFields);

    std::vector<std::unique_ptr<TZEPHDBXError>> m_errors;
    bool FbFullDisplay;
    bool FbRefreshNeeded = false;
    bool FbDeleteQueried = false;
    int FiMainID = 0;
};

namespace rz {
/// Runs one statement with its positional "?" parameters and returns the
/// number of rows the server reports. The provider gives one over its
/// connection (inside the caller's transaction); tests give a recorder.
using StatementExecutor = std::function<int(const QString &sql, const QVariantList &params)>;
} // namespace rz

/// Writes one change record of a dataset to a table with its own INSERT,
/// UPDATE or DELETE: only data fields count, each value is bound, the key
/// condition uses the values as read ("IS NULL" for a null one). Table and
/// field names must be plain identifiers (letters, digits, "_"); anything
/// else is refused rather than put into the SQL text.
class TZEPHSQLUpdates
{
public:
    TZEPHSQLUpdates(rz::StatementExecutor SQLConnection, const QString &sTableName, const QString &sKeyFieldNames,
                    const QString &sExclFieldForInsert, const QString &sExclFieldForUpdate, bool bOnlyModifiedField);

    /// Each returns the rows affected, or -1 when there was no column to write
    /// (nothing is sent then). Errors of the server propagate.
    int Insert(const rz::ChangeRecord &DeltaDS);
    int Update(const rz::ChangeRecord &DeltaDS);
    int Delete(const rz::ChangeRecord &DeltaDS);

    /// The last statement built and its parameters (for logs and tests).
    const QString &lastSql() const { return m_lastSql; }
    const QVariantList &lastParams() const { return m_lastParams; }

private:
    QString keyCondition(const rz::ChangeRecord &DeltaDS, QVariantList &params) const;

    rz::StatementExecutor FSQLConnection;
    QString FsTableName;
    QStringList FKeyFieldNames;
    QStringList FExclFieldForInsert;
    QStringList FExclFieldForUpdate;
    bool FbOnlyModifiedField;
    QString m_lastSql;
    QVariantList m_lastParams;
};
