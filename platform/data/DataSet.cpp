/*
 * Holds an in-memory table of rows described by fields, read from a source at once or in packets,
 * and shows them through a view: a list of row pointers that keeps only rows accepted by the
 * master link and an optional filter, ordered by the current client index, with a cursor into it.
 * Editing copies the current row into a buffer; post writes the buffer back, records the change in
 * the change log and moves the row to its place in the view, while cancel throws the buffer away.
 * A master hands its current row to its details through the link, and a detail rereads or rebuilds
 * its view when the master's key changes. Signals are withheld while a disable counter is above
 * zero, and the last enableControls sends one full reset; ControlsDisabler pairs the two calls,
 * and checkpoints copy the rows for a later restore.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataSetRow.h"

#include <algorithm>

namespace rz {

namespace {

// Thrown by setFieldValue when the dataset is neither in Edit nor in Insert state, outside field
// calculation.
QString notEditingMessage()
{
    return QStringLiteral("L'ensemble de données n'est pas en mode édition ou insertion");
}

// Thrown by refresh and refreshRecord when changes are still held, here or in a detail.
QString pendingMessage()
{
    return QStringLiteral(
        "Les modifications en attente doivent être enregistrées ou annulées avant de relire les données");
}

} // namespace

// Unlike the two messages above it is visible outside this file; refreshRecord throws it with the
// RecordNotFound code when the source returns no row for the key.
QString recordNotFoundMessage()
{
    return QStringLiteral("Enregistrement non trouvé ou modifié par un autre utilisateur");
}

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(QObject *parent) : QObject(parent)
{
    // Done before any row is read: normalize compares each value's userType with value::metaTypeId
    // of its field's type.
    value::registerMetaTypes();
}

DataSet::~DataSet()
{
    m_link.leave();
    // The details are read into a local list before any of them is unlinked, so the loop does not
    // run over the link's own list while each detail unlinks.
    const QList<DataSet *> details = m_link.details();
    for (DataSet *d : details) {
        d->m_link.masterGone(); // the detail stays usable, unlinked and empty
        // dropAllRows runs no close hooks, and it does nothing to a detail that is already closed.
        d->dropAllRows();
    }
}

// Only allowed on a closed dataset. Names are unique without regard to case: with "Nom" declared,
// adding "NOM" throws. The field's index is its position, kept in both the folded and the
// exact-name map; declaring any Data field marks the fields as persistent, which stops open from
// creating fields for the source's other columns.
Field &DataSet::addField(const QString &name, FieldType type, int size, FieldKind kind)
{
    if (isActive())
        throw DataSetError(QStringLiteral("Impossible d'ajouter le champ '%1' à un ensemble de données ouvert").arg(name));
    const QString key = name.toLower();
    if (m_fieldIndex.contains(key))
        throw DataSetError(QStringLiteral("Le champ '%1' existe déjà").arg(name));
    auto field = std::make_unique<Field>(this, name, type, size, kind);
    field->m_index = fieldCount();
    m_fieldIndex.insert(key, field->m_index);
    m_exactFieldIndex.insert(name, field->m_index);
    if (kind == FieldKind::Data)
        m_persistentFields = true;
    m_fields.push_back(std::move(field));
    return *m_fields.back();
}

// Every cache holding field indexes or Field pointers goes with the fields: cached field lists
// would point to freed fields and the column map to indexes that no longer exist. After this, open
// creates fields from the source's columns again.
void DataSet::clearFields()
{
    if (isActive())
        throw DataSetError(QStringLiteral("Impossible de retirer les champs d'un ensemble de données ouvert"));
    m_fields.clear();
    m_fieldIndex.clear();
    m_exactFieldIndex.clear();
    m_fieldLists.clear();
    m_types.clear();
    m_columnMap.clear();
    m_persistentFields = false;
    if (!controlsDisabled())
        emit fieldsChanged();
}

Field *DataSet::findField(const QString &name) const
{
    // Names mostly come spelled as declared: found so without case folding,
    // which costs an allocation for names with accents.
    const auto exact = m_exactFieldIndex.constFind(name);
    if (exact != m_exactFieldIndex.constEnd())
        return m_fields[size_t(*exact)].get();
    // Folded lookup for other spellings: with "Nom" declared, "NOM" misses the exact map and is
    // found as "nom".
    const auto it = m_fieldIndex.constFind(name.toLower());
    return it == m_fieldIndex.constEnd() ? nullptr : m_fields[size_t(*it)].get();
}

Field &DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DataSetError(QStringLiteral("Champ '%1' non trouvé").arg(name));
    return *f;
}

// Answers from a cache keyed by the exact names string, so two spellings of the same names are
// cached apart. A list with an unknown name throws from fieldByName before anything is cached;
// cached lists live until clearFields.
QList<Field *> DataSet::fieldList(const QString &names) const
{
    const auto known = m_fieldLists.constFind(names);
    if (known != m_fieldLists.constEnd())
        return *known;
    QList<Field *> out;
    for (const QString &n : splitFieldNames(names))
        out << &fieldByName(n);
    m_fieldLists.insert(names, out);
    return out;
}

// Names match without regard to case; an existing parameter keeps its first spelling and its
// place, and only its value changes.
void DataSet::setParam(const QString &name, const QVariant &v)
{
    for (Parameter &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = v;
            return;
        }
    m_params.append(Parameter{name, v});
}

// An unknown name gives an invalid QVariant.
QVariant DataSet::param(const QString &name) const
{
    for (const Parameter &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.value;
    return {};
}

// The old master is left first, which rebuilds the view without it. On an open dataset the link is
// resolved against the fields at once and masterChanged is forced, so the rows of the new master's
// current row are read even if its key equals the one last shown.
void DataSet::setMaster(DataSet *master, const QString &masterFields, const QString &detailFields)
{
    clearMaster();
    m_link.follow(master, masterFields, detailFields);
    if (isActive()) {
        m_link.resolve();
        masterChanged(true);
    }
}

void DataSet::clearMaster()
{
    // Once unlinked, the view no longer filters by a master key, so an open dataset rebuilds it
    // around the current row.
    m_link.leave();
    if (isActive())
        reapplyView();
}

// ---------------------------------------------------------------- opening

void DataSet::checkActive() const
{
    if (!isActive())
        throw DataSetError(QStringLiteral("Opération impossible sur un ensemble de données fermé"));
}

void DataSet::checkCanModify() const
{
    if (m_readOnly)
        throw DataSetError(QStringLiteral("Impossible de modifier un ensemble de données en lecture seule"));
}

// Nothing is sent when the state does not change or while controls are disabled.
void DataSet::setState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (!controlsDisabled())
        emit stateChanged();
}

// Maps each source column to a field index in m_columnMap, -1 for a column no field takes. Fields
// are created from columns only while no Data field was declared; on a later open the fields
// created before are found by name and reused. Example: declared Id and Nom with columns Id, Nom,
// Prix give the map [0, 1, -1], and Prix is ignored.
void DataSet::createFieldsFromSource(const QList<ColumnInfo> &columns)
{
    m_columnMap.assign(size_t(columns.size()), -1);
    for (int c = 0; c < columns.size(); ++c) {
        const ColumnInfo &col = columns[c];
        Field *f = findField(col.name);
        if (!f && !m_persistentFields) {
            auto field = std::make_unique<Field>(this, col.name, col.type, col.size, FieldKind::Data);
            field->m_index = fieldCount();
            field->m_required = col.required;
            field->m_readOnly = col.readOnly;
            field->m_flags = col.flags;
            m_fieldIndex.insert(col.name.toLower(), field->m_index);
            m_exactFieldIndex.insert(col.name, field->m_index);
            m_fields.push_back(std::move(field));
            f = m_fields.back().get();
        }
        // A column named like a calculated or lookup field is not read into it: only Data fields
        // take source values.
        if (f && f->kind() == FieldKind::Data)
            m_columnMap[size_t(c)] = f->index();
    }
    // Every Data field must take a column: with Id and Nom declared and a source giving only Id,
    // open throws for Nom.
    for (const auto &f : m_fields)
        if (f->kind() == FieldKind::Data
            && std::find(m_columnMap.begin(), m_columnMap.end(), f->index()) == m_columnMap.end())
            throw DataSetError(QStringLiteral("Champ '%1' non trouvé").arg(f->fieldName()));
}

// Brings a row to the field layout: missing trailing values become null and extra ones are dropped
// by the resize, non-Data slots are emptied for computing, and a value of another type is coerced
// to its field's type. Null values stay null.
void DataSet::normalize(RowValues &values) const
{
    values.resize(m_fields.size());
    for (const auto &f : m_fields) {
        QVariant &v = values[size_t(f->index())];
        if (f->kind() != FieldKind::Data) {
            v = QVariant();
            continue;
        }
        if (v.isValid() && v.userType() != value::metaTypeId(f->dataType()))
            v = value::coerce(v, f->dataType());
    }
}

// Computed fields are filled before packing, so the stored row already holds them. Ids only grow
// from m_nextRowId and are what bookmarks hold. The row is stored but not placed in the view:
// callers do that.
DataSetRow *DataSet::addRow(RowValues &&values)
{
    auto row = std::make_unique<DataSetRow>();
    if (m_hasComputed)
        computeValues(values);
    row->values = pack(values);
    row->id = ++m_nextRowId;
    m_rows.push_back(std::move(row));
    return m_rows.back().get();
}

void DataSet::takeRow(RowValues &&in)
{
    const size_t n = m_fields.size();
    // The map is the identity when it has one entry per field and entry i is i; then the whole
    // vector is moved and nothing is scattered.
    bool identity = m_columnMap.size() == n;
    for (size_t i = 0; identity && i < n; ++i)
        identity = m_columnMap[i] == int(i);
    RowValues values;
    if (identity) {
        values = std::move(in);
    } else {
        // Otherwise each column goes to its field: with the map [1, -1, 0] and input [a, b, c], a
        // lands in field 1, c in field 0 and b is dropped; columns beyond the map are dropped too.
        values.resize(n);
        for (size_t c = 0; c < in.size() && c < m_columnMap.size(); ++c)
            if (m_columnMap[c] >= 0)
                values[size_t(m_columnMap[c])] = std::move(in[c]);
    }
    normalize(values);
    addRow(std::move(values));
}

void DataSet::readRows(const Parameters &params)
{
    const auto take = [this](RowValues &&in) { takeRow(std::move(in)); };
    // Everything is read at once when packets are off (zero or less) or a master is set, so a
    // detail always holds every row of its master row. Otherwise a cursor reads the first packet
    // and is kept only while fetch reports more rows.
    if (m_packetRecords <= 0 || m_link.master()) {
        m_source->read(params, take);
        return;
    }
    m_unread = m_source->openCursor(params);
    if (!m_unread->fetch(m_packetRecords, take))
        m_unread.reset();
}

bool DataSet::fetchPacket()
{
    // No cursor means every row is already read.
    if (!m_unread || !isActive())
        return false;
    const size_t before = m_rows.size();
    bool more = false;
    // If a fetch throws, the cursor goes, and the rows read before the failure are still placed in
    // the view before the error goes on.
    try {
        more = m_unread->fetch(m_packetRecords, [this](RowValues &&in) { takeRow(std::move(in)); });
    } catch (...) {
        m_unread.reset();
        placeReadRows(before);
        throw;
    }
    if (!more)
        m_unread.reset();
    placeReadRows(before);
    return more;
}

// Fetches packet after packet until the source reports none left.
void DataSet::fetchAll()
{
    while (fetchPacket()) {
    }
}

// Puts the rows stored from firstRow on into the view, at their index position or at the end, and
// keeps the cursor on the same row by shifting it for each row placed at or before it. Example: in
// a view of three rows with cursor 1, a row placed at 0 moves the cursor to 2 and, since it did
// not land at the end, brings a full dataReset instead of rowsAppended.
void DataSet::placeReadRows(size_t firstRow)
{
    if (firstRow >= m_rows.size())
        return;
    dropLocateIndexes();
    const int oldCount = int(m_view.size());
    const int oldCursor = m_cursor;
    const ClientIndex *index = currentIndex();
    bool atEnd = true; // every row went after the rows shown
    for (size_t r = firstRow; r < m_rows.size(); ++r) {
        DataSetRow *row = m_rows[r].get();
        if (!accepts(row))
            continue;
        const int pos = index ? insertionPoint(row) : int(m_view.size());
        atEnd = atEnd && pos == int(m_view.size());
        m_view.insert(m_view.begin() + pos, row);
        if (m_cursor >= 0 && pos <= m_cursor)
            ++m_cursor;
    }
    const int added = int(m_view.size()) - oldCount;
    if (added == 0)
        return;
    // A view that was empty gets its first row as current.
    if (m_cursor < 0) {
        m_cursor = 0;
        m_bof = true;
    }
    // Rows were added, so the view can no longer be at its end.
    m_eof = false;
    if (controlsDisabled())
        return;
    if (atEnd) {
        emit rowsAppended(oldCount, added);
        // In this branch every row landed after the cursor, so the cursor moved only if the view
        // was empty before.
        if (m_cursor != oldCursor)
            emit currentChanged(m_cursor);
    } else {
        emit dataReset();
        emit currentChanged(m_cursor);
    }
}

// An empty key, meaning no current master row, reads nothing; the parameters join the link's
// values for the master row with the dataset's own.
void DataSet::readMasterRows(const QString &key)
{
    // The rows of a master row are read once; a new master row has none stored.
    if (!key.isEmpty() && m_source && m_link.markLoaded(key) && !m_link.masterRowIsNew())
        readRows(m_link.parameters(m_params));
}

// Drops the unread cursor, the locate caches, the view and the rows, leaving the cursor at -1;
// flags and signals are left to the caller.
void DataSet::forgetRows()
{
    m_unread.reset();
    dropLocateIndexes();
    // The view goes first: nothing may point to a row once the rows are gone.
    m_view.clear();
    m_cursor = -1;
    m_rows.clear();
}

// Rereads from scratch: the loaded-key record is forgotten too, so the current master row's rows
// are read again. Without a master every row comes from the source, and nothing is read when there
// is no source.
void DataSet::readAllRows()
{
    forgetRows();
    m_link.forgetLoaded();
    m_link.setCurrentKey({});
    if (!m_link.master()) {
        if (m_source)
            readRows(m_params);
        return;
    }
    m_link.setCurrentKey(m_link.masterKey());
    readMasterRows(m_link.currentKey());
}

// Opening runs in a fixed order: fields from the source's columns or the declared fields, the type
// list, the indexes and the link, then the rows; the view is built only once every row is read. On
// failure the rows read so far are dropped and the state goes back to Inactive before the error
// goes on, while fields created from columns stay.
void DataSet::open()
{
    if (isActive())
        return;
    run(beforeOpen);
    try {
        if (m_source)
            createFieldsFromSource(m_source->columns(m_link.parameters(m_params)));
        else if (m_fields.empty())
            throw DataSetError(QStringLiteral("Fournisseur de données ou paquet de données manquant"));
        // m_types holds each field's type by index and is passed to index sorting and row
        // comparisons.
        m_types.clear();
        for (const auto &f : m_fields)
            m_types.push_back(f->dataType());
        m_indexes.resolveAll(*this);
        m_link.resolve();
        m_hasComputed = std::any_of(m_fields.begin(), m_fields.end(),
                                    [](const auto &f) { return f->kind() != FieldKind::Data; });
        // Set directly, without a signal: the one stateChanged is sent once the view and cursor
        // are set.
        m_state = DataSetState::Browse;
        readAllRows();
    } catch (...) {
        forgetRows();
        m_state = DataSetState::Inactive;
        throw;
    }
    rebuildView();
    // The cursor starts on the first row, or at -1 for an empty view, which is then at both ends.
    m_cursor = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    if (!controlsDisabled())
        emit stateChanged();
    emitReset();
    run(afterOpen);
    // Details learn of the first current row only after afterOpen.
    notifyDetails();
    run(afterScroll);
}

// Close clears with the Close kind, which also drops every detail's rows.
void DataSet::close()
{
    if (!isActive())
        return;
    run(beforeClose);
    clearRows(Clearing::Close);
    run(afterClose);
}

// Clears without hooks; a closed dataset is left as it is.
void DataSet::dropAllRows()
{
    if (isActive())
        clearRows(Clearing::DropAll);
}

// Unlike close, the loaded-key record is kept, so the current master row's rows are not read
// again, and details are notified through masterChanged instead of being emptied.
void DataSet::emptyDataSet()
{
    checkActive();
    clearRows(Clearing::Empty);
}

void DataSet::clearRows(Clearing clearing)
{
    // Any edit goes first, so no buffer or inserted row outlives the rows.
    discardEdit();
    forgetRows();
    // Empty keeps which master rows were read; Close and DropAll forget them and the current key.
    if (clearing != Clearing::Empty) {
        m_link.forgetLoaded();
        m_link.setCurrentKey({});
    }
    m_bof = m_eof = true;
    if (clearing == Clearing::Close)
        setState(DataSetState::Inactive);
    emitReset();
    if (clearing == Clearing::Empty) {
        notifyDetails();
        return;
    }
    for (DataSet *d : m_link.details())
        d->dropAllRows();
}

// In Insert the new row is taken out of the view and freed; it is not yet among the stored rows.
// The cursor keeps its position: a row inserted at 2 pushed the old row 2 to 3, and removing it
// brings that row back under cursor 2; a row appended at the end leaves the cursor clamped to the
// new last row.
void DataSet::discardEdit()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    dropLocateIndexes();
    int removed = -1;
    if (m_state == DataSetState::Insert) {
        removed = findInView(m_editRow);
        if (removed >= 0) {
            m_view.erase(m_view.begin() + removed);
            if (m_cursor >= int(m_view.size()))
                m_cursor = int(m_view.size()) - 1;
            if (m_view.empty())
                m_bof = m_eof = true;
        }
        m_newRow.reset();
    }
    m_buffer.clear();
    m_bufferStale = false;
    m_editRow = nullptr;
    m_insertBefore = nullptr;
    m_modified = false;
    // Settled before anyone hears of it: a listener reads the current row,
    // and a grid whose current row goes with the new one moves the dataset.
    m_state = DataSetState::Browse;
    if (controlsDisabled())
        return;
    if (removed >= 0)
        emit rowRemoved(removed);
    emit stateChanged();
}

// Key fields are the Data fields flagged InKey by the provider; without any, the first Data field
// alone serves, and without Data fields the list is empty.
QList<int> keyFieldIndexes(const DataSet &dataSet)
{
    QList<int> keys;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (dataSet.field(i).kind() == FieldKind::Data && (dataSet.field(i).providerFlags() & InKey))
            keys << i;
    if (keys.isEmpty())
        for (int i = 0; i < dataSet.fieldCount(); ++i)
            if (dataSet.field(i).kind() == FieldKind::Data) {
                keys << i;
                break;
            }
    return keys;
}

// Rereads every row, or only recomputes when there is no source, and tries to keep the same
// current row by its key values. Pending changes here or in any detail refuse the refresh, since a
// reread would lose them.
void DataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    if (hasPendingChanges())
        throw DataSetError(pendingMessage());
    run(beforeRefresh);
    const QList<int> keys = keyFieldIndexes(*this);
    RowValues keyValues;
    // The current row's key values, kept to find it again after the reread.
    if (m_cursor >= 0)
        for (int k : keys)
            keyValues.push_back(cell(m_view[size_t(m_cursor)]->values, k));
    const int oldPos = m_cursor;

    if (m_source) {
        readAllRows();
    } else if (m_hasComputed) {
        for (auto &row : m_rows)
            computeRow(row.get());
    }
    rebuildView();
    int pos = -1;
    // The first view row holding every key value becomes current. Example: cursor 5 on the row
    // with Id 42; if that row is now at 3 the cursor goes to 3, and if it is gone from a view of
    // four rows the old position clamps to 3.
    if (!keyValues.empty())
        for (size_t i = 0; i < m_view.size() && pos < 0; ++i) {
            bool all = true;
            for (int k = 0; k < keys.size() && all; ++k)
                all = m_view[i]->values.holds(keys[k], m_types[size_t(keys[k])], keyValues[size_t(k)]);
            if (all)
                pos = int(i);
        }
    if (pos < 0 && !m_view.empty())
        pos = std::clamp(oldPos, 0, int(m_view.size()) - 1);
    m_cursor = m_view.empty() ? -1 : pos;
    m_bof = m_eof = m_view.empty();
    emitReset();
    // Each detail drops its rows and loaded-key record and is forced to reread for the master's
    // current row, even when the key is unchanged.
    for (DataSet *d : m_link.details()) {
        d->forgetRows();
        d->m_link.forgetLoaded();
        d->masterChanged(true);
    }
    run(afterRefresh);
}

// Rereads the current row alone through its key columns and replaces its values in place; the row
// keeps its id, status and place in the view even if its new values would sort elsewhere. An
// inserted row, or a dataset without a source, is left alone; a row holding other changes throws.
void DataSet::refreshRecord()
{
    checkActive();
    checkBrowseMode();
    if (m_cursor < 0)
        return;
    DataSetRow *row = m_view[size_t(m_cursor)];
    if (row->status == UpdateStatus::Inserted || !m_source)
        return;
    if (row->status != UpdateStatus::Unmodified)
        throw DataSetError(pendingMessage());
    const QList<int> keys = keyFieldIndexes(*this);
    QStringList keyColumns;
    RowValues keyValues;
    for (int k : keys) {
        keyColumns << m_fields[size_t(k)]->fieldName();
        keyValues.push_back(cell(row->values, k));
    }
    std::optional<RowValues> read = m_source->readRow(m_link.parameters(m_params), keyColumns, keyValues);
    if (!read)
        throw DataSetError(recordNotFoundMessage(), DataSetError::RecordNotFound);
    // Columns map to fields as in takeRow's scattering path.
    RowValues values(m_fields.size());
    for (size_t c = 0; c < read->size() && c < m_columnMap.size(); ++c)
        if (m_columnMap[c] >= 0)
            values[size_t(m_columnMap[c])] = std::move((*read)[c]);
    normalize(values);
    if (m_hasComputed)
        computeValues(values);
    row->values = pack(values);
    dropLocateIndexes();
    if (!controlsDisabled())
        emit rowChanged(m_cursor);
}

// Recomputes every stored row, and the buffer when editing; the view is reset but not rebuilt, so
// filter and order are not applied again.
void DataSet::recalculateFields()
{
    if (!isActive() || !m_hasComputed)
        return;
    for (const auto &row : m_rows)
        computeRow(row.get());
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        computeBuffer();
    emitReset();
}

// Adds a row as if read from the source: it is stored and, when accepted, placed in the view, but
// it enters no change log. A row refused by the filter or link is stored without showing. The
// cursor follows its row when the new one lands at or before it; an empty view gets the new row as
// current.
void DataSet::appendLoadedRow(RowValues values)
{
    checkActive();
    checkBrowseMode();
    normalize(values);
    DataSetRow *row = addRow(std::move(values));
    if (!accepts(row))
        return;
    dropLocateIndexes();
    const int pos = currentIndex() ? insertionPoint(row) : int(m_view.size());
    m_view.insert(m_view.begin() + pos, row);
    if (m_cursor < 0) {
        m_cursor = 0;
        m_eof = false;
    } else if (pos <= m_cursor) {
        ++m_cursor;
    }
    if (!controlsDisabled())
        emit rowInserted(pos);
}

// ---------------------------------------------------------------- view

bool DataSet::accepts(DataSetRow *row)
{
    // Deleted rows and rows the link does not match never show, whatever the filter.
    if (row->status == UpdateStatus::Deleted || !m_link.matches(row->values))
        return false;
    if (!m_filtered || !m_filter)
        return true;
    // During the predicate the state is Filter and this row is the temporary current row, so field
    // values read in the predicate are this row's.
    const TemporaryRow::Scope filtering(m_temp, m_state, DataSetState::Filter, row->values);
    return m_filter(*this);
}

void DataSet::rebuildView()
{
    dropLocateIndexes();
    // The master's current row is captured before filtering, so every row is matched against the
    // same master values.
    m_link.captureMasterRow();
    m_view.clear();
    m_view.reserve(m_rows.size());
    // Rows keep their stored order until sorted by the current index.
    for (const auto &row : m_rows)
        if (accepts(row.get()))
            m_view.push_back(row.get());
    if (const ClientIndex *index = currentIndex())
        index->sort(m_view, m_types);
}

// Only called when a current index exists.
int DataSet::insertionPoint(const DataSetRow *row) const
{
    return currentIndex()->insertionPoint(m_view, *row, m_types);
}

int DataSet::findInView(const DataSetRow *row) const
{
    if (!row)
        return -1;
    // The current row is checked first, which spares a search in the usual case of looking for the
    // row shown or being edited.
    if (m_cursor >= 0 && m_cursor < int(m_view.size()) && m_view[size_t(m_cursor)] == row)
        return m_cursor;
    const auto it = std::find(m_view.begin(), m_view.end(), row);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

// Keeps the current row if it stays visible, else falls back to the first row.
void DataSet::reapplyView()
{
    reapplyView(m_cursor >= 0 ? m_view[size_t(m_cursor)] : nullptr, 0);
}

// After the rebuild the cursor follows the given row; a row gone from the view gives the fallback
// position clamped to the view, e.g. fallback 7 in a view of five rows gives 4, and an empty view
// gives -1. Details are notified since the current row may have changed.
void DataSet::reapplyView(const DataSetRow *current, int fallbackPos)
{
    rebuildView();
    int pos = findInView(current);
    if (pos < 0)
        pos = m_view.empty() ? -1 : std::clamp(fallbackPos, 0, int(m_view.size()) - 1);
    m_cursor = pos;
    m_bof = m_eof = m_view.empty();
    emitReset();
    notifyDetails();
}

void DataSet::emitReset()
{
    if (controlsDisabled())
        return; // enableControls sends one reset
    emit dataReset();
    emit currentChanged(m_cursor);
}

// ---------------------------------------------------------------- computed fields

void DataSet::computeLookups(RowValues &values)
{
    // Each lookup field takes the result of a search in its lookup dataset for this row's key
    // values; it stays null when that dataset is missing or closed or any key is null, and the
    // value found is coerced to the field's type through tryCoerce.
    for (const auto &f : m_fields) {
        if (f->kind() != FieldKind::Lookup)
            continue;
        QVariant result;
        DataSet *lookupSet = f->lookupDataSet();
        if (lookupSet && lookupSet->isActive()) {
            QVariantList keys;
            bool anyNull = false;
            for (const Field *k : fieldList(f->keyFields())) {
                keys << values[size_t(k->index())];
                anyNull = anyNull || !values[size_t(k->index())].isValid();
            }
            if (!anyNull) {
                QVariant found = lookupSet->lookup(f->lookupKeyFields(), keys, f->lookupResultField());
                value::tryCoerce(found, f->dataType(), result);
            }
        }
        values[size_t(f->index())] = result;
    }
}

// Values are unpacked, computed and packed again; locate caches go first since the stored values
// change.
void DataSet::computeRow(DataSetRow *row)
{
    if (!m_hasComputed)
        return;
    dropLocateIndexes();
    RowValues values = unpack(row->values);
    computeValues(values);
    row->values = pack(values);
}

void DataSet::computeBuffer()
{
    m_bufferStale = false;
    computeValues(m_buffer);
}

// Computing is deferred while controls are disabled: setFieldValue then only marks the buffer
// stale, and readers of computed values call this before reading.
void DataSet::settleBuffer() const
{
    // Computing is no change seen from outside: the values are those the
    // change would have given at once.
    if (m_bufferStale)
        const_cast<DataSet *>(this)->computeBuffer();
}

// Calculated fields start null each time, lookups are filled next so onCalcFields can read them,
// and the hook then runs with these values as the temporary current row in CalcFields state, where
// setFieldValue writes only computed fields.
void DataSet::computeValues(RowValues &values)
{
    for (const auto &f : m_fields)
        if (f->kind() == FieldKind::Calculated)
            values[size_t(f->index())] = QVariant();
    computeLookups(values);
    const TemporaryRow::Scope computing(m_temp, m_state, DataSetState::CalcFields, values);
    run(onCalcFields);
}

// ---------------------------------------------------------------- field access

QVariant DataSet::currentValue(int field) const
{
    // The state decides where values come from: Edit and Insert read the buffer, CalcFields and
    // Filter the temporary row, Browse the current view row; any other state, and an empty view,
    // gives null.
    switch (m_state) {
    case DataSetState::Edit:
    case DataSetState::Insert:
        // Only computed fields can be stale, so Data fields are read without computing.
        if (m_bufferStale && m_fields[size_t(field)]->kind() != FieldKind::Data)
            settleBuffer();
        return m_buffer[size_t(field)];
    case DataSetState::CalcFields:
    case DataSetState::Filter:
        return m_temp.value(field, m_types[size_t(field)]);
    case DataSetState::Browse:
        return m_cursor >= 0 ? cell(m_view[size_t(m_cursor)]->values, field) : QVariant();
    default:
        return {};
    }
}

// Gives the value as read from the source, as kept by the change log, for the row being edited or
// the current row; null when there is no such row or the log holds no read values for it.
QVariant DataSet::currentOldValue(int field) const
{
    DataSetRow *row = nullptr;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        row = m_editRow;
    else if (m_state == DataSetState::Browse && m_cursor >= 0)
        row = m_view[size_t(m_cursor)];
    const PackedRow *read = row ? ChangeLog::valuesAsRead(*row) : nullptr;
    return read ? cell(*read, field) : QVariant();
}

// In Insert every value counts as assigned. Otherwise a field is assigned when the row has no read
// values or its current value differs from the read one.
bool DataSet::currentNewValueAssigned(int field) const
{
    if (m_state == DataSetState::Insert)
        return true;
    DataSetRow *row = m_state == DataSetState::Edit ? m_editRow
                      : (m_state == DataSetState::Browse && m_cursor >= 0) ? m_view[size_t(m_cursor)]
                                                                            : nullptr;
    if (!row)
        return false;
    const PackedRow *read = ChangeLog::valuesAsRead(*row);
    return !read || !read->holds(field, m_types[size_t(field)], currentValue(field));
}

// Outside calculation, values go only to the edit buffer, coerced to the field's type; the stored
// row changes on post. Validation runs before the buffer changes, so a throwing onValidate leaves
// it as it was, and onChange runs after the signals.
void DataSet::setFieldValue(Field &field, const QVariant &v)
{
    const size_t i = size_t(field.index());
    // During onCalcFields only computed fields may be set, and they go to the temporary row.
    if (m_state == DataSetState::CalcFields) {
        if (field.kind() == FieldKind::Data)
            throw DataSetError(QStringLiteral("Le champ '%1' ne peut pas être modifié").arg(field.displayLabel()));
        m_temp.setValue(int(i), value::coerce(v, field.dataType()));
        return;
    }
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DataSetError(notEditingMessage());
    if (field.isReadOnly() || field.kind() != FieldKind::Data)
        throw DataSetError(QStringLiteral("Le champ '%1' ne peut pas être modifié").arg(field.displayLabel()));
    QVariant converted = value::coerce(v, field.dataType());
    // Texts longer than a positive size are refused: with size 10, an eleven-character string
    // throws.
    if (field.size() > 0 && (field.dataType() == FieldType::String) && converted.toString().size() > field.size())
        throw DataSetError(QStringLiteral("La valeur saisie est trop longue pour le champ '%1' (%2 caractères au plus)")
                               .arg(field.displayLabel())
                               .arg(field.size()));
    if (field.onValidate)
        field.onValidate(field, converted);
    m_buffer[i] = std::move(converted);
    m_modified = true;
    // With controls disabled, computing waits until a computed value is read.
    if (m_hasComputed && controlsDisabled())
        m_bufferStale = true;
    else if (m_hasComputed)
        computeBuffer();
    if (!controlsDisabled()) {
        emit fieldChanged(field.index());
        if (m_cursor >= 0)
            emit rowChanged(m_cursor);
    }
    if (field.onChange)
        field.onChange(field);
    // Details follow the buffer, so editing a link field can move them; masterChanged does nothing
    // while the key is unchanged.
    if (!m_link.details().isEmpty())
        notifyDetails();
}

// Writes straight into a stored row: no buffer, validation, log entry or recomputation, and the
// row keeps its place in the view whatever its new value.
void DataSet::setRowValue(DataSetRow &row, int field, const QVariant &v)
{
    dropLocateIndexes();
    RowValues values = unpack(row.values);
    values[size_t(field)] = value::coerce(v, m_fields[size_t(field)]->dataType());
    row.values = pack(values);
    const int pos = findInView(&row);
    if (pos >= 0 && !controlsDisabled())
        emit rowChanged(pos);
}

// ---------------------------------------------------------------- navigation

void DataSet::scrollTo(int pos, bool alwaysNotify, bool bof, bool eof, bool hitEnd)
{
    // The flags are settled before anyone hears of the move: listeners read them.
    const int old = m_cursor;
    const bool flagsChanged = m_bof != bof || m_eof != eof;
    // The target is clamped into the view, or -1 when it is empty.
    m_cursor = m_view.empty() ? -1 : std::clamp(pos, 0, int(m_view.size()) - 1);
    m_bof = bof;
    m_eof = eof;
    // Example: next on the last of five rows asks for 5, moveBy clamps it to 4 with eof and
    // hitEnd, so the cursor does not move, only stateChanged is sent, and details and afterScroll
    // are skipped.
    if (!controlsDisabled()) {
        if (m_cursor != old)
            emit currentChanged(m_cursor);
        else if (flagsChanged || hitEnd)
            emit stateChanged();
    }
    // Details and afterScroll follow only a real move, unless the caller asks for them anyway.
    if (m_cursor != old || alwaysNotify) {
        notifyDetails();
        run(afterScroll);
    }
}

// Does not fetch remaining packets, since the first row is already read; eof is set only for an
// empty view.
void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    run(beforeScroll);
    scrollTo(0, true, true, m_view.empty(), false);
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    // Every packet is read first so the cursor lands on the true last row.
    fetchAll();
    run(beforeScroll);
    scrollTo(int(m_view.size()) - 1, true, m_view.empty(), true, false);
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

// Returns the distance actually moved. Example: cursor 8 in ten rows with no packets left,
// moveBy(5) lands on 9 with eof set and returns 1. An empty view returns 0 with both flags set; a
// distance of 0 keeps the flags.
int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    // Packets are fetched while the target lies past the rows read, so a move does not stop at the
    // end of a packet.
    while (distance > 0 && m_cursor + distance >= int(m_view.size()) && fetchPacket()) {
    }
    run(beforeScroll);
    const int n = int(m_view.size());
    if (n == 0) {
        scrollTo(-1, false, true, true, true);
        return 0;
    }
    const int old = m_cursor;
    int target = old + distance;
    bool bof = m_bof, eof = m_eof, hitEnd = false;
    if (distance > 0) {
        bof = false;
        if (target >= n) {
            target = n - 1;
            eof = hitEnd = true;
        }
    } else if (distance < 0) {
        eof = false;
        if (target < 0) {
            target = 0;
            bof = hitEnd = true;
        }
    }
    scrollTo(target, false, bof, eof, hitEnd);
    return target - old;
}

// Asking for the current row returns before settling an edit, so it neither posts nor cancels.
// Other positions are clamped by scrollTo; bof and eof are set only for an empty view.
void DataSet::moveTo(int row)
{
    checkActive();
    if (row == m_cursor)
        return;
    checkBrowseMode();
    run(beforeScroll);
    scrollTo(row, false, m_view.empty(), m_view.empty(), false);
}

void DataSet::setRecNo(int recNo)
{
    // Record numbers count from 1.
    moveTo(recNo - 1);
}

// A bookmark is the row's id, which survives sorting and filtering; with no current row it is
// invalid.
Bookmark DataSet::bookmark() const
{
    return m_cursor >= 0 ? Bookmark{m_view[size_t(m_cursor)]->id} : Bookmark{};
}

bool DataSet::bookmarkValid(Bookmark b) const
{
    // Only rows in the view count: a row hidden by the filter or the link is not valid here.
    return b.isValid()
           && std::any_of(m_view.begin(), m_view.end(), [&](const DataSetRow *r) { return r->id == b.id; });
}

void DataSet::gotoBookmark(Bookmark b)
{
    checkActive();
    checkBrowseMode();
    const auto it = std::find_if(m_view.begin(), m_view.end(), [&](const DataSetRow *r) { return r->id == b.id; });
    // Throws for an invalid bookmark or one whose row is not shown.
    if (!b.isValid() || it == m_view.end())
        throw DataSetError(QStringLiteral("Enregistrement non trouvé"));
    run(beforeScroll);
    scrollTo(int(it - m_view.begin()), true, false, false, false);
}

// Finds the first view row matching the values, without moving the cursor. Each value is coerced
// to its field's type first; one that cannot be gives -1 at once. The search uses binary search on
// the current index when it can, then a cached lookup, then a scan of every row.
int DataSet::findRow(const QList<Field *> &fields, const QVariantList &values, LocateOptions options) const
{
    if (fields.size() != values.size())
        throw DataSetError(QStringLiteral("Nombre de valeurs incorrect pour la recherche"));
    RowValues wanted;
    bool anyText = false;
    for (int i = 0; i < fields.size(); ++i) {
        QVariant v;
        const bool text = fields[i]->dataType() == FieldType::String || fields[i]->dataType() == FieldType::Memo;
        anyText = anyText || text;
        if (!value::tryCoerce(values[i], fields[i]->dataType(), v))
            return -1; // a value the field cannot hold matches no row
        // A null text value stays null, so it looks for null fields and not for whatever coercion
        // made of it.
        if (text && !values[i].isValid())
            v = QVariant();
        wanted.push_back(v);
    }
    if (!anyText)
        options = 0; // case and prefixes concern texts only
    const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & PartialKey;

    // Exact search on the leading fields of the current index: binary search.
    const ClientIndex *idx = currentIndex();
    // Binary search needs an exact search with no options, a view in index order and fields
    // leading the index; in Insert the new row sits at the cursor out of order, so that state is
    // excluded.
    if (idx && !options && m_state != DataSetState::Insert && idx->leadsWith(fields)) {
        auto cmp = [&](const DataSetRow *row) {
            for (int i = 0; i < fields.size(); ++i) {
                const int c = row->values.compareTo(fields[i]->index(), fields[i]->dataType(), wanted[size_t(i)]);
                if (c != 0)
                    return c;
            }
            return 0;
        };
        // partition_point finds the first row not below the wanted values; it matches only if
        // every field compares equal.
        const auto it = std::partition_point(m_view.begin(), m_view.end(),
                                             [&](const DataSetRow *row) { return cmp(row) < 0; });
        return (it != m_view.end() && cmp(*it) == 0) ? int(it - m_view.begin()) : -1;
    }

    if (const LocateIndex *lookupIndex = locateIndexFor(fields, options)) {
        const int pos = lookupIndex->find(wanted, m_types,
                                          [&](int r) { return rowMatches(size_t(r), fields, wanted, cs, partial); });
        // Unanswered means the lookup could not decide, and the scan below follows.
        if (pos != LocateIndex::Unanswered)
            return pos;
    }

    for (size_t r = 0; r < m_view.size(); ++r)
        if (rowMatches(r, fields, wanted, cs, partial))
            return int(r);
    return -1;
}

// The row being edited is compared through its buffer, computed first. A null matches only a null.
// Texts compare under the chosen case rule, and with partial set as prefixes: "Ab" matches "Abc",
// and "aBc" only when case is ignored.
bool DataSet::rowMatches(size_t r, const QList<Field *> &fields, const RowValues &wanted, Qt::CaseSensitivity cs,
                         bool partial) const
{
    const bool buffered = m_view[r] == m_editRow && !m_buffer.empty();
    if (buffered)
        settleBuffer();
    const PackedRow &stored = m_view[r]->values;
    for (int i = 0; i < fields.size(); ++i) {
        const int f = fields[i]->index();
        const QVariant &want = wanted[size_t(i)];
        const FieldType type = fields[i]->dataType();
        const bool text = type == FieldType::String || type == FieldType::Memo;
        bool same;
        if (buffered) {
            const QVariant &have = m_buffer[size_t(f)];
            if (!want.isValid() || !have.isValid())
                same = !want.isValid() && !have.isValid();
            else if (text)
                same = partial ? have.toString().startsWith(want.toString(), cs)
                               : have.toString().compare(want.toString(), cs) == 0;
            else
                same = value::same(have, want, type);
        } else if (!want.isValid() || stored.isNull(f)) {
            same = !want.isValid() && stored.isNull(f);
        } else if (text) {
            same = stored.textMatches(f, value::textOf(want), cs, partial);
        } else {
            same = stored.holds(f, type, want);
        }
        if (!same)
            return false;
    }
    return true;
}

namespace {
// Below this many rows, reading every row costs less than building a lookup.
constexpr size_t LocateIndexMinRows = 64;
// At most four lookups are kept at a time.
constexpr size_t LocateIndexMaxKept = 4;
} // namespace

// Returns a cached lookup for these field positions and options, or null when rows should be read
// one by one.
const LocateIndex *DataSet::locateIndexFor(const QList<Field *> &fields, LocateOptions options) const
{
    // Only the stored rows of a dataset at rest: an edit buffer or a row
    // being inserted is read row by row.
    if (m_state != DataSetState::Browse || m_view.size() < LocateIndexMinRows || fields.isEmpty())
        return nullptr;
    std::vector<int> positions;
    for (const Field *f : fields)
        positions.push_back(f->index());
    for (auto it = m_locateIndexes.begin(); it != m_locateIndexes.end(); ++it)
        if ((*it)->fields() == positions && (*it)->options() == options) {
            // Most recently used last: the first one goes when the list is full.
            std::rotate(it, it + 1, m_locateIndexes.end());
            return m_locateIndexes.back().get();
        }
    // The first locate of a kind reads the rows (once is cheaper than a
    // build); a second one before the rows change builds the lookup.
    const auto request = std::make_pair(positions, options);
    if (std::find(m_locateRequests.begin(), m_locateRequests.end(), request) == m_locateRequests.end()) {
        m_locateRequests.push_back(request);
        return nullptr;
    }
    auto built = std::make_unique<LocateIndex>(std::move(positions), options);
    built->build(m_view, m_types); // one that cannot serve is kept too: it answers "read every row"
    // A full cache loses its least recently used lookup, which is the first one.
    if (m_locateIndexes.size() >= LocateIndexMaxKept)
        m_locateIndexes.erase(m_locateIndexes.begin());
    m_locateIndexes.push_back(std::move(built));
    return m_locateIndexes.back().get();
}

// Called whenever stored values or the view change; the request record goes too, so after a change
// two locates are again needed before a lookup is built.
void DataSet::dropLocateIndexes() const
{
    m_locateIndexes.clear();
    m_locateRequests.clear();
}

bool DataSet::locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    // Every packet is read so the search sees all rows. An unknown field name throws from
    // fieldList; a miss leaves the cursor where it was.
    fetchAll();
    const int pos = findRow(fieldList(fields), values, options);
    if (pos < 0)
        return false;
    run(beforeScroll);
    scrollTo(pos, true, false, false, false);
    return true;
}

// Searches exactly and with case, without fetching unread packets, settling edits or moving the
// cursor; a closed dataset or a miss gives null. Lookup fields get their results through this.
QVariant DataSet::lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultField) const
{
    if (!isActive())
        return {};
    const int pos = findRow(fieldList(keyFields), keyValues, 0);
    if (pos < 0)
        return {};
    return cell(m_view[size_t(pos)]->values, fieldByName(resultField).index());
}

// ---------------------------------------------------------------- master/detail

void DataSet::notifyDetails()
{
    // Each detail compares its master's key with the last one it followed and acts only on a
    // change.
    for (DataSet *d : m_link.details())
        d->masterChanged(false);
}

// force rereads and rebuilds even when the key is the same, as after setMaster or a refresh. The
// link is resolved on first use if it was not yet. After the rebuild the first row is current and
// this dataset's own details follow.
void DataSet::masterChanged(bool force)
{
    if (!isActive())
        return;
    if (!m_link.isResolved())
        m_link.resolve();
    const QString key = m_link.masterKey();
    if (!force && key == m_link.currentKey())
        return;
    checkBrowseMode(); // normally done already: the master settles its details before it moves
    m_link.setCurrentKey(key);
    readMasterRows(key);
    rebuildView();
    m_cursor = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    emitReset();
    notifyDetails();
}

// Deletes every stored row under the master row, including rows hidden by this dataset's filter,
// and the rows' own details before each row.
void DataSet::cascadeDelete(const DataSetRow *masterRow)
{
    // The details of a row never written go with it, whatever the setting.
    if (!isActive() || (!m_cascadeDeletes && masterRow->status != UpdateStatus::Inserted))
        return;
    // The master row's link values select the rows.
    const RowValues keys = m_link.linkValuesOf(masterRow->values);
    discardEdit();
    std::vector<DataSetRow *> gone;
    for (const auto &row : m_rows)
        if (row->status != UpdateStatus::Deleted && m_link.holds(row->values, keys))
            gone.push_back(row.get());
    const int pos = m_cursor;
    const DataSetRow *current = m_cursor >= 0 ? m_view[size_t(m_cursor)] : nullptr;
    // The current row is kept when it survives; otherwise its old position is the fallback.
    if (std::find(gone.begin(), gone.end(), current) != gone.end())
        current = nullptr;
    if (!gone.empty())
        m_view.clear(); // rows may go: nothing may point to them until the view is rebuilt
    for (DataSetRow *row : gone) {
        for (DataSet *d : m_link.details())
            d->cascadeDelete(row);
        removeRow(row);
    }
    if (!gone.empty())
        reapplyView(current, pos);
}

void DataSet::removeRow(DataSetRow *row)
{
    // A row never written leaves no trace; a written one waits in the log.
    if (row->status == UpdateStatus::Inserted)
        removeRowObject(row);
    else
        m_log.logDelete(*row);
}

// Frees the row; callers take it out of the view first.
void DataSet::removeRowObject(DataSetRow *row)
{
    dropLocateIndexes();
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const auto &r) { return r.get() == row; });
    if (it != m_rows.end())
        m_rows.erase(it);
}

// ---------------------------------------------------------------- editing

void DataSet::setReadOnly(bool on)
{
    // stateChanged lets controls show whether editing is allowed; an edit under way is not
    // stopped.
    m_readOnly = on;
    if (!controlsDisabled())
        emit stateChanged();
}

void DataSet::insert()
{
    insertRecord(false);
}

void DataSet::append()
{
    insertRecord(true);
}

// The new row is owned by m_newRow until post moves it among the stored rows; until then it exists
// only in the view. Insert places it before the current row, and append, or an empty view, at the
// end.
void DataSet::insertRecord(bool append)
{
    checkActive();
    checkBrowseMode();
    checkCanModify();
    run(beforeInsert);
    run(beforeScroll);
    dropLocateIndexes();
    auto row = std::make_unique<DataSetRow>();
    row->id = ++m_nextRowId;
    row->status = UpdateStatus::Inserted;
    m_buffer.assign(m_fields.size(), QVariant());
    m_bufferStale = false;
    // The link writes the master's link values into the buffer, so the new row belongs to the
    // master's current row.
    m_link.fillNewRow(m_buffer);
    const int pos = (append || m_cursor < 0) ? int(m_view.size()) : m_cursor;
    // The row it precedes is kept so post stores the new one at the same place among the stored
    // rows.
    m_insertBefore = (append || m_cursor < 0) ? nullptr : m_view[size_t(m_cursor)];
    m_newRow = std::move(row);
    m_editRow = m_newRow.get();
    m_view.insert(m_view.begin() + pos, m_editRow);
    m_cursor = pos;
    m_bof = m_eof = false;
    setState(DataSetState::Insert);
    if (!controlsDisabled()) {
        emit rowInserted(pos);
        emit currentChanged(pos);
    }
    try {
        if (m_hasComputed)
            computeBuffer();
        run(onNewRecord);
    } catch (...) {
        discardEdit();
        throw;
    }
    // Values set by onNewRecord count as defaults: a row left untouched after them is cancelled,
    // not posted, by checkBrowseMode.
    m_modified = false;
    run(afterInsert);
    notifyDetails();
    run(afterScroll);
}

// An empty view turns edit into insert. The buffer is an unpacked copy of the current row; the
// stored row changes only on post.
void DataSet::edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (m_view.empty()) {
        insert();
        return;
    }
    checkCanModify();
    run(beforeEdit);
    m_editRow = m_view[size_t(m_cursor)];
    m_buffer = unpack(m_editRow->values);
    m_bufferStale = false;
    m_modified = false;
    setState(DataSetState::Edit);
    run(afterEdit);
}

void DataSet::checkBrowseMode()
{
    // A detail's edit settles before its master moves: its failure stops the move.
    for (DataSet *d : m_link.details())
        d->checkBrowseMode();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // A changed buffer is posted, which may throw and stop the caller; an untouched one is
    // cancelled.
    if (m_modified)
        post();
    else
        cancel();
}

// Post checks run first, then details settle, then beforePost, then the required-field test, then
// the write.
void DataSet::post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    if (!m_postChecks.empty()) {
        const auto checks = m_postChecks; // a check may remove itself
        for (const auto &check : checks)
            check.second(*this);
    }
    for (DataSet *d : m_link.details())
        d->checkBrowseMode();
    run(beforePost);
    // Only Data fields are checked for a required value, on the buffer as edited.
    for (const auto &f : m_fields)
        if (f->kind() == FieldKind::Data && f->isRequired() && !m_buffer[size_t(f->index())].isValid())
            throw DataSetError(QStringLiteral("Le champ '%1' doit avoir une valeur").arg(f->displayLabel()));
    for (;;) {
        try {
            doPost();
            break;
        } catch (DataSetError &error) {
            // onPostError chooses: Retry runs doPost again, Abort throws Abort, and Fail, the
            // default, lets the error go on. Only DataSetError reaches the handler.
            DataAction action = DataAction::Fail;
            if (onPostError)
                onPostError(*this, error, action);
            if (action == DataAction::Retry)
                continue;
            if (action == DataAction::Abort)
                throw Abort();
            throw;
        }
    }
    run(afterPost);
}

// Ids start at 1 and only grow, so an id is never reused while the dataset lives.
int DataSet::addPostCheck(Hook check)
{
    m_postChecks.emplace_back(++m_lastPostCheckId, std::move(check));
    return m_lastPostCheckId;
}

// An unknown id removes nothing.
void DataSet::removePostCheck(int id)
{
    std::erase_if(m_postChecks, [id](const auto &check) { return check.first == id; });
}

// Throws a key violation when another row holds the same values in a unique index; the row being
// posted is left out. The binary search needs the view to hold every live row in this index's
// order, true only without a master and without an active filter; otherwise every stored row other
// than self and deleted rows is compared.
void DataSet::checkUnique(const RowValues &values, const DataSetRow *self) const
{
    for (const ClientIndex &idx : m_indexes.all()) {
        if (!idx.def().unique || idx.isEmpty())
            continue;
        bool duplicate = false;
        if (&idx == currentIndex() && !m_link.master() && !(m_filtered && m_filter)) {
            // The view holds every row in this index's order: binary search,
            // the row being posted (maybe out of place) left aside.
            const int skip = findInView(self ? self : m_editRow);
            const int n = int(m_view.size()) - (skip >= 0 ? 1 : 0);
            // at skips the posted row: with view [A, B, X, C] and X at 2, n is 3 and at(2) is C.
            auto at = [&](int i) { return m_view[size_t(skip >= 0 && i >= skip ? i + 1 : i)]; };
            int lo = 0, hi = n;
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (idx.compare(at(mid)->values, values, m_types) < 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            duplicate = lo < n && idx.compare(at(lo)->values, values, m_types) == 0;
        } else {
            for (const auto &row : m_rows)
                if (row.get() != self && row->status != UpdateStatus::Deleted
                    && idx.compare(row->values, values, m_types) == 0) {
                    duplicate = true;
                    break;
                }
        }
        if (duplicate)
            throw DataSetError(QStringLiteral("Violation de clé"), DataSetError::KeyViolation);
    }
}

// Settles computed values first so they enter both the uniqueness check and the stored row.
void DataSet::doPost()
{
    dropLocateIndexes();
    settleBuffer();
    checkUnique(m_buffer, m_editRow);
    const int oldPos = findInView(m_editRow);
    DataSetRow *row = m_editRow;
    if (m_state == DataSetState::Insert) {
        row->values = pack(m_buffer);
        m_log.logInsert(*row);
        // The inserted row moves from m_newRow into the stored rows, before the row it was
        // inserted in front of, or at the end.
        auto it = m_insertBefore ? std::find_if(m_rows.begin(), m_rows.end(),
                                                [&](const auto &r) { return r.get() == m_insertBefore; })
                                 : m_rows.end();
        m_rows.insert(it, std::move(m_newRow));
    } else {
        // The modification is logged before the values are replaced, so the log sees the row as it
        // was.
        m_log.logModify(*row);
        row->values = pack(m_buffer);
    }
    m_buffer.clear();
    m_bufferStale = false;
    m_editRow = nullptr;
    m_insertBefore = nullptr;
    m_modified = false;
    // Set without a signal: stateChanged goes out below with the row moves.
    m_state = DataSetState::Browse;
    if (m_hasComputed)
        computeRow(row);

    // The row takes its place in the order and the filter.
    int newPos = oldPos;
    if (oldPos >= 0) {
        m_view.erase(m_view.begin() + oldPos);
        // The row is taken out and placed again, at its index position or where it was; a row the
        // filter or link now refuses leaves the view.
        if (accepts(row)) {
            newPos = currentIndex() ? insertionPoint(row) : oldPos;
            m_view.insert(m_view.begin() + newPos, row);
        } else {
            newPos = -1;
        }
    }
    // A row gone from the view leaves the cursor on its follower, or the last row: posted at 3,
    // refused, with three rows left gives cursor 2.
    const int cursor = newPos >= 0 ? newPos : std::min(oldPos, int(m_view.size()) - 1);
    m_cursor = m_view.empty() ? -1 : cursor;
    if (!controlsDisabled()) {
        emit stateChanged();
        if (newPos == oldPos) {
            emit rowChanged(oldPos);
        } else {
            emit rowRemoved(oldPos);
            if (newPos >= 0)
                emit rowInserted(newPos);
            emit currentChanged(m_cursor);
        }
    }
    notifyDetails();
}

void DataSet::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    run(beforeCancel);
    const bool wasEdit = m_state == DataSetState::Edit;
    discardEdit();
    // After an edit the row shows its stored values again; a cancelled insert was already reported
    // as removed by discardEdit.
    if (wasEdit && m_cursor >= 0 && !controlsDisabled())
        emit rowChanged(m_cursor);
    run(afterCancel);
    notifyDetails();
}

// In Insert, deleting only cancels the new row.
void DataSet::deleteRecord()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw DataSetError(QStringLiteral("Impossible d'effectuer cette opération sur un ensemble de données vide"));
    checkCanModify();
    run(beforeDelete);
    run(beforeScroll);
    dropLocateIndexes();
    discardEdit();
    const int pos = m_cursor;
    DataSetRow *row = m_view[size_t(pos)];
    // Details delete first, while the row and its link values still exist.
    for (DataSet *d : m_link.details())
        d->cascadeDelete(row);
    // The row leaves the view before removeRow can free it.
    m_view.erase(m_view.begin() + pos);
    removeRow(row);
    // The cursor stays at the same position, now the following row, or moves to the new last row.
    m_cursor = m_view.empty() ? -1 : std::min(pos, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.empty();
    if (!controlsDisabled()) {
        emit rowRemoved(pos);
        emit currentChanged(m_cursor);
    }
    run(afterDelete);
    notifyDetails();
    run(afterScroll);
}

// ---------------------------------------------------------------- filter, indexes

void DataSet::setFilter(std::function<bool(DataSet &)> predicate)
{
    // An edit is settled before the predicate changes; the view is rebuilt only while filtering is
    // on.
    checkBrowseMode();
    m_filter = std::move(predicate);
    if (isActive() && m_filtered)
        reapplyView();
}

void DataSet::setFiltered(bool on)
{
    // Setting the same value does nothing, not even settling an edit.
    if (on == m_filtered)
        return;
    checkBrowseMode();
    m_filtered = on;
    if (isActive())
        reapplyView();
}

void DataSet::addIndex(const IndexDef &def)
{
    // Replacing the index that orders the rows re-sorts them: the view and
    // the binary searches must follow the new definition.
    const bool current = !def.name.isEmpty() && m_indexes.name().compare(def.name, Qt::CaseInsensitive) == 0;
    if (current && isActive())
        checkBrowseMode();
    // Fields are resolved now when the dataset is open; otherwise open resolves every index.
    m_indexes.add(def, isActive() ? this : nullptr);
    if (current && isActive())
        reapplyView();
}

// checkName runs first; an empty name then deletes nothing. Only removing the index in use settles
// edits and rebuilds the view.
void DataSet::deleteIndex(const QString &name)
{
    m_indexes.checkName(name);
    if (name.isEmpty())
        return;
    const bool current = m_indexes.name().compare(name, Qt::CaseInsensitive) == 0;
    if (current)
        checkBrowseMode();
    m_indexes.remove(name);
    if (current && isActive())
        reapplyView();
}

QStringList DataSet::indexNames() const
{
    QStringList names;
    for (const ClientIndex &index : m_indexes.all())
        names << index.def().name;
    return names;
}

// Changing the order settles edits, then re-sorts the view keeping the current row.
void DataSet::setIndexName(const QString &name)
{
    m_indexes.checkName(name);
    checkBrowseMode();
    m_indexes.selectName(name);
    if (isActive())
        reapplyView();
}

void DataSet::setIndexFieldNames(const QString &fields)
{
    checkBrowseMode();
    // Field names are resolved now only when the dataset is open.
    m_indexes.selectFields(fields, isActive() ? this : nullptr);
    if (isActive())
        reapplyView();
}

QString DataSet::indexFieldNames() const
{
    const ClientIndex *idx = currentIndex();
    // Empty when no index orders the rows.
    return idx ? idx->def().fields : QString();
}

// ---------------------------------------------------------------- aggregates

QVariant DataSet::aggregate(AggregateKind kind, const QString &fieldName, int groupingLevel) const
{
    // Aggregates over visible rows only, reading the edited row through its buffer and skipping
    // null values. With a grouping level only rows sharing that many leading index fields with the
    // current row count, and with no current row none does. Example: Sum on an Integer field over
    // 3, null and 4 counts two values and gives 7.
    const Field &f = fieldByName(fieldName);
    const size_t fi = size_t(f.index());
    const ClientIndex *idx = currentIndex();
    const DataSetRow *current = m_cursor >= 0 ? m_view[size_t(m_cursor)] : nullptr;
    if (kind == AggregateKind::Sum && !f.isNumeric())
        throw DataSetError(QStringLiteral("Somme impossible sur le champ '%1'").arg(f.displayLabel()));
    if (groupingLevel > 0 && (!idx || size_t(groupingLevel) > idx->size()))
        throw DataSetError(QStringLiteral("Niveau de regroupement incorrect"));
    auto inGroup = [&](const DataSetRow *row) {
        if (groupingLevel <= 0)
            return true;
        return current && idx->sameGroup(row->values, current->values, groupingLevel, m_types);
    };

    qint64 count = 0;
    qint64 intSum = 0;
    Currency moneySum;
    long double floatSum = 0;
    QVariant best;
    // Computed buffer values are settled before any row is read.
    settleBuffer();
    for (const DataSetRow *row : m_view) {
        const QVariant v = row == m_editRow && !m_buffer.empty() ? m_buffer[fi] : cell(row->values, int(fi));
        if (!v.isValid() || !inGroup(row))
            continue;
        ++count;
        switch (kind) {
        case AggregateKind::Sum:
            switch (f.dataType()) {
            case FieldType::Integer:
                intSum += v.toLongLong();
                break;
            case FieldType::Currency:
                moneySum += v.value<Currency>();
                break;
            case FieldType::Float:
                floatSum += v.toDouble();
                break;
            default:
                break;
            }
            break;
        case AggregateKind::Min:
            if (!best.isValid() || value::compare(v, best, f.dataType()) < 0)
                best = v;
            break;
        case AggregateKind::Max:
            if (!best.isValid() || value::compare(v, best, f.dataType()) > 0)
                best = v;
            break;
        case AggregateKind::Count:
            break;
        }
    }
    // Count gives 0 over no values; every other kind gives null.
    if (kind == AggregateKind::Count)
        return QVariant(count);
    if (count == 0)
        return {};
    if (kind != AggregateKind::Sum)
        return best;
    switch (f.dataType()) {
    case FieldType::Integer:
        return QVariant(intSum);
    case FieldType::Currency:
        return QVariant::fromValue(moneySum);
    default:
        return QVariant(double(floatSum));
    }
}

// ---------------------------------------------------------------- controls

void DataSet::disableControls()
{
    // Calls nest; each needs its own enableControls.
    ++m_disableCount;
}

void DataSet::enableControls()
{
    // Extra calls are ignored. Signals withheld while disabled are replaced by one reset, the
    // current row and the state.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        emit dataReset();
        emit currentChanged(m_cursor);
        emit stateChanged();
    }
}

// ---------------------------------------------------------------- cached updates

int DataSet::changeCount() const
{
    return ChangeLog::count(m_rows);
}

// Counts logged changes, a changed buffer not yet posted, and any detail's pending changes, down
// the whole chain of details.
bool DataSet::hasPendingChanges() const
{
    if (changeCount() > 0)
        return true;
    if ((m_state == DataSetState::Edit || m_state == DataSetState::Insert) && m_modified)
        return true;
    const QList<DataSet *> &details = m_link.details();
    return std::any_of(details.begin(), details.end(), [](const DataSet *d) { return d->hasPendingChanges(); });
}

UpdateStatus DataSet::updateStatus() const
{
    // A row being inserted counts as Inserted before post.
    if (m_state == DataSetState::Insert)
        return UpdateStatus::Inserted;
    return m_cursor >= 0 ? m_view[size_t(m_cursor)]->status : UpdateStatus::Unmodified;
}

UpdateStatus DataSet::updateStatusAt(int row) const
{
    // row is a view position.
    return m_view[size_t(row)]->status;
}

QVariant DataSet::valueAt(int row, int field) const
{
    const DataSetRow *r = m_view[size_t(row)];
    // The row being edited shows its buffer, computed first.
    if (r == m_editRow && !m_buffer.empty()) {
        settleBuffer();
        return m_buffer[size_t(field)];
    }
    return cell(r->values, field);
}

// Details go first, then every logged change here is undone, and the rows whose values were
// changed back are recomputed. A current row that was inserted is gone afterwards, so its old
// position is the fallback.
void DataSet::cancelUpdates()
{
    if (!isActive())
        return;
    dropLocateIndexes();
    discardEdit();
    for (DataSet *d : m_link.details())
        d->cancelUpdates();
    const int pos = m_cursor;
    const DataSetRow *current = m_cursor >= 0 ? m_view[size_t(m_cursor)] : nullptr;
    if (current && current->status == UpdateStatus::Inserted)
        current = nullptr;
    m_view.clear(); // rows may go: nothing may point to them until the view is rebuilt
    for (DataSetRow *row : ChangeLog::cancelAll(m_rows))
        computeRow(row);
    reapplyView(current, pos);
}

// Cancels an edit first. An inserted current row is removed with its detail rows; a modified one
// gets its read values back through the log, is recomputed, and the view is reapplied since its
// order or filter result may change. Other statuses are left alone.
void DataSet::revertRecord()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        cancel();
    if (m_cursor < 0)
        return;
    const int pos = m_cursor;
    DataSetRow *row = m_view[size_t(pos)];
    if (row->status == UpdateStatus::Inserted) {
        for (DataSet *d : m_link.details())
            d->cascadeDelete(row);
        m_view.erase(m_view.begin() + pos);
        dropLocateIndexes();
        removeRowObject(row);
        m_cursor = m_view.empty() ? -1 : std::min(pos, int(m_view.size()) - 1);
        if (m_view.empty())
            m_bof = m_eof = true;
        if (!controlsDisabled()) {
            emit rowRemoved(pos);
            emit currentChanged(m_cursor);
        }
        notifyDetails();
        return;
    }
    if (row->status != UpdateStatus::Modified)
        return;
    ChangeLog::revert(*row);
    computeRow(row);
    reapplyView();
}

std::vector<ChangeRecord> DataSet::changes()
{
    std::vector<ChangeRecord> out;
    // Rows come in change-log order.
    for (DataSetRow *r : ChangeLog::inOrder(m_rows))
        out.emplace_back(this, r);
    return out;
}

// Locate caches are dropped before the log is merged into the rows.
void DataSet::mergeChangeLog()
{
    dropLocateIndexes();
    ChangeLog::merge(m_rows);
}

void DataSet::mergeAppliedChanges()
{
    dropLocateIndexes();
    ChangeLog::mergeApplied(m_rows);
}

void DataSet::clearAppliedMarks()
{
    ChangeLog::clearApplied(m_rows);
}

// ---------------------------------------------------------------- checkpoints

DataSetCheckpoint::DataSetCheckpoint() = default;
DataSetCheckpoint::DataSetCheckpoint(DataSetCheckpoint &&) noexcept = default;
DataSetCheckpoint &DataSetCheckpoint::operator=(DataSetCheckpoint &&) noexcept = default;
DataSetCheckpoint::~DataSetCheckpoint() = default;

// Copies a row value by value through unpack and pack, with its id, change data and status;
// keeping the id lets restore find the current row again.
std::unique_ptr<DataSetRow> DataSet::copyRow(const DataSetRow &row) const
{
    auto copy = std::make_unique<DataSetRow>();
    copy->values = pack(unpack(row.values));
    if (!row.original.isEmpty())
        copy->original = pack(unpack(row.original));
    copy->id = row.id;
    copy->changeSeq = row.changeSeq;
    copy->status = row.status;
    copy->applied = row.applied;
    return copy;
}

// A closed dataset records only that it was closed; an open one with unread packets refuses, since
// the copy would lack rows. Details are checkpointed recursively.
DataSetCheckpoint DataSet::checkpoint() const
{
    DataSetCheckpoint checkpoint;
    checkpoint.m_dataSet = this;
    checkpoint.m_active = isActive();
    if (checkpoint.m_active) {
        if (m_unread)
            throw DataSetError(QStringLiteral("Un point de retour demande toutes les lignes du jeu de données"));
        checkpoint.m_rows.reserve(m_rows.size());
        for (const auto &row : m_rows)
            checkpoint.m_rows.push_back(copyRow(*row));
        checkpoint.m_loadedKeys = m_link.loadedKeys();
        checkpoint.m_currentKey = m_link.currentKey();
        checkpoint.m_current = bookmark().id;
    }
    for (DataSet *detail : m_link.details())
        checkpoint.m_details.emplace_back(detail, detail->checkpoint());
    return checkpoint;
}

// Rows come back only when the dataset was open both at the checkpoint and now; otherwise only the
// details are restored. The current row is found again by its id, else the first row becomes
// current.
void DataSet::restore(DataSetCheckpoint &&checkpoint)
{
    if (checkpoint.m_dataSet != this)
        throw DataSetError(QStringLiteral("Ce point de retour n'est pas celui du jeu de données"));
    if (checkpoint.m_active && isActive()) {
        discardEdit();
        m_unread.reset();
        dropLocateIndexes();
        // The view goes first: nothing may point to a row once the rows are gone.
        m_view.clear();
        m_cursor = -1;
        m_rows = std::move(checkpoint.m_rows);
        m_link.setLoadedKeys(std::move(checkpoint.m_loadedKeys));
        m_link.setCurrentKey(checkpoint.m_currentKey);
        rebuildView();
        const auto current = std::find_if(m_view.begin(), m_view.end(),
                                          [&](const DataSetRow *row) { return row->id == checkpoint.m_current; });
        m_cursor = current != m_view.end() ? int(current - m_view.begin()) : (m_view.empty() ? -1 : 0);
        m_bof = m_eof = m_view.empty();
        emitReset();
    }
    // The details after their master: each shows the rows of the master's row restored.
    for (auto &[detail, detailCheckpoint] : checkpoint.m_details)
        detail->restore(std::move(detailCheckpoint));
}

// ---------------------------------------------------------------- ControlsDisabler

ControlsDisabler::ControlsDisabler(DataSet &dataSet, bool keepPosition)
    : m_dataSet(dataSet), m_bookmark(dataSet.bookmark()), m_keepPosition(keepPosition)
{
    // The position is taken before disabling, so it is the row current when the work starts.
    m_dataSet.disableControls();
}

// On leaving, goes back to the recorded row if it is still shown and the cursor moved, then
// enables controls, which sends one reset.
ControlsDisabler::~ControlsDisabler()
{
    try {
        if (m_keepPosition && m_dataSet.bookmarkValid(m_bookmark) && m_dataSet.bookmark() != m_bookmark)
            m_dataSet.gotoBookmark(m_bookmark);
    } catch (...) {
        // a hook refused the move back: the position stays where the work left it
    }
    m_dataSet.enableControls();
}

} // namespace rz
