#include "platform/dataprovider/Provider.h"

#include "platform/dataprovider/StatementCache.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Transaction.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <optional>

namespace rz {

struct Provider::Target
{
    DataSet *dataSet = nullptr; // not owned
    QString table;
    Target *master = nullptr;
    QStringList masterFields;
    QStringList detailFields;
    std::vector<Target *> details;
    // Names checked against the catalogue once, then reused.
    QString quotedTable;
    QHash<QString, QString> quotedColumns; // lower-case field name -> quoted column
    // Link values of the master rows deleted in the current apply.
    QSet<QString> deletedMasterKeys;
    // The statements' texts by shape (see statementOf()).
    struct Text
    {
        QString sql;
        QStringList fields; // the fields named, in the shape's order
    };
    QHash<QByteArray, Text> statements;

    void setTable(const QString &name)
    {
        table = name;
        quotedTable.clear();
        quotedColumns.clear();
        statements.clear();
    }
};

namespace {

DataSetError toDataSetError(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DataSetError &e) {
        return e;
    } catch (const DbError &e) {
        return DataSetError(e.message(), e.code().toInt());
    } catch (const Exception &e) {
        return DataSetError(e.message());
    } catch (const std::exception &e) {
        return DataSetError(QString::fromUtf8(e.what()));
    } catch (...) {
        return DataSetError(QStringLiteral("Erreur inconnue lors de l'enregistrement"));
    }
}

/// The link values of a row as one text (null gives an empty key).
QString linkKey(const ChangeRecord &change, const QList<Field *> &fields, const QList<Field *> &types)
{
    QString key;
    for (int i = 0; i < fields.size(); ++i) {
        QVariant v;
        if (!value::tryCoerce(change.oldValue(fields[i]->index()), types[i]->dataType(), v) || !v.isValid())
            return {};
        key += value::toText(v, types[i]->dataType()) + QChar(0x1F);
    }
    return key;
}

} // namespace

Provider::Provider(Connection &connection, DataSet &dataSet, const QString &tableName)
    : m_connection(connection), m_statements(std::make_unique<StatementCache>(connection))
{
    auto root = std::make_unique<Target>();
    root->dataSet = &dataSet;
    root->table = tableName;
    m_targets.push_back(std::move(root));
}

Provider::~Provider()
{
    m_connection.forgetAfterTransaction(this);
}

DataSet &Provider::dataSet() const
{
    return *m_targets.front()->dataSet;
}

void Provider::setTableName(const QString &tableName)
{
    m_targets.front()->setTable(tableName);
}

QString Provider::tableName() const
{
    return m_targets.front()->table;
}

void Provider::addDetail(DataSet &detail, const QString &tableName, const QString &masterFields,
                         const QString &detailFields, DataSet *master)
{
    Target *parent = m_targets.front().get();
    if (master) {
        parent = nullptr;
        for (const auto &t : m_targets)
            if (t->dataSet == master)
                parent = t.get();
        if (!parent)
            throw DataSetError(QStringLiteral("Maître du détail inconnu du fournisseur"));
    }
    auto target = std::make_unique<Target>();
    target->dataSet = &detail;
    target->table = tableName;
    target->master = parent;
    target->masterFields = splitFieldNames(masterFields);
    target->detailFields = splitFieldNames(detailFields);
    if (target->masterFields.isEmpty() || target->masterFields.size() != target->detailFields.size())
        throw DataSetError(QStringLiteral("Lien maître-détail incorrect"));
    parent->details.push_back(target.get());
    m_targets.push_back(std::move(target));
}

void Provider::forEachTarget(const std::function<void(DataSet &)> &fn)
{
    for (const auto &t : m_targets)
        if (t->dataSet->isActive())
            fn(*t->dataSet);
}

// A change already marked applied was written by an earlier save inside the
// transaction still open: it waits for that transaction's end, not to be
// written twice.

void Provider::collectNonDeletes(Target &target, std::vector<Step> &steps)
{
    if (target.dataSet->isActive())
        for (ChangeRecord &c : target.dataSet->changes())
            if (c.kind() != UpdateKind::Delete && !c.isApplied())
                steps.push_back(Step{&target, c});
    for (Target *d : target.details)
        collectNonDeletes(*d, steps);
}

