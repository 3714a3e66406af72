/*
 * Stores or deletes the current row of a TRecordSet. The change is first recorded for the
 * operation log. Then the row's statement, the rule and derivation hooks and the log write run
 * inside one transaction. Only after the commit is the set brought in line with the database.
 */
#include "forms/RecordWriter.h"

#include "platform/Database.h"
#include "forms/Placeholders.h"
#include "forms/RecordSet.h"
#include "forms/RecordStatements.h"

namespace records {

namespace {

int run(db::Connection &connection, const TRecordStatement &statement)
{
    db::Query query(connection, statement.sql);
    query.bind(statement.params).exec();
    // The number of rows the statement matched; an update or delete that matches 0 rows means the
    // row no longer holds the values it was read with.
    return query.rowsAffected();
}

QVariantMap valuesOf(const TRecordSet &set, bool old)
{
    QVariantMap map;
    const auto &row = set.RowAt(set.CurrentRow());
    // A row that has not been stored has no old values, so its old map is empty.
    const auto &values = old ? row.oldValues : row.values;
    for (int c = 0; c < int(values.size()); ++c)
        map.insert(set.Columns()[c], values[size_t(c)]);
    return map;
}

} // namespace

TRecordChange TRecordWriter::change(const TRecordSet &set, TRecordChange::Kind kind) const
{
    TRecordChange c;
    c.kind = kind;
    c.table = set.TableName();
    c.keyField = set.KeyField();
    c.key = set.Key();
    // An insert records only new values, a delete only old ones, and an update both.
    if (kind != TRecordChange::Insert)
        c.oldValues = valuesOf(set, true);
    if (kind != TRecordChange::Delete)
        c.newValues = valuesOf(set, false);
    return c;
}

void TRecordWriter::Post(TRecordSet &set)
{
    if (!set.IsModified())
        return;
    const bool inserting = set.State() == TRecordState::Insert;
    m_hooks.Log().Prepare(m_connection, change(set, inserting ? TRecordChange::Insert : TRecordChange::Update));
    db::Transaction transaction(m_connection);
    if (inserting)
        run(m_connection, InsertStatement(set));
    else if (run(m_connection, UpdateStatement(set)) == 0)
        throw TRowChangedError();
    m_hooks.Rules().AfterPost(m_connection, set, set.TableName());
    m_hooks.Derivation().DerivePersonStatus(m_connection, set, {set.TableName()}, m_source);
    m_hooks.Log().Write(m_connection);
    transaction.commit();
    // The set takes the posted values only after the commit succeeds.
    set.AcceptPosted();
}

void TRecordWriter::Delete(TRecordSet &set)
{
    if (set.CurrentRow() < 0)
        return;
    // A row that has never been stored is simply dropped, without touching the database.
    if (set.State() == TRecordState::Insert) { // never stored
        set.Cancel();
        return;
    }
    // Any pending edit of the row is dropped first, so the set is browsing while the delete runs.
    set.Cancel();
    m_hooks.Log().Prepare(m_connection, change(set, TRecordChange::Delete));
    db::Transaction transaction(m_connection);
    if (run(m_connection, DeleteStatement(set)) == 0)
        throw TRowChangedError();
    const bool placeholder = InsertPlaceholderIfEmpty(m_connection, set.TableName(), set.KeyField(), set.Key());
    m_hooks.Log().Write(m_connection);
    transaction.commit();
    // The placeholder row is read back by reopening the set, because RemoveCurrent would leave the
    // set empty.
    if (placeholder)
        set.Open(m_connection, set.Key());
    else
        set.RemoveCurrent();
}

} // namespace records
