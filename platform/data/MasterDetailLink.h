#pragma once

#include "platform/data/FieldValue.h"
#include "platform/data/RowSource.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <utility>

namespace rz {

class DataSet;
class Field;
class PackedRow;

/// A dataset's place among masters and details: the master it follows, by
/// which fields, and the details that follow it. For a detail it also keeps
/// the link values of the master's current row (which rows show) and the
/// master rows whose detail rows were read already (rows read for a master
/// row stay, with their changes, when the master moves on).
/// Does NOT own the datasets it names.
class MasterDetailLink
{
public:
    /// \a owner is the dataset that holds this link.
    explicit MasterDetailLink(DataSet &owner) : m_owner(owner) {}
    MasterDetailLink(const MasterDetailLink &) = delete;
    MasterDetailLink &operator=(const MasterDetailLink &) = delete;

    // --- The owner as a detail ----------------------------------------------
    /// Follows \a master: rows whose \a detailFields equal its \a masterFields
    /// (";" lists of the same length). Raises DataSetError on a bad link.
    void follow(DataSet *master, const QString &masterFields, const QString &detailFields);
    /// Leaves the master (the loaded rows and the captured master row stay).
    void leave();
    /// The master is going away: forgets it without telling it.
    void masterGone();
    DataSet *master() const { return m_master; }
    /// True once the fields of both sides are found.
    bool isResolved() const { return !m_masterFields.isEmpty(); }
    /// Finds the fields of both sides; waits, unresolved, while the master is
    /// closed and does not have its fields yet. Raises on an unknown field.
    void resolve();

    /// The master's link values as one text; empty while the master has no
    /// current row or a link value is null.
    QString masterKey() const;
    /// The parameters for reading the detail rows: \a own, with a parameter
    /// named after each master field holding its current value.
    Parameters parameters(const Parameters &own) const;
    /// True when the master's current row is an inserted one (no detail row
    /// of it can be stored yet).
    bool masterRowIsNew() const;

    /// Takes the link values of the master's current row, converted to the
    /// detail fields' types; a master without a row, or with a value that
    /// does not convert or is null, matches no detail row.
    void captureMasterRow();
    /// True when \a row belongs to the captured master row (always without a master).
    bool matches(const PackedRow &row) const;
    /// Puts the captured link values into a new detail row.
    void fillNewRow(RowValues &values) const;
    /// The link values of a stored row of the master, in the detail fields' types.
    RowValues linkValuesOf(const PackedRow &masterRow) const;
    /// True when the detail \a row holds \a linkValues (none of them null).
    bool holds(const PackedRow &row, const RowValues &linkValues) const;

    /// The key of the master row whose rows are shown.
    const QString &currentKey() const { return m_currentKey; }
    void setCurrentKey(const QString &key) { m_currentKey = key; }
    /// Marks the rows of \a key as read; false when they were already.
    bool markLoaded(const QString &key);
    /// Forgets which master rows were read (their rows are gone).
    void forgetLoaded() { m_loadedKeys.clear(); }
    /// The keys of the master rows whose rows were read, and back to them
    /// (the owner going back to rows it kept).
    const QSet<QString> &loadedKeys() const { return m_loadedKeys; }
    void setLoadedKeys(QSet<QString> keys) { m_loadedKeys = std::move(keys); }

    // --- The owner as a master ----------------------------------------------
    const QList<DataSet *> &details() const { return m_details; }

private:
    /// A resolved link to an open master that stands on a row (a new one included).
    bool masterOnARow() const;

    DataSet &m_owner;
    DataSet *m_master = nullptr; // not owned
    QList<DataSet *> m_details;  // not owned
    QStringList m_masterFieldNames, m_detailFieldNames;
    QList<Field *> m_masterFields, m_detailFields;
    QSet<QString> m_loadedKeys;
    QString m_currentKey;
    RowValues m_masterValues; // the master's link values, in the detail fields' types
    bool m_masterHasRow = false;
};

} // namespace rz
