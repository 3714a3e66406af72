/*
 * Reads and changes the rows of T_MANAGER_MEASURE, where categories and measures share one table:
 * ISCATEGORY "0" marks a measure, and PARENTID links a row to its category. Every read selects the
 * columns of kColumns in the same order, so readRow can take them by position. Each change runs
 * inside a db::Transaction. Creating, editing and deleting a category first lock the table in
 * SHARE ROW EXCLUSIVE mode and only then run their checks, so the checks and the write see the
 * same rows. A refusal throws TMeasureRefusal before commit is reached.
 */
#include "query/MeasureCatalog.h"

#include "platform/Database.h"
#include "query/SQLManager.h"

#include <QUuid>

namespace query {

namespace {

// The order here fixes the positions readRow reads, so adding or reordering a column means
// changing readRow as well.
const QString kColumns = QStringLiteral("MEASUREID,MEASURENAME,PARENTID,ISCATEGORY,REMARKS,ISSTATISTIC,SQLTEXT,"
                                        "CONDITION,DESCRIPTION,MAINTABLE");

// The two flags are read differently: IsCategory holds for any ISCATEGORY text other than "0",
// while IsStatistic holds only for exactly "1". REMARKS, SQLTEXT, CONDITION and DESCRIPTION go
// through value().toString(); the other columns go through text().
TMeasureRow readRow(const db::Query &q)
{
    TMeasureRow row;
    row.MeasureId = q.text(0);
    row.MeasureName = q.text(1);
    row.ParentId = q.text(2);
    row.IsCategory = q.text(3) != QLatin1String("0");
    row.Remarks = q.value(4).toString();
    row.IsStatistic = q.text(5) == QLatin1String("1");
    row.SqlText = q.value(6).toString();
    row.Condition = q.value(7).toString();
    row.Description = q.value(8).toString();
    row.MainTable = q.text(9);
    return row;
}

// Consumes every remaining row of an executed query; the vector is empty when there is none.
std::vector<TMeasureRow> readRows(db::Query &q)
{
    std::vector<TMeasureRow> rows;
    while (q.next())
        rows.push_back(readRow(q));
    return rows;
}

} // namespace

// Fixed keeps only categories with ISSTATISTIC "1". User keeps every other value, including
// blanks. Only categories are filtered here; Measures does not look at ISSTATISTIC.
std::vector<TMeasureRow> TMeasureCatalog::Categories(TMeasureSet set)
{
    db::Query q(m_connection,
        QStringLiteral("SELECT %1 FROM T_MANAGER_MEASURE WHERE ISCATEGORY <> '0' AND %2 "
                       "ORDER BY SORTID, MEASURENAME")
            .arg(kColumns,
                set == TMeasureSet::Fixed ? QStringLiteral("ISSTATISTIC = '1'")
                                          : QStringLiteral("ISSTATISTIC <> '1'")));
    q.exec();
    return readRows(q);
}

// Only the direct measure children of the category are returned; measures of its subcategories are
// not.
std::vector<TMeasureRow> TMeasureCatalog::Measures(const QString &categoryId)
{
    db::Query q(m_connection,
        QStringLiteral("SELECT %1 FROM T_MANAGER_MEASURE WHERE ISCATEGORY = '0' "
                       "AND PARENTID = :PARENTID ORDER BY SORTID, MEASURENAME")
            .arg(kColumns));
    q.bind(QStringLiteral(":PARENTID"), categoryId).exec();
    return readRows(q);
}

// Only the first matching row is read. With no match the row is default-built: MeasureId is empty
// and both flags are false, so callers that test IsCategory also refuse a missing id.
TMeasureRow TMeasureCatalog::Find(const QString &measureId)
{
    db::Query q(
        m_connection, QStringLiteral("SELECT %1 FROM T_MANAGER_MEASURE WHERE MEASUREID = :MEASUREID").arg(kColumns));
    q.bind(QStringLiteral(":MEASUREID"), measureId).exec();
    return q.next() ? readRow(q) : TMeasureRow{};
}

// When several measures share the name, the one with the lowest SORTID wins. Categories never
// match, because of ISCATEGORY = '0'.
TMeasureRow TMeasureCatalog::FindMeasureByName(const QString &name)
{
    db::Query q(m_connection,
        QStringLiteral("SELECT %1 FROM T_MANAGER_MEASURE WHERE ISCATEGORY = '0' "
                       "AND MEASURENAME = :MEASURENAME ORDER BY SORTID")
            .arg(kColumns));
    q.bind(QStringLiteral(":MEASURENAME"), name).exec();
    return q.next() ? readRow(q) : TMeasureRow{};
}

// The statement must use :ID as its only parameter and return one number, for example a COUNT(*).
int TMeasureCatalog::count(const QString &sql, const QString &id)
{
    return m_connection.scalar(sql, {{QStringLiteral(":ID"), id}}).toInt();
}

// The name is trimmed before both checks. The uniqueness query has no ISCATEGORY filter, so a
// category may not take a measure's name either. COALESCE keeps the comparison true for every row
// when an empty exceptId reaches the database as NULL; otherwise the count would always be 0.
void TMeasureCatalog::checkCategoryName(const QString &name, const QString &exceptId)
{
    if (name.trimmed().isEmpty())
        throw TMeasureRefusal(QStringLiteral("指标集名称不能为空，请输入，保存失败！"));
    const int used = m_connection
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM T_MANAGER_MEASURE WHERE MEASURENAME = :NAME "
                                                "AND MEASUREID <> COALESCE(:ID, '')"),
                             {{QStringLiteral(":NAME"), name.trimmed()}, {QStringLiteral(":ID"), exceptId}})
                         .toInt();
    if (used > 0)
        throw TMeasureRefusal(QStringLiteral("指标集名称：%1 已经存在！不能重复！请检查！").arg(name.trimmed()));
}