void Provider::collectDeletes(Target &target, std::vector<Step> &steps)
{
    for (Target *d : target.details)
        collectDeletes(*d, steps);
    if (target.dataSet->isActive())
        for (ChangeRecord &c : target.dataSet->changes())
            if (c.kind() == UpdateKind::Delete && !c.isApplied())
                steps.push_back(Step{&target, c});
}

std::vector<Provider::Step> Provider::collectSteps()
{
    for (const auto &t : m_targets) {
        t->deletedMasterKeys.clear();
        if (!m_masterDeletesDetails || !t->master || !t->master->dataSet->isActive() || !t->dataSet->isActive())
            continue;
        const QList<Field *> mf = t->master->dataSet->fieldList(t->masterFields.join(u';'));
        const QList<Field *> df = t->dataSet->fieldList(t->detailFields.join(u';'));
        for (const ChangeRecord &c : t->master->dataSet->changes())
            if (c.kind() == UpdateKind::Delete)
                t->deletedMasterKeys.insert(linkKey(c, mf, df));
    }
    std::vector<Step> steps;
    collectNonDeletes(*m_targets.front(), steps);
    collectDeletes(*m_targets.front(), steps);
    return steps;
}

bool Provider::deletedWithMaster(const Target &target, const ChangeRecord &change) const
{
    if (target.deletedMasterKeys.isEmpty() || change.kind() != UpdateKind::Delete)
        return false;
    const QList<Field *> df = target.dataSet->fieldList(target.detailFields.join(u';'));
    const QString key = linkKey(change, df, df);
    return !key.isEmpty() && target.deletedMasterKeys.contains(key);
}

QString Provider::quotedTable(Target &target)
{
    if (target.quotedTable.isEmpty())
        target.quotedTable = m_connection.dialect().quoteTable(m_connection, target.table);
    return target.quotedTable;
}

QString Provider::quotedColumn(Target &target, const QString &field)
{
    const QString key = field.toLower();
    auto it = target.quotedColumns.constFind(key);
    if (it != target.quotedColumns.constEnd())
        return *it;
    const QString quoted = m_connection.dialect().quoteColumn(m_connection, target.table, field);
    target.quotedColumns.insert(key, quoted);
    return quoted;
}

std::optional<Provider::Statement> Provider::statementOf(Target &target, const ChangeRecord &change)
{
    const DataSet &ds = *target.dataSet;
    const UpdateKind kind = change.kind();
    QVariantList params;
    // The statement's shape: its kind, then each column it names and how.
    // Statements of one shape (the rows of a save, mostly) share their text,
    // built once.
    QByteArray shape;
    shape.append(char(kind));
    const auto name = [&shape](ColumnUse use, int i) {
        shape.append(char(use));
        shape.append(char(i & 0xff));
        shape.append(char((i >> 8) & 0xff));
    };
    if (kind == UpdateKind::Insert) {
        // Null values are left out, so that the columns' defaults apply.
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const Field &f = ds.field(i);
            const QVariant v = change.value(i);
            if (f.kind() != FieldKind::Data || !(f.providerFlags() & InUpdate) || !v.isValid())
                continue;
            name(ColumnUse::Value, i);
            params << v;
        }
    } else {
        if (kind == UpdateKind::Modify) {
            for (int i = 0; i < ds.fieldCount(); ++i) {
                const Field &f = ds.field(i);
                if (f.kind() != FieldKind::Data || !(f.providerFlags() & InUpdate) || !change.isNewValueAssigned(i))
                    continue;
                name(ColumnUse::Set, i);
                params << change.value(i);
            }
            if (params.isEmpty())
                return std::nullopt; // nothing the table holds has changed
        }
        const QList<int> keys = keyFieldIndexes(ds);
        QList<int> where = keys;
        if (m_updateMode != UpdateMode::WhereKeyOnly)
            for (int i = 0; i < ds.fieldCount(); ++i) {
                const Field &f = ds.field(i);
                if (f.kind() != FieldKind::Data || !(f.providerFlags() & InWhere) || keys.contains(i))
                    continue;
                if (m_updateMode == UpdateMode::WhereChanged
                    && (kind != UpdateKind::Modify || !change.isNewValueAssigned(i)))
                    continue;
                where << i;
            }
        for (int i : std::as_const(where)) {
            const QVariant old = change.oldValue(i);
            if (old.isValid()) {
                name(ColumnUse::Equal, i);
                params << old;
            } else {
                name(ColumnUse::Null, i);
            }
        }
    }
    return Statement{sqlOfShape(target, shape), params};
}

