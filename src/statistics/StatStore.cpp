/*
 * Reads and writes the stored statistics tables: STATRECORD rows become TStatRecord values through
 * one shared reader, and a table's STATCONDITION rows are turned back into TCellCondition objects
 * by looking each item up in the metadata model. Save and Delete each run inside one transaction.
 * Save locks both tables before taking new ids as MAX(ID)+1, then updates or inserts the table row
 * and replaces all of its condition rows. Load throws db::Error for an unknown id, and Delete
 * reports whether a table row was removed.
 */
#include "statistics/StatStore.h"

#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"

namespace stats {

namespace {

// The column order fixes the indexes read in records(): 0 ID, 1 STATITEMNAME, 3 STATNAME, 4
// STATCOL, 5 STATROW, 6 STATFLAG; STATNUMBER at 2 is selected but not read.
const QString kRecordColumns = QStringLiteral("ID,STATITEMNAME,STATNUMBER,STATNAME,STATCOL,STATROW,STATFLAG");

// The where text is spliced into the statement as is (a clause with named placeholders, or empty),
// params binds those placeholders, and results come back ordered by id.
std::vector<TStatRecord> records(db::Connection &connection, const QString &where, const QVariantMap &params)
{
    db::Query query(connection, QStringLiteral("SELECT %1 FROM STATRECORD %2 ORDER BY ID").arg(kRecordColumns, where));
    query.bind(params).exec();
    std::vector<TStatRecord> found;
    // Values are taken in TStatRecord's field order: Id, Kind, Name, Columns, Rows, Flag; toInt
    // turns a NULL STATFLAG into 0.
    while (query.next())
        found.push_back({query.value(0).toInt(), query.text(1), query.text(3), query.value(4).toInt(),
            query.value(5).toInt(), query.value(6).toInt()});
    return found;
}

// Yields 1 for an empty table. Two writers could read the same maximum, so callers must hold the
// table lock that Save takes.
int nextId(db::Connection &connection, const QString &table)
{
    return connection.scalar(QStringLiteral("SELECT COALESCE(MAX(ID),0)+1 FROM %1").arg(table)).toInt();
}

} // namespace

TStatDBManager::TStatDBManager(db::Connection &connection, const meta::TOpenStructure &model)
    : m_connection(connection), m_model(model)
{ }

std::vector<TStatRecord> TStatDBManager::List(const QString &kind)
{
    // A NULL flag counts as listed, just as flag 1 does.
    return records(m_connection, QStringLiteral("WHERE STATITEMNAME = :kind AND (STATFLAG = 1 OR STATFLAG IS NULL)"),
        {{QStringLiteral("kind"), kind}});
}

std::vector<TStatRecord> TStatDBManager::All() { return records(m_connection, {}, {}); }

TStatDefinition TStatDBManager::Load(int id)
{
    const auto found = records(m_connection, QStringLiteral("WHERE ID = :id"), {{QStringLiteral("id"), id}});
    if (found.empty())
        throw db::Error(QStringLiteral("统计表%1不存在！").arg(id));
    TStatDefinition definition{found.front(), {}, {}};
    // RCFLAG DESC puts row headers (2) before column headers (1); ITEMSORT then gives the grid
    // order, and ID breaks ties.
    db::Query query(m_connection,
        QStringLiteral("SELECT ITEMSORT,STATCON,USERDIFNAME,ITEMTABLE,ITEMFIELD,RCFLAG,"
                       "ITEMCODE,LOGICSIGN FROM STATCONDITION WHERE STATRECORD_ID = :id "
                       "ORDER BY RCFLAG DESC,ITEMSORT,ID"));
    query.bind(QStringLiteral("id"), id).exec();
    while (query.next()) {
        meta::TDBField *field = m_model.FindField(query.text(3), query.text(4));
        // An item the model no longer knows is recorded as "TABLE.FIELD" in Skipped, and the
        // remaining conditions still load.
        if (!field) {
            definition.Skipped << query.text(3) + u'.' + query.text(4);
            continue;
        }
        TCellCondition condition(field);
        condition.OrderNum = query.value(0).toInt();
        condition.ConditionText = query.text(1);
        condition.Title = query.text(2);
        // Only RCFLAG 2 marks a row header; any other value reads as a column.
        condition.IsRow = query.value(5).toInt() == 2;
        condition.Value = query.text(6);
        condition.OperatorToken = query.text(7);
        definition.Conditions.push_back(std::move(condition));
    }
    return definition;
}

int TStatDBManager::Save(const TStatSave &save)
{
    // The header counts become STATROW and STATCOL; for example, two row headers and three column
    // headers store 2 and 3.
    int rows = 0;
    int columns = 0;
    for (const TCellCondition &header : save.Headers)
        (header.IsRow ? rows : columns)++;

    db::Transaction transaction(m_connection);
    // Two saves at once must not take the same ids.
    m_connection.exec(QStringLiteral("LOCK TABLE STATRECORD, STATCONDITION IN SHARE ROW EXCLUSIVE MODE"));
    int id = save.Id;
    // An existing table keeps its kind, number and flag; only its name and counts change. When no
    // row matched, the throw comes before commit, so nothing of this save is kept.
    if (id > 0) {
        db::Query update(m_connection,
            QStringLiteral("UPDATE STATRECORD SET STATNAME = :name, STATROW = :rows, "
                           "STATCOL = :cols WHERE ID = :id"));
        update
            .bind({{QStringLiteral("name"), save.Title}, {QStringLiteral("rows"), rows},
                {QStringLiteral("cols"), columns}, {QStringLiteral("id"), id}})
            .exec();
        if (update.rowsAffected() != 1)
            throw db::Error(QStringLiteral("统计表%1已被删除，不能保存！").arg(id));
    } else {
        // A new table gets STATNUMBER 1 and STATFLAG 1, so List shows it.
        id = nextId(m_connection, QStringLiteral("STATRECORD"));
        db::Query(m_connection,
            QStringLiteral("INSERT INTO STATRECORD(ID,STATITEMNAME,STATNUMBER,STATNAME,STATCOL,"
                           "STATROW,STATFLAG) VALUES (:id,:type,1,:name,:cols,:rows,1)"))
            .bind(
                {{QStringLiteral("id"), id}, {QStringLiteral("type"), save.Kind}, {QStringLiteral("name"), save.Title},
                    {QStringLiteral("cols"), columns}, {QStringLiteral("rows"), rows}})
            .exec();
    }
    // The first free condition id is read once and then counted up per inserted row. This holds
    // only because the lock keeps other saves out until commit.
    int conditionId = nextId(m_connection, QStringLiteral("STATCONDITION"));
    // Deleting and then reinserting replaces the whole condition set, so headers dropped from the
    // grid disappear from storage.
    db::Query(m_connection, QStringLiteral("DELETE FROM STATCONDITION WHERE STATRECORD_ID = :id"))
        .bind(QStringLiteral("id"), id)
        .exec();
    // Rows first, then columns, each in grid order.
    for (const bool rowPass : {true, false})
        for (const TCellCondition &header : save.Headers) {
            if (header.IsRow != rowPass)
                continue;
            // RCFLAG is written as 2 for rows and 1 for columns, matching what Load reads back;
            // the operator token is stored trimmed.
            db::Query(m_connection,
                QStringLiteral("INSERT INTO STATCONDITION(ID,STATRECORD_ID,ITEMSORT,ITEMNAME,STATCON,USERDIFNAME,"
                               "ITEMTABLE,ITEMFIELD,RCFLAG,ITEMCODE,LOGICSIGN) VALUES (:id,:reportId,:ordernum,"
                               ":rtitle,:text,:title,:table,:field,:roworcol,:code,:operator)"))
                .bind({{QStringLiteral("id"), conditionId++}, {QStringLiteral("reportId"), id},
                    {QStringLiteral("ordernum"), header.OrderNum}, {QStringLiteral("rtitle"), save.Title},
                    {QStringLiteral("text"), header.ConditionText}, {QStringLiteral("title"), header.Title},
                    {QStringLiteral("table"), header.Field ? header.Field->Table()->Name : QString()},
                    {QStringLiteral("field"), header.Field ? header.Field->FieldName : QString()},
                    {QStringLiteral("roworcol"), header.IsRow ? 2 : 1}, {QStringLiteral("code"), header.Value},
                    {QStringLiteral("operator"), header.OperatorToken.trimmed()}})
                .exec();
        }
    transaction.commit();
    return id;
}

bool TStatDBManager::Delete(int id)
{
    db::Transaction transaction(m_connection);
    db::Query(m_connection, QStringLiteral("DELETE FROM STATCONDITION WHERE STATRECORD_ID = :id"))
        .bind(QStringLiteral("id"), id)
        .exec();
    db::Query record(m_connection, QStringLiteral("DELETE FROM STATRECORD WHERE ID = :id"));
    record.bind(QStringLiteral("id"), id).exec();
    // Only the table row's delete decides the result, so an id that has condition rows but no
    // table row still returns false after those rows are removed.
    const bool found = record.rowsAffected() > 0;
    transaction.commit();
    return found;
}

} // namespace stats
