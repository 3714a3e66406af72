/*
 * Reads and writes roster templates in PT_STANDARD and their columns in PT_STANDARDCOL, binding
 * every value. Add, Rename and Save lock the table inside their transaction before checking names,
 * so the check and the write see the same rows. Save checks its columns against OS_FIELD before it
 * opens its transaction. Each write commits explicitly; a throw or an early return leaves its
 * transaction uncommitted.
 */
#include "rosters/RosterTemplateStore.h"

#include "platform/Database.h"
#include "rosters/RosterRefused.h"

#include <QUuid>

namespace rosters {

namespace {

// This order must match the indexes 0 to 6 read by templateFrom.
const QString kTemplateColumns = QStringLiteral("STDDCLASS, REMARKS, TYPE, SORTID, TITLE, ONESHEET, UPORDOWN");

// This lock mode conflicts with itself, so a second session's Add, Rename or Save waits until the
// first transaction ends.
const QString kLock = QStringLiteral("LOCK TABLE PT_STANDARD IN SHARE ROW EXCLUSIVE MODE");

// Whether another template of the kind has the name, blanks around it aside.
bool nameTaken(db::Connection &connection, const QString &kind, const QString &exceptId, const QString &name)
{
    // exceptId leaves the template itself out, so keeping its own name is no clash; Add passes its
    // fresh id, which matches no row. Stored names are trimmed before comparing; callers pass the
    // name already trimmed.
    return connection
               .scalar(QStringLiteral("SELECT count(*) FROM PT_STANDARD WHERE TYPE = :TYPE "
                                      "AND STDDCLASS <> :STDDCLASS AND TRIM(REMARKS) = :NAME"),
                   {{QStringLiteral(":TYPE"), kind}, {QStringLiteral(":STDDCLASS"), exceptId},
                       {QStringLiteral(":NAME"), name}})
               .toInt()
        > 0;
}

TRosterTemplate templateFrom(db::Query &query)
{
    // ONESHEET is read as text and is true only for "1"; UPORDOWN is read as a number and is true
    // only for 1. Save writes those same values.
    return {query.text(0), query.text(1), query.text(2), query.value(3).toInt(), query.text(4), query.text(5) == u"1",
        query.value(6).toInt() == 1};
}

} // namespace

std::vector<TRosterTemplate> TRosterTemplateStore::List(const QString &kind)
{
    // SORTID gives the list order; STDDCLASS orders templates with equal SORTID.
    db::Query query(m_connection,
        QStringLiteral("SELECT %1 FROM PT_STANDARD WHERE TYPE = :TYPE ORDER BY SORTID, STDDCLASS")
            .arg(kTemplateColumns));
    query.bind(QStringLiteral(":TYPE"), kind).exec();
    std::vector<TRosterTemplate> found;
    while (query.next())
        found.push_back(templateFrom(query));
    return found;
}

TRosterTemplate TRosterTemplateStore::FindByName(const QString &kind, const QString &name)
{
    // Compares the stored name as it is, untrimmed, unlike nameTaken, and returns the first match
    // in list order.
    for (TRosterTemplate &candidate : List(kind))
        if (candidate.Name == name)
            return candidate;
    return {};
}

std::vector<TRosterColumn> TRosterTemplateStore::Columns(const QString &id)
{
    db::Query query(m_connection,
        QStringLiteral("SELECT CAPTION, TABLENAME, FIELDNAME, ORDERBY FROM PT_STANDARDCOL "
                       "WHERE STDDCLASS = :STDDCLASS ORDER BY SORTID"));
    query.bind(QStringLiteral(":STDDCLASS"), id).exec();
    std::vector<TRosterColumn> columns;
    while (query.next())
        columns.push_back({query.text(0), query.text(1), query.text(2), query.value(3).toInt() == 1});
    return columns;
}

QString TRosterTemplateStore::lockedName(const QString &id, const QString &name)
{
    // The lock is taken before any read, so the name check below cannot race another session's
    // write.
    m_connection.exec(kLock);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw TRosterRefused(QStringLiteral("名册模板的名称不能为空"));
    // The kind is read from the stored row, so names are compared only within the template's own
    // kind.
    const QString kind = m_connection
                             .scalar(QStringLiteral("SELECT TYPE FROM PT_STANDARD WHERE STDDCLASS = :STDDCLASS"),
                                 {{QStringLiteral(":STDDCLASS"), id}})
                             .toString();
    if (nameTaken(m_connection, kind, id, trimmed))
        throw TRosterRefused(QStringLiteral("名册模板“%1”已经存在，不能重名").arg(trimmed));
    return trimmed;
}

void TRosterTemplateStore::checkColumns(const std::vector<TRosterColumn> &columns)
{
    QStringList sortedFirst;
    for (const TRosterColumn &column : columns) {
        // Table and item are compared case-insensitively, one query per column.
        const int known =
            m_connection
                .scalar(QStringLiteral("SELECT count(*) FROM OS_FIELD WHERE upper(TABLENAME) = "
                                       "upper(:TABLENAME) AND upper(FIELDNAME) = upper(:FIELDNAME)"),
                    {{QStringLiteral(":TABLENAME"), column.Table}, {QStringLiteral(":FIELDNAME"), column.Field}})
                .toInt();
        if (known == 0)
            throw TRosterRefused(QStringLiteral("信息项%1.%2不存在，不能保存名册模板").arg(column.Table, column.Field));
        if (column.SortFirst)
            sortedFirst << column.Caption;
    }
    // Every column marked first is collected, so a refusal names all of them, joined by "、".
    if (sortedFirst.size() > 1)
        throw TRosterRefused(QStringLiteral("只能有一列作为排序列：%1").arg(sortedFirst.join(QStringLiteral("、"))));
}

TRosterTemplate TRosterTemplateStore::Add(const QString &kind)
{
    db::Transaction transaction(m_connection);
    m_connection.exec(kLock);
    // The greatest SORTID of the kind, or 0 when it has no template.
    const int n = m_connection
                      .scalar(QStringLiteral("SELECT COALESCE(MAX(SORTID), 0) FROM PT_STANDARD WHERE TYPE = :TYPE"),
                          {{QStringLiteral(":TYPE"), kind}})
                      .toInt();
    TRosterTemplate added;
    added.Id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The body runs at least once because Name starts empty. With a greatest SORTID of 3 and
    // "新模板3" taken, the name becomes "新模板4".
    for (int number = n; added.Name.isEmpty() || nameTaken(m_connection, kind, added.Id, added.Name); ++number)
        added.Name = QStringLiteral("新模板%1").arg(number);
    added.Title = added.Name;
    added.Kind = kind;
    // n + 1 places the new template last in List.
    added.SortId = n + 1;
    // ONESHEET and UPORDOWN are not written here.
    db::Query(m_connection,
        QStringLiteral("INSERT INTO PT_STANDARD(STDDCLASS, REMARKS, TYPE, SORTID, TITLE) "
                       "VALUES (:STDDCLASS, :REMARKS, :TYPE, :SORTID, :TITLE)"))
        .bind({{QStringLiteral(":STDDCLASS"), added.Id}, {QStringLiteral(":REMARKS"), added.Name},
            {QStringLiteral(":TYPE"), kind}, {QStringLiteral(":SORTID"), added.SortId},
            {QStringLiteral(":TITLE"), added.Title}})
        .exec();
    transaction.commit();
    return added;
}

bool TRosterTemplateStore::Rename(const QString &id, const QString &name)
{
    db::Transaction transaction(m_connection);
    const QString checked = lockedName(id, name);
    db::Query query(
        m_connection, QStringLiteral("UPDATE PT_STANDARD SET REMARKS = :REMARKS WHERE STDDCLASS = :STDDCLASS"));
    query.bind({{QStringLiteral(":REMARKS"), checked}, {QStringLiteral(":STDDCLASS"), id}}).exec();
    const bool found = query.rowsAffected() > 0;
    transaction.commit();
    return found;
}

bool TRosterTemplateStore::Save(const TRosterTemplate &rosterTemplate, const std::vector<TRosterColumn> &columns)
{
    // Column checks only read metadata, so they run before the transaction and the lock.
    checkColumns(columns);
    db::Transaction transaction(m_connection);
    const QString name = lockedName(rosterTemplate.Id, rosterTemplate.Title);
    db::Query update(m_connection,
        QStringLiteral("UPDATE PT_STANDARD SET REMARKS = :REMARKS, TITLE = :TITLE, ONESHEET = :ONESHEET, "
                       "UPORDOWN = :UPORDOWN WHERE STDDCLASS = :STDDCLASS"));
    update
        .bind({{QStringLiteral(":REMARKS"), name}, {QStringLiteral(":TITLE"), name},
            {QStringLiteral(":ONESHEET"), rosterTemplate.OneSheet ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral(":UPORDOWN"), rosterTemplate.Descending ? 1 : 0},
            {QStringLiteral(":STDDCLASS"), rosterTemplate.Id}})
        .exec();
    // A missing row leaves the commit below unreached.
    if (update.rowsAffected() < 1)
        return false; // the transaction rolls back: nothing was written
    // The columns are replaced wholesale: all rows are deleted, then the given columns are
    // inserted with SORTID 0, 1, 2, and so on, in order.
    db::Query(m_connection, QStringLiteral("DELETE FROM PT_STANDARDCOL WHERE STDDCLASS = :STDDCLASS"))
        .bind(QStringLiteral(":STDDCLASS"), rosterTemplate.Id)
        .exec();
    int sortId = 0;
    for (const TRosterColumn &column : columns)
        db::Query(m_connection,
            QStringLiteral("INSERT INTO PT_STANDARDCOL(STDDCLASS, CAPTION, TABLENAME, FIELDNAME, SORTID, ORDERBY) "
                           "VALUES(:STDDCLASS, :CAPTION, :TABLENAME, :FIELDNAME, :SORTID, :ORDERBY)"))
            .bind({{QStringLiteral(":STDDCLASS"), rosterTemplate.Id}, {QStringLiteral(":CAPTION"), column.Caption},
                {QStringLiteral(":TABLENAME"), column.Table}, {QStringLiteral(":FIELDNAME"), column.Field},
                {QStringLiteral(":SORTID"), sortId++}, {QStringLiteral(":ORDERBY"), column.SortFirst ? 1 : 0}})
            .exec();
    transaction.commit();
    return true;
}

bool TRosterTemplateStore::Delete(const QString &id)
{
    db::Transaction transaction(m_connection);
    // Columns go first, then the template row, both in one transaction and without the lock; the
    // result reflects only the template row.
    db::Query(m_connection, QStringLiteral("DELETE FROM PT_STANDARDCOL WHERE STDDCLASS = :STDDCLASS"))
        .bind(QStringLiteral(":STDDCLASS"), id)
        .exec();
    db::Query row(m_connection, QStringLiteral("DELETE FROM PT_STANDARD WHERE STDDCLASS = :STDDCLASS"));
    row.bind(QStringLiteral(":STDDCLASS"), id).exec();
    const bool found = row.rowsAffected() > 0;
    transaction.commit();
    return found;
}

} // namespace rosters