QString Provider::sqlOfShape(Target &target, const QByteArray &shape)
{
    const DataSet &ds = *target.dataSet;
    const auto columnAt = [&shape](qsizetype p) {
        return int(uchar(shape.at(p + 1))) | (int(uchar(shape.at(p + 2))) << 8);
    };
    // A text is kept with the names of the fields it was built from: a
    // dataset opened again with other fields builds its own.
    const auto cached = target.statements.constFind(shape);
    if (cached != target.statements.constEnd()) {
        bool same = true;
        for (qsizetype p = 1, n = 0; p + 2 < shape.size() && same; p += 3, ++n)
            same = columnAt(p) < ds.fieldCount() && ds.field(columnAt(p)).fieldName() == cached->fields.at(n);
        if (same)
            return cached->sql;
    }
    QStringList fields, values, markers, sets, conditions;
    for (qsizetype p = 1; p + 2 < shape.size(); p += 3) {
        const QString &field = ds.field(columnAt(p)).fieldName();
        fields << field;
        const QString column = quotedColumn(target, field);
        switch (ColumnUse(shape.at(p))) {
        case ColumnUse::Value:
            values << column;
            markers << QStringLiteral("?");
            break;
        case ColumnUse::Set:
            sets << column + QStringLiteral(" = ?");
            break;
        case ColumnUse::Equal:
            conditions << column + QStringLiteral(" = ?");
            break;
        case ColumnUse::Null:
            conditions << column + QStringLiteral(" IS NULL");
            break;
        }
    }
    QString sql;
    switch (UpdateKind(shape.at(0))) {
    case UpdateKind::Insert:
        sql = QStringLiteral("INSERT INTO ") + quotedTable(target) +
              (values.isEmpty()
                   ? QStringLiteral(" DEFAULT VALUES")
                   : QStringLiteral(" (") + values.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                         markers.join(QStringLiteral(", ")) + QStringLiteral(")"));
        break;
    case UpdateKind::Modify:
        sql =
            QStringLiteral("UPDATE ") + quotedTable(target) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        break;
    case UpdateKind::Delete:
        sql = QStringLiteral("DELETE FROM ") + quotedTable(target);
        break;
    }
    if (UpdateKind(shape.at(0)) != UpdateKind::Insert)
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    target.statements.insert(shape, Target::Text{sql, fields});
    return sql;
}

void Provider::write(Target &target, ChangeRecord &change)
{
    if (const std::optional<Statement> statement = statementOf(target, change))
        checkWritten(target, change.kind(), m_statements->run(statement->sql, statement->params));
}

qsizetype Provider::writeBatch(std::vector<Step> &steps, std::size_t first, QList<int> &affected)
{
    // The changes that follow, of the same kind, into the same table with the same columns.
    Target *target = steps[first].target;
    const UpdateKind kind = steps[first].change.kind();
    QString sql;
    QList<QVariantList> runs;
    for (std::size_t n = first; n < steps.size(); ++n) {
        const Step &step = steps[n];
        if (step.target != target || step.change.kind() != kind || deletedWithMaster(*target, step.change))
            break;
        std::optional<Statement> statement;
        try {
            statement = statementOf(*target, step.change);
        } catch (...) {
            break; // fails on its own turn, as the single write it then is
        }
        if (!statement || (!runs.isEmpty() && statement->sql != sql))
            break;
        sql = statement->sql;
        runs.append(statement->params);
    }
    if (runs.size() < 2)
        return 0;
    m_statements->runBatch(sql, runs, affected);
    return runs.size();
}

void Provider::checkWritten(const Target &target, UpdateKind kind, int rows)
{
    if (rows == 0)
        throw DataSetError(recordNotFoundMessage(), DataSetError::RecordNotFound);
    // A key that is not unique would change rows nobody edited: undone.
    if (rows > 1 && kind != UpdateKind::Insert)
        throw DataSetError(
            QStringLiteral("Plusieurs enregistrements de la table '%1' correspondent à la clé").arg(target.table));
}

