#pragma once

#include "platform/core/Exception.h"
#include "platform/data/ChangeLog.h"
#include "platform/data/ClientIndex.h"
#include "platform/data/Field.h"
#include "platform/data/LocateIndex.h"
#include "platform/data/MasterDetailLink.h"
#include "platform/data/PackedRow.h"
#include "platform/data/RowSource.h"
#include "platform/data/TemporaryRow.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rz {

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields, Filter };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
enum class UpdateKind { Modify, Insert, Delete };
/// Answer of the post-error hook: fail with the (possibly reworded) error,
/// abort silently, or try the post again.
enum class DataAction { Fail, Abort, Retry };
enum LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
using LocateOptions = int;
enum class AggregateKind { Sum, Min, Max, Count };

/// An error of the dataset itself, with the engine's error code.
class DataSetError : public Exception
{
public:
    /// A post that a unique index refuses.
    static constexpr int KeyViolation = 9729;
    /// "Enregistrement non trouvé ou modifié par un autre utilisateur".
    static constexpr int RecordNotFound = 10245;

    explicit DataSetError(const QString &message, int errorCode = 0) : Exception(message), m_errorCode(errorCode) {}
    int errorCode() const { return m_errorCode; }
    using Exception::setMessage;

private:
    int m_errorCode;
};

/// The exact text of a row that is no longer where it was read.
QString recordNotFoundMessage();

/// A position that survives sorting and filtering (0 = none).
struct Bookmark
{
    quint64 id = 0;
    bool isValid() const { return id != 0; }
    bool operator==(const Bookmark &) const = default;
};

class DataSet;

/// The rows of a dataset and of its details at one moment, with their
/// pending changes and positions: what DataSet::restore() brings back. Made
/// by DataSet::checkpoint(); it holds copies, not the rows themselves.
class DataSetCheckpoint
{
public:
    DataSetCheckpoint();
    DataSetCheckpoint(DataSetCheckpoint &&) noexcept;
    DataSetCheckpoint &operator=(DataSetCheckpoint &&) noexcept;
    ~DataSetCheckpoint();

private:
    friend class DataSet;
    const DataSet *m_dataSet = nullptr; // not owned: the dataset it was made of
    bool m_active = false;
    DataSetRows m_rows;
    QSet<QString> m_loadedKeys; // the master rows whose rows were read
    QString m_currentKey;
    quint64 m_current = 0;                                          // the bookmark of the row the dataset stood on
    std::vector<std::pair<DataSet *, DataSetCheckpoint>> m_details; // the datasets not owned
};

/// One changed row as the provider sees it. Valid while the row is in the
/// change log (until the log is merged or the change cancelled).
class ChangeRecord
{
public:
    ChangeRecord(DataSet *dataSet, DataSetRow *row) : m_dataSet(dataSet), m_row(row) {}

    DataSet &dataSet() const { return *m_dataSet; }
    UpdateKind kind() const;
    Bookmark bookmark() const;
    /// The value as read (null for an inserted row).
    QVariant oldValue(int field) const;
    /// The value to write: the current one when assigned, else null.
    QVariant newValue(int field) const;
    /// The row's current value (the old one for a deleted row).
    QVariant value(int field) const;
    bool isNewValueAssigned(int field) const;
    /// Writes into the row (a before-record hook filling a key, a label id...).
    void setNewValue(int field, const QVariant &v);
    /// The provider marks a row written; merged only by mergeAppliedChanges().
    void setApplied(bool applied);
    bool isApplied() const;

private:
    DataSet *m_dataSet;
    DataSetRow *m_row;
};