// The new row gets an upper-case UUID without braces and ISCATEGORY '1' and ISSTATISTIC '0'. Its
// SORTID is one more than the largest in the whole table: with a largest SORTID of 7 it gets 8,
// and in an empty table it gets 1. The lock prevents two creators from reading the same MAX.
QString TMeasureCatalog::CreateCategory(const QString &name, const QString &remarks, const QString &parentId)
{
    db::Transaction transaction(m_connection);
    // Names and SORTIDs are taken under the lock, so two managers cannot
    // both pass the name check or share a SORTID.
    m_connection.exec(QStringLiteral("LOCK TABLE T_MANAGER_MEASURE IN SHARE ROW EXCLUSIVE MODE"));
    checkCategoryName(name, QString());
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    db::Query(m_connection,
        QStringLiteral("INSERT INTO T_MANAGER_MEASURE (MEASUREID,MEASURENAME,PARENTID,REMARKS,ISCATEGORY,SORTID,"
                       "ISSTATISTIC) SELECT :MEASUREID, :MEASURENAME, :PARENTID, :REMARKS, '1', "
                       "COALESCE(MAX(SORTID),0)+1, '0' FROM T_MANAGER_MEASURE"))
        .bind({{QStringLiteral(":MEASUREID"), id}, {QStringLiteral(":MEASURENAME"), name.trimmed()},
            {QStringLiteral(":PARENTID"), parentId}, {QStringLiteral(":REMARKS"), remarks}})
        .exec();
    transaction.commit();
    return id;
}

// A missing id fails IsCategory, and a top category has an empty ParentId, so both get the same
// refusal. This lookup runs before the lock; the name check runs after it and excludes the
// category's own id, so keeping the current name passes.
void TMeasureCatalog::EditCategory(const QString &id, const QString &name, const QString &remarks)
{
    const TMeasureRow row = Find(id);
    if (!row.IsCategory || row.ParentId.isEmpty())
        throw TMeasureRefusal(QStringLiteral("请选择要修改的指标集！注：根结点[统计指标]不能修改！"));
    db::Transaction transaction(m_connection);
    m_connection.exec(QStringLiteral("LOCK TABLE T_MANAGER_MEASURE IN SHARE ROW EXCLUSIVE MODE"));
    checkCategoryName(name, id);
    db::Query(m_connection,
        QStringLiteral("UPDATE T_MANAGER_MEASURE SET MEASURENAME = :MEASURENAME, "
                       "REMARKS = :REMARKS WHERE MEASUREID = :MEASUREID"))
        .bind({{QStringLiteral(":MEASURENAME"), name.trimmed()}, {QStringLiteral(":REMARKS"), remarks},
            {QStringLiteral(":MEASUREID"), id}})
        .exec();
    transaction.commit();
}