int Provider::applyUpdates(int maxErrors)
{
    forEachTarget([](DataSet &ds) { ds.checkBrowseMode(); });
    std::vector<Step> steps = collectSteps();
    if (steps.empty())
        return 0;

    // Begins a transaction only when the caller has none open; one begun
    // here is rolled back on every way out but the commit below.
    Transaction transaction(m_connection);
    const bool ownTransaction = transaction.owns();
    ApplyContext context{m_ownerData, 0, false};
    int errors = 0;
    bool aborted = false;
    bool keep = false;
    try {
        // The whole save under one savepoint: undone alone inside a caller's
        // transaction, whatever else that transaction holds.
        std::optional<StatementGuard> save(std::in_place, m_connection);
        if (beforeApply)
            beforeApply(context);
        // A savepoint per change where part of a save may be undone alone:
        // errors tolerated, or a hook running statements of its own (on the
        // changes of the datasets it sees). Without
        // one, a refused statement ends the save (undone whole), which is
        // what stopping at the first error asks anyway, and spares two
        // round trips per row.
        const bool guardAll = maxErrors != 0;
        const auto hooked = [this](const Target &target) {
            return beforeUpdateRecord && (!m_hookedDataSets || m_hookedDataSets->contains(target.dataSet));
        };
        // A change that failed: true when the save stops there.
        const auto stopsOn = [&](ChangeRecord &change, UpdateKind kind, const std::exception_ptr &failure,
                                 bool guardEach) {
            UpdateError error{change, kind, toDataSetError(failure), failure};
            // Without a savepoint only a statement that touched no row leaves
            // the transaction as it was; anything else can only be undone whole.
            const bool undoneAlone = guardEach || error.error.errorCode() == DataSetError::RecordNotFound;
            if (onUpdateError)
                onUpdateError(error);
            if (error.response == ResolverResponse::Ignore && undoneAlone) {
                change.setApplied(true);
                return false;
            }
            ++errors;
            return !undoneAlone || error.response == ResolverResponse::Abort || (maxErrors >= 0 && errors > maxErrors);
        };
        for (std::size_t n = 0; n < steps.size() && !aborted;) {
            Step &step = steps[n];
            ChangeRecord &change = step.change;
            if (deletedWithMaster(*step.target, change)) {
                change.setApplied(true);
                ++n;
                continue;
            }
            const UpdateKind kind = change.kind();
            const bool hook = hooked(*step.target);
            const bool guardEach = guardAll || hook;
            if (!guardEach) {
                // Writes of one shape in a row go as one batch (one round
                // trip on PostgreSQL), each run then taken as its own write
                // was: a refused run stops the save as its write would have.
                QList<int> affected;
                std::exception_ptr failure;
                qsizetype batched = 0;
                try {
                    batched = writeBatch(steps, n, affected);
                } catch (...) {
                    // The runs after the refused one were not made.
                    failure = std::current_exception();
                    batched = affected.size() + 1;
                }
                if (batched > 0) {
                    qsizetype k = 0;
                    for (; k < batched && !aborted; ++k) {
                        Step &run = steps[n + std::size_t(k)];
                        std::exception_ptr outcome;
                        if (k < affected.size()) {
                            try {
                                checkWritten(*run.target, kind, affected.at(k));
                            } catch (...) {
                                outcome = std::current_exception();
                            }
                        } else {
                            outcome = failure;
                        }
                        if (!outcome)
                            run.change.setApplied(true);
                        else
                            aborted = stopsOn(run.change, kind, outcome, guardEach);
                    }
                    n += std::size_t(k);
                    continue;
                }
            }
            ++n;
            std::exception_ptr failure;
            {
                std::optional<StatementGuard> guard;
                if (guardEach)
                    guard.emplace(m_connection);
                try {
                    bool applied = false;
                    if (hook)
                        beforeUpdateRecord(change, kind, applied);
                    if (!applied)
                        write(*step.target, change);
                    if (guard && !guard->release())
                        throw DataSetError(QStringLiteral("Une instruction a échoué pendant l'enregistrement"));
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            if (!failure)
                change.setApplied(true);
            else
                aborted = stopsOn(change, kind, failure, guardEach);
        }
        if (aborted)
            save.reset(); // undone now: the after-apply hook finds a usable transaction
        context.errorCount = errors;
        context.rollback = aborted;
        if (afterApply)
            afterApply(context);
        if (!m_connection.inTrans())
            throw Exception(QStringLiteral("La transaction de l'enregistrement a été terminée avant sa fin"));
        keep = !context.rollback && !aborted && save->release();
        if (keep)
            transaction.commit();
    } catch (...) {
        unmark(steps);
        throw;
    }
    if (!keep) {
        unmark(steps);
        return std::max(errors, 1);
    }
    if (ownTransaction) {
        mergeAppliedChanges();
    } else {
        // Inside a caller's transaction the written changes become the state
        // as read only once the outermost transaction committed.
        m_connection.afterTransaction(this, [this](bool committed) {
            if (committed)
                mergeAppliedChanges();
            else
                clearAppliedMarks();
        });
    }
    return errors;
}

void Provider::unmark(std::vector<Step> &steps)
{
    // Only this save's marks: an earlier save inside the same open
    // transaction keeps its own until that transaction ends.
    for (Step &step : steps)
        step.change.setApplied(false);
}

void Provider::mergeAppliedChanges()
{
    forEachTarget([](DataSet &ds) { ds.mergeAppliedChanges(); });
}

void Provider::clearAppliedMarks()
{
    forEachTarget([](DataSet &ds) { ds.clearAppliedMarks(); });
}

Provider::AppliedMarks Provider::appliedMarks()
{
    AppliedMarks marks;
    forEachTarget([&marks](DataSet &ds) {
        for (const ChangeRecord &c : ds.changes())
            if (c.isApplied())
                marks.emplace(&ds, c.bookmark().id);
    });
    return marks;
}

void Provider::restoreAppliedMarks(const AppliedMarks &marks)
{
    forEachTarget([&marks](DataSet &ds) {
        for (ChangeRecord &c : ds.changes())
            if (c.isApplied() && !marks.contains({&ds, c.bookmark().id}))
                c.setApplied(false);
    });
}

// ---------------------------------------------------------------- ApplyTransaction

ApplyTransaction::ApplyTransaction(Connection &connection) : m_connection(connection), m_transaction(connection)
{
    if (!m_transaction.owns())
        m_savepoint.emplace(m_connection);
}

ApplyTransaction::ApplyTransaction(TransactionOwner &owner)
    : m_connection(owner.transactionConnection()), m_transaction(owner)
{
    if (!m_transaction.owns())
        m_savepoint.emplace(m_connection);
}

ApplyTransaction::~ApplyTransaction()
{
    if (m_done)
        return;
    try {
        undo();
    } catch (...) {
        // A destructor must not throw; the server drops the transaction
        // with the session anyway.
    }
}

int ApplyTransaction::apply(Provider &provider, int maxErrors)
{
    if (std::none_of(m_providers.begin(), m_providers.end(),
                     [&provider](const auto &p) { return p.first == &provider; }))
        m_providers.emplace_back(&provider, m_savepoint ? provider.appliedMarks() : Provider::AppliedMarks());
    return provider.applyUpdates(maxErrors);
}

void ApplyTransaction::restoreMarks()
{
    for (auto &[provider, marks] : m_providers)
        provider->restoreAppliedMarks(marks);
}

void ApplyTransaction::undo()
{
    m_done = true;
    // The writes first, then the marks: a rollback clears them by itself
    // (Provider's after-transaction callback); going back to a savepoint
    // leaves pending again only what this save wrote.
    if (m_savepoint)
        m_savepoint.reset();
    else
        m_transaction.rollback();
    restoreMarks();
}

void ApplyTransaction::commit()
{
    if (m_done)
        return;
    if (!m_connection.inTrans()) {
        undo();
        throw Exception(QStringLiteral("La transaction de l'enregistrement a été terminée avant sa fin"));
    }
    if (m_savepoint) {
        // Kept in the caller's transaction: merged once it commits.
        if (!m_savepoint->release()) {
            m_done = true;
            restoreMarks();
            throw Exception(QStringLiteral("Une instruction a échoué pendant l'enregistrement"));
        }
        m_done = true;
        return;
    }
    m_done = true;
    // A refused commit rolls back: the providers hear of it and keep their
    // changes pending; a successful one merges them.
    m_transaction.commit();
}

} // namespace rz