/// A table of rows with a cursor, typed fields and cached updates: the client
/// dataset every record card, list and batch of the system edits through.
/// With a RowSource it reads rows (a query through the provider, a detail's
/// parameters from its master); without one it is an in-memory table.
/// Changes stay in a change log until mergeChangeLog()/mergeAppliedChanges().
/// Rows are kept packed (PackedRow), their values as read only once changed.
/// It never talks to widgets: models and bindings listen to its signals.
class DataSet : public QObject
{
    Q_OBJECT

public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // --- Fields -----------------------------------------------------------
    /// Defines a field before opening. Data fields defined this way are the
    /// only ones the dataset keeps (persistent fields); without any, every
    /// column of the source becomes a field on open.
    Field &addField(const QString &name, FieldType type, int size = 0, FieldKind kind = FieldKind::Data);
    /// Removes every field of a closed dataset: the next open takes the
    /// columns of its source afresh (a list whose SQL text changed).
    void clearFields();
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) const { return *m_fields[size_t(index)]; }
    /// Case-insensitive; nullptr when absent.
    Field *findField(const QString &name) const;
    /// Case-insensitive; raises DataSetError "Champ '%s' non trouvé" when absent.
    Field &fieldByName(const QString &name) const;
    /// Fields of a ";" separated list (raises on an unknown name).
    QList<Field *> fieldList(const QString &names) const;

    // --- Source, parameters, master ----------------------------------------
    /// Does NOT take ownership.
    void setRowSource(RowSource *source) { m_source = source; }
    RowSource *rowSource() const { return m_source; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    /// Makes this a detail of \a master (does NOT take ownership): its rows are
    /// those whose \a detailFields equal the master's \a masterFields, read
    /// through the source with parameters named after the master fields.
    /// Rows read for a master row stay, with their pending changes, when the
    /// master moves on, as nested details do.
    void setMaster(DataSet *master, const QString &masterFields, const QString &detailFields);
    void clearMaster();
    DataSet *master() const { return m_link.master(); }
    /// Deleting a master row deletes its loaded detail rows too (default true).
    void setCascadeDeletes(bool on) { m_cascadeDeletes = on; }

    // --- Opening ------------------------------------------------------------
    void open();
    void close();
    bool isActive() const { return m_state != DataSetState::Inactive; }
    DataSetState state() const { return m_state; }
    /// Reads every row again, keeping the position on the same key. Refused
    /// while changes are pending (they would be lost).
    void refresh();
    /// Rows read from the source at open (and refresh) and then by each
    /// fetchPacket(); 0, the default, reads every row at open. Only for a
    /// dataset that is no detail. The rows not read yet are not seen by
    /// recordCount(), valueAt(), lookup() or aggregate(); last(), locate()
    /// and a move past the last row read fetch what they need first.
    void setPacketRecords(int count) { m_packetRecords = std::max(count, 0); }
    int packetRecords() const { return m_packetRecords; }
    /// Reads the next packet of rows into the view (each row at its place in
    /// the current index); false once every row is read. A failure of the
    /// source keeps the rows read and ends the reading, then propagates.
    bool fetchPacket();
    /// Reads every row not read yet.
    void fetchAll();
    /// True when the source has no row left to read.
    bool allRowsRead() const { return !m_unread; }
    /// Reads the current row again by key; raises DataSetError with
    /// recordNotFoundMessage() when it is gone. Refused on a changed row.
    void refreshRecord();
    /// Adds a row as read from storage (no change logged): in-memory tables.
    void appendLoadedRow(RowValues values);
    /// Removes every row without logging anything (in-memory tables).
    void emptyDataSet();
    /// Computes the calculated and lookup fields of every row again, the row
    /// being edited included: for when what they read outside the row
    /// changed (a module's state, another dataset). Changes nothing else.
    void recalculateFields();

    // --- Navigation ---------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_view.empty(); }
    int recordCount() const { return int(m_view.size()); }
    /// 1-based position; 0 when empty.
    int recNo() const { return m_cursor + 1; }
    void setRecNo(int recNo);
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    /// Moves to the bookmarked row; raises when it is no longer visible.
    void gotoBookmark(Bookmark b);
    /// Moves to the first row whose \a fields (";" list) hold \a values.
    /// Null matches null only. PartialKey: text fields start with the value.
    /// A locate on the leading fields of the current index searches that
    /// order; repeated locates on other fields build a lookup over them
    /// (LocateIndex) at the second locate, kept until the rows change.
    bool locate(const QString &fields, const QVariantList &values, LocateOptions options = 0);
    bool locate(const QString &field, const QVariant &value, LocateOptions options = 0)
    {
        return locate(field, QVariantList{value}, options);
    }
    /// The \a resultField of the first matching row, without moving (null when none).
    QVariant lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField) const;

    // --- Editing ------------------------------------------------------------
    void insert();
    void append();
    void edit();
    /// Always posts (hooks, required fields, unique indexes).
    void post();
    void cancel();
    void deleteRecord();
    /// Posts a touched edit and drops an untouched one (a new row holding only
    /// its defaults is never kept). Every move starts with it.
    void checkBrowseMode();
    /// True once a field was assigned in the current edit or insert.
    bool isModified() const { return m_modified; }
    /// setModified(false) after setting defaults: the new row stays untouched.
    void setModified(bool modified) { m_modified = modified; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

    // --- Filter ---------------------------------------------------------------
    /// The predicate reads the candidate row through the fields (state Filter).
    void setFilter(std::function<bool(DataSet &)> predicate);
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // --- Indexes ----------------------------------------------------------------
    /// Adds an index, or replaces the one of the same name.
    void addIndex(const IndexDef &def);
    /// Removes a named index; the rows go back to their natural order when it
    /// was the current one. Raises DataSetError when no index has the name.
    void deleteIndex(const QString &name);
    /// The names of the defined indexes, in the order they were added.
    QStringList indexNames() const;
    /// Makes a defined index current ("" = natural order).
    void setIndexName(const QString &name);
    QString indexName() const { return m_indexes.name(); }
    /// Sorts ascending on the ";" list of fields ("" = natural order).
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const;

    // --- Aggregates ----------------------------------------------------------------
    /// Over the visible rows; with \a groupingLevel n > 0, only the rows whose
    /// first n fields of the current index equal the current row's. Sums of
    /// amounts are exact; empty gives null (0 for Count).
    QVariant aggregate(AggregateKind kind, const QString &field, int groupingLevel = 0) const;

    // --- Controls --------------------------------------------------------------------
    /// Nesting: notifications stop until the last enableControls, which sends one reset.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- Cached updates -----------------------------------------------------
    /// Number of rows in the change log (this dataset only).
    int changeCount() const;
    /// Changes here or in any detail, or an edit in progress with assignments.
    bool hasPendingChanges() const;
    UpdateStatus updateStatus() const;
    /// Every change undone: inserted rows gone, others back to their values as read.
    void cancelUpdates();
    /// The current row back to its values as read (a new row disappears).
    void revertRecord();
    /// The change log in the order the changes were made.
    std::vector<ChangeRecord> changes();
    /// Every change becomes the state as read (deleted rows go).
    void mergeChangeLog();
    /// Only the rows marked applied; to be called once the writing
    /// transaction has committed. Unapplied rows stay pending.
    void mergeAppliedChanges();
    /// After a rolled-back transaction: every change stays pending.
    void clearAppliedMarks();
    /// Every row of this dataset and of its details (at any depth), pending
    /// changes included, which master rows the details had read, and the row
    /// each stood on: what restore() brings back. An edit in progress is not
    /// part of it (post it first). A dataset still reading its source by
    /// packets raises DataSetError: the rows it would read later cannot be
    /// brought back.
    DataSetCheckpoint checkpoint() const;
    /// Back to \a checkpoint, made by this dataset: every change made since is
    /// undone (an edit in progress discarded, the rows read since forgotten,
    /// to be read again when asked for), each dataset on the row it stood on
    /// or, when that row is gone, on its first. No scroll hook runs: views
    /// are reset as by cancelUpdates(). The datasets keep their fields in
    /// between.
    void restore(DataSetCheckpoint &&checkpoint);

    // --- Row access for views (0-based view rows, no move) --------------------------
    QVariant valueAt(int row, int field) const;
    UpdateStatus updateStatusAt(int row) const;
    /// Moves the cursor to a view row (scroll hooks run).
    void moveTo(int row);

    // --- Events ------------------------------------------------------------------
    // A before-hook that raises (rz::Abort for the silent abort) leaves the
    // dataset as it was.
    using Hook = std::function<void(DataSet &)>;
    Hook beforeOpen, afterOpen, beforeClose, afterClose;
    Hook beforeInsert, afterInsert, onNewRecord, beforeEdit, afterEdit;
    Hook beforePost, afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete;
    Hook beforeScroll, afterScroll, beforeRefresh, afterRefresh, onCalcFields;
    /// Checks run at the start of every post, before beforePost, in the order
    /// added; one that raises (rz::Abort for a silent refusal) refuses the
    /// post and the edit stays as it is. An editor holding a text its field
    /// does not take answers here. Returns the id removePostCheck takes.
    int addPostCheck(Hook check);
    void removePostCheck(int id);
    /// May reword \a error (setMessage) and choose the action (Fail by default).
    std::function<void(DataSet &, DataSetError &error, DataAction &action)> onPostError;

    // Internal to fields.
    QVariant currentValue(int field) const;
    void setFieldValue(Field &field, const QVariant &v);
    QVariant currentOldValue(int field) const;
    bool currentNewValueAssigned(int field) const;

signals:
    /// Everything may have changed (open, close, refresh, sort, filter, enableControls).
    void dataReset();
    void rowInserted(int row);
    /// Rows added after the last one (a packet read), \a count of them from \a first.
    void rowsAppended(int first, int count);
    void rowRemoved(int row);
    void rowChanged(int row);
    /// The cursor moved; bof() and eof() already tell where it stands.
    void currentChanged(int row);
    /// State, read-only or the beginning/end flags changed, or a move bumped
    /// into an end without moving.
    void stateChanged();
    void fieldChanged(int field);
    /// A field's attributes changed (read-only, visible, format).
    void fieldsChanged();

private:
    friend class ChangeRecord;
    friend class Field;
    friend class MasterDetailLink;

    /// What clearRows leaves: a closed dataset, an open one whose rows and
    /// read master rows are all gone (its details' too), or an emptied
    /// in-memory table.
    enum class Clearing { Close, DropAll, Empty };

    void checkActive() const;
    void checkCanModify() const;
    void setState(DataSetState state);
    void run(const Hook &hook)
    {
        if (hook)
            hook(*this);
    }
    void createFieldsFromSource(const QList<ColumnInfo> &columns);
    void forgetRows();
    void readAllRows();
    void readMasterRows(const QString &key);
    void readRows(const Parameters &params);
    void takeRow(RowValues &&in);
    void placeReadRows(size_t firstRow);
    DataSetRow *addRow(RowValues &&values);
    void clearRows(Clearing clearing);
    void dropAllRows();
    void rebuildView();
    bool accepts(DataSetRow *row);
    void computeRow(DataSetRow *row);
    void computeValues(RowValues &values);
    void computeLookups(RowValues &values);
    /// The edit buffer's calculated and lookup fields computed again now.
    void computeBuffer();
    /// The edit buffer's calculated and lookup fields computed if a change
    /// left them waiting (see m_bufferStale); before any read of them.
    void settleBuffer() const;
    QVariant cell(const PackedRow &row, int field) const { return row.value(field, m_types[size_t(field)]); }
    PackedRow pack(const RowValues &values) const { return PackedRow(values, m_types); }
    RowValues unpack(const PackedRow &row) const { return row.values(m_types); }
    void setRowValue(DataSetRow &row, int field, const QVariant &v);
    const ClientIndex *currentIndex() const { return m_indexes.current(); }
    int insertionPoint(const DataSetRow *row) const;
    void checkUnique(const RowValues &values, const DataSetRow *self) const;
    void doPost();
    int findInView(const DataSetRow *row) const;
    void notifyDetails();
    void masterChanged(bool force);
    void scrollTo(int pos, bool alwaysNotify, bool bof, bool eof, bool hitEnd);
    int findRow(const QList<Field *> &fields, const QVariantList &values, LocateOptions options) const;
    bool rowMatches(size_t r, const QList<Field *> &fields, const RowValues &wanted, Qt::CaseSensitivity cs,
                    bool partial) const;
    const LocateIndex *locateIndexFor(const QList<Field *> &fields, LocateOptions options) const;
    /// The rows or their order changed: the locate lookups no longer hold.
    void dropLocateIndexes() const;
    void reapplyView();
    void reapplyView(const DataSetRow *current, int fallbackPos);
    void insertRecord(bool append);
    void discardEdit();
    void normalize(RowValues &values) const;
    void cascadeDelete(const DataSetRow *masterRow);
    void removeRow(DataSetRow *row);
    void emitReset();
    void removeRowObject(DataSetRow *row);
    std::unique_ptr<DataSetRow> copyRow(const DataSetRow &row) const;

    std::vector<std::unique_ptr<Field>> m_fields;
    FieldTypes m_types; // of m_fields, set on open: how the rows are packed
    QHash<QString, int> m_fieldIndex;      // lower-case name -> index
    QHash<QString, int> m_exactFieldIndex; // name as declared -> index
    // fieldList()'s answers by the names asked: lookups and locates ask for
    // the same few lists at every row. Fields are only added while the
    // dataset lives (clearFields() empties this), so an answer stays true.
    mutable QHash<QString, QList<Field *>> m_fieldLists;
    DataSetRows m_rows;                // every row, deleted ones included
    std::vector<DataSetRow *> m_view;  // visible rows, in index order
    ClientIndexes m_indexes;
    ChangeLog m_log;
    MasterDetailLink m_link{*this};
    TemporaryRow m_temp; // read during CalcFields and Filter
    RowSource *m_source = nullptr; // not owned
    std::unique_ptr<RowCursor> m_unread; // the rows of the source not read yet
    int m_packetRecords = 0;
    Parameters m_params;
    DataSetRow *m_insertBefore = nullptr; // natural-order neighbour of the row being inserted
    std::vector<int> m_columnMap; // source column -> field index (-1 when not kept)
    std::function<bool(DataSet &)> m_filter;
    // Lookups of repeated locates (built at the second request of the same
    // fields and options, dropped whenever the visible rows change).
    mutable std::vector<std::unique_ptr<LocateIndex>> m_locateIndexes;
    mutable std::vector<std::pair<std::vector<int>, LocateOptions>> m_locateRequests;
    std::vector<std::pair<int, Hook>> m_postChecks;
    int m_lastPostCheckId = 0;
    RowValues m_buffer;                 // edit buffer
    DataSetRow *m_editRow = nullptr;    // row being edited (or the new row)
    std::unique_ptr<DataSetRow> m_newRow;
    DataSetState m_state = DataSetState::Inactive;
    int m_cursor = -1;
    int m_disableCount = 0;
    quint64 m_nextRowId = 0;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_filtered = false;
    bool m_persistentFields = false;
    bool m_cascadeDeletes = true;
    bool m_hasComputed = false;
    // A field of the edit buffer changed while controls were disabled: its
    // calculated and lookup fields wait for their first read (or the post),
    // so that a plan writing a dozen fields of each new row computes them
    // once rather than at every field. Nothing shows the row meanwhile.
    bool m_bufferStale = false;
};

/// The data fields that identify a row (re-reading it, the provider's WHERE
/// clause): those flagged InKey, else the first data field.
QList<int> keyFieldIndexes(const DataSet &dataSet);

/// Disables a dataset's controls for a scope and, optionally, brings the
/// cursor back to where it was.
class ControlsDisabler
{
public:
    explicit ControlsDisabler(DataSet &dataSet, bool keepPosition = false);
    ~ControlsDisabler();
    ControlsDisabler(const ControlsDisabler &) = delete;
    ControlsDisabler &operator=(const ControlsDisabler &) = delete;

private:
    DataSet &m_dataSet;
    Bookmark m_bookmark;
    bool m_keepPosition;
};

} // namespace rz