// The checks run in a fixed order: not a category (which includes a missing id), top category,
// child categories, then measures. Only the first failing check is reported.
void TMeasureCatalog::CheckCategoryDeletable(const QString &id)
{
    const TMeasureRow row = Find(id);
    if (!row.IsCategory)
        throw TMeasureRefusal(QStringLiteral("请选择要删除的指标集！"));
    if (row.ParentId.isEmpty())
        throw TMeasureRefusal(QStringLiteral("根指标集[ %1 ]不能删除！").arg(row.MeasureName));
    if (count(QStringLiteral("SELECT COUNT(*) FROM T_MANAGER_MEASURE WHERE PARENTID = :ID AND ISCATEGORY <> '0'"), id))
        throw TMeasureRefusal(
            QStringLiteral("指标集：[%1] 的有下级指标集！请先删除其下级指标集！").arg(row.MeasureName));
    if (count(QStringLiteral("SELECT COUNT(*) FROM T_MANAGER_MEASURE WHERE PARENTID = :ID AND ISCATEGORY = '0'"), id))
        throw TMeasureRefusal(QStringLiteral("下有指标!不能删除!请先删除其下级指标！"));
}

// The lock is taken before the checks, so no child can be inserted between the checks and the
// DELETE.
void TMeasureCatalog::DeleteCategory(const QString &id)
{
    db::Transaction transaction(m_connection);
    // Checked again under the lock: nothing may be added below meanwhile.
    m_connection.exec(QStringLiteral("LOCK TABLE T_MANAGER_MEASURE IN SHARE ROW EXCLUSIVE MODE"));
    CheckCategoryDeletable(id);
    db::Query(m_connection, QStringLiteral("DELETE FROM T_MANAGER_MEASURE WHERE MEASUREID = :ID"))
        .bind(QStringLiteral(":ID"), id)
        .exec();
    transaction.commit();
}

// A missing id is refused as a non-category. A category that already holds measures but no child
// categories passes.
void TMeasureCatalog::CheckMeasurePlace(const QString &categoryId)
{
    const TMeasureRow row = Find(categoryId);
    if (!row.IsCategory)
        throw TMeasureRefusal(QStringLiteral("请选择指标集来新建指标！"));
    if (count(QStringLiteral("SELECT COUNT(*) FROM T_MANAGER_MEASURE WHERE PARENTID = :ID AND ISCATEGORY <> '0'"),
            categoryId))
        throw TMeasureRefusal(QStringLiteral("指标集：%1 不是未级节点！不能新建子指标！请选择未级指标集来新建指标！")
                                  .arg(row.MeasureName));
}

// The fixed check runs before the transaction opens. The measure row and its SQL_CONDITION rows
// with flag kMeasureFlag are removed in the same transaction.
void TMeasureCatalog::DeleteMeasure(const QString &id)
{
    if (Find(id).IsStatistic)
        throw TMeasureRefusal(QStringLiteral("固定指标不能删除！"));
    db::Transaction transaction(m_connection);
    db::Query(m_connection, QStringLiteral("DELETE FROM T_MANAGER_MEASURE WHERE MEASUREID = :ID AND ISCATEGORY = '0'"))
        .bind(QStringLiteral(":ID"), id)
        .exec();
    db::Query(
        m_connection, QStringLiteral("DELETE FROM SQL_CONDITION WHERE BUILDERID = :ID AND MODELFLAG = :MODELFLAG"))
        .bind({{QStringLiteral(":ID"), id}, {QStringLiteral(":MODELFLAG"), kMeasureFlag}})
        .exec();
    transaction.commit();
}

} // namespace query
