/*
 * Writes a unit's subtree into one package and, for a transfer out, removes it from this database
 * afterwards. Run walks the view's sets in order and passes each through ScopeStatement, keeping
 * the row count the writer reports for each table. It then saves the package with its descriptor.
 * For a transfer out it reopens the saved package and recounts every table against those counts.
 * Only when all of them match does it call removeUnit, which deletes persons first, then units,
 * then blanks the codes still pointing into the subtree, all in one transaction.
 */
#include "exchange/UnitExport.h"

#include "exchange/ExchangeError.h"
#include "metadata/Business.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "packages/Package.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"
#include "query/UnitScope.h"

#include <QDate>
#include <QSet>

namespace exchange {

using query::InSubtree;

namespace {

// A row is in scope when its person's unit (A0160) or transfer target (C0323) lies under :CODE.
// Requiring A01.A0000 also drops C03 rows whose person has no A01 row, because the LEFT JOIN
// leaves that column NULL.
const QString PersonScope = QStringLiteral(" WHERE A01.A0000 IS NOT NULL AND (")
    + InSubtree(QStringLiteral("A01.A0160")) + QStringLiteral(" OR ") + InSubtree(QStringLiteral("C03.C0323"))
    + QStringLiteral(")");

// The items of a set that travel: not own-defined, not computed.
QStringList TravellingFields(const meta::TDBTable &table)
{
    // Each name is qualified with its table because the scope statements join A01 and C03, where a
    // bare item name could be ambiguous.
    QStringList fields;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const meta::TDBField *field = table.Field(i);
        if (field->OwnerType == meta::otSelf || dynamic_cast<const meta::TComputeDBField *>(field))
            continue;
        // Field names are pasted into the SQL text, so anything that is not a plain name stops the
        // export.
        if (!packages::IsPlainTableName(field->FieldName))
            throw TExchangeError(QStringLiteral("信息项名称“%1”无效").arg(field->FieldName));
        fields << table.Name + QLatin1Char('.') + field->FieldName;
    }
    return fields;
}

} // namespace

// ReportUp breaks out of the switch, so it and any value outside the enum get the report-up text.
QString KindText(TExportKind kind)
{
    switch (kind) {
    case TExportKind::Return:
        return QStringLiteral("信息返还");
    case TExportKind::TransferOut:
        return QStringLiteral("整建制转出");
    case TExportKind::Backup:
        return QStringLiteral("信息备份");
    case TExportKind::ReportUp:
        break;
    }
    return QStringLiteral("信息上报");
}

TUnitExport::TUnitExport(db::Connection &connection, const meta::TCustomStructure &views)
    : m_connection(connection), m_views(views)
{ }

// Sets whose name starts with D (in any case) are filtered on their own D0107. DISTINCT collapses
// rows that the C03 join repeats: an A01 row of a person with two C03 rows comes back twice and is
// written once.
QString TUnitExport::ScopeStatement(const QString &table, const QString &fields)
{
    const QString upper = table.toUpper();
    if (upper.startsWith(QLatin1Char('D')))
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(fields, table, InSubtree(table + QStringLiteral(".D0107")));
    if (upper == QLatin1String("A01"))
        return QStringLiteral("SELECT DISTINCT %1 FROM A01 LEFT JOIN C03 ON A01.A0000 = C03.A0000").arg(fields)
            + PersonScope;
    if (upper == QLatin1String("C03"))
        return QStringLiteral("SELECT DISTINCT %1 FROM C03 LEFT JOIN A01 ON A01.A0000 = C03.A0000").arg(fields)
            + PersonScope;
    // The person scope joins C03 under its own alias name so that the set's
    // own columns stay unambiguous.
    return QStringLiteral("SELECT DISTINCT %1 FROM %2 LEFT JOIN A01 ON %2.A0000 = A01.A0000 "
                          "LEFT JOIN C03 ON %2.A0000 = C03.A0000")
               .arg(fields, table)
        + PersonScope;
}

TExportResult TUnitExport::Run(
    TExportKind kind, const QString &unitCode, const QString &packagePath, const Progress &progress)
{
    // The name is read before the existence check; when there is no such unit the count below
    // throws anyway.
    const QVariantMap params{{QStringLiteral(":CODE"), unitCode}};
    const QString unitName =
        m_connection.scalar(QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = :CODE"), params).toString();
    if (m_connection.scalar(QStringLiteral("SELECT count(*) FROM D01 WHERE D0107 = :CODE"), params).toInt() == 0)
        throw TExchangeError(QStringLiteral("没有代码为“%1”的党组织").arg(unitCode));

    // The extra 1 is the final save step. With three businesses of 4, 2 and 5 sets, total is 12
    // and the last report is (12, 12).
    int total = 1;
    for (int b = 0; b < m_views.BusinessCount(); ++b)
        total += m_views.Business(b)->TableCount();

    packages::TPackageWriter writer;
    TExportResult result;
    QHash<QString, qint64> written;
    int done = 0;
    for (int b = 0; b < m_views.BusinessCount(); ++b) {
        const meta::TCustomBusiness *business = m_views.Business(b);
        for (int t = 0; t < business->TableCount(); ++t) {
            const meta::TDBTable *table = business->Table(t)->Table;
            // done counts every set, skipped ones included, so the bar still advances through sets
            // that write nothing.
            ++done;
            // Keys are upper-cased, so a set listed under two businesses is written only once.
            if (!table || table->OwnerType == meta::otSelf || written.contains(table->Name.toUpper()))
                continue;
            if (!packages::IsPlainTableName(table->Name))
                throw TExchangeError(QStringLiteral("信息集名称“%1”无效").arg(table->Name));
            const QStringList fields = TravellingFields(*table);
            if (fields.isEmpty())
                continue;
            if (progress)
                progress(QStringLiteral("正在压缩的文件是: ") + table->Name + QStringLiteral("..."), done, total);
            written.insert(table->Name.toUpper(),
                writer.AddStatement(
                    m_connection, table->Name, ScopeStatement(table->Name, fields.join(QLatin1Char(','))), params));
        }
    }
    result.Tables = writer.Tables();
    // Counts only persons whose own unit lies in the subtree. Persons brought in by their transfer
    // target alone are written but not counted here.
    result.Persons =
        m_connection
            .scalar(QStringLiteral("SELECT count(*) FROM A01 WHERE ") + InSubtree(QStringLiteral("A0160")), params)
            .toLongLong();

    packages::CheckGbkValue(
        QStringLiteral("D01"), QStringLiteral("D0107"), unitCode, QStringLiteral("D0101"), unitName);
    packages::TPackageInfo info;
    info.SetValue(packages::TPackageValue::OrgName, unitName);
    info.SetValue(packages::TPackageValue::OrgCode, unitCode);
    info.SetValue(packages::TPackageValue::DataType, KindText(kind));
    info.SetValue(packages::TPackageValue::SendDate, QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    info.SetValue(packages::TPackageValue::ItemCount, QString::number(result.Persons));
    writer.Save(info, packagePath);
    if (progress)
        progress(QStringLiteral("文件包已保存"), total, total);
    // Only a transfer out changes this database; every other kind ends once the package is saved.
    if (kind != TExportKind::TransferOut)
        return result;

    // Nothing leaves this database before the package is known to hold it.
    const packages::TOpenedPackage reopened(packagePath);
    // A table the export never recorded yields -1 and fails the check, as does any row count that
    // differs.
    for (const QString &table : reopened.Tables()) {
        packages::TRecordSetReader reader(reopened.DataFile(table));
        qint64 rows = 0;
        while (reader.Next())
            ++rows;
        if (rows != written.value(table.toUpper(), -1))
            throw TExchangeError(QStringLiteral("文件包中%1的记录数与导出的不符，组织没有被删除").arg(table));
    }
    result.Removed = removeUnit(unitCode);
    return result;
}

qint64 TUnitExport::removeUnit(const QString &unitCode)
{
    const QVariantMap params{{QStringLiteral(":CODE"), unitCode}};
    // Without a model only A01 and D01 are removed.
    const meta::TOpenStructure *model = m_views.Structure;
    QStringList personTables, unitTables;
    for (const QString &type : {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}) {
        // Persons' sets (A, C) and units' sets (D) are gathered separately, skipping missing
        // tables, odd names and sets already taken.
        const meta::TBusiness *business = model ? model->FindBusiness(type) : nullptr;
        if (!business)
            continue;
        for (int t = 0; t < business->TableCount(); ++t) {
            const QString name = business->Table(t)->Name;
            if (!packages::IsPlainTableName(name) || !m_connection.tableExists(name))
                continue;
            const QString upper = name.toUpper();
            if (upper == QLatin1String("A01") || upper == QLatin1String("D01") || personTables.contains(upper)
                || unitTables.contains(upper))
                continue;
            (type == QLatin1String("D") ? unitTables : personTables) << upper;
        }
    }
    // The main sets go last, so no set is ever left pointing at a removed key.
    personTables << QStringLiteral("A01");
    unitTables << QStringLiteral("D01");

    try {
        db::Transaction transaction(m_connection);
        // The departing persons, fixed before anything is deleted: those of
        // the subtree, except those about to move to a unit outside it.
        m_connection.exec(QStringLiteral("DROP TABLE IF EXISTS departing_persons"));
        // The earlier DROP clears a table this session may still hold. ON COMMIT DROP removes this
        // one with the transaction.
        m_connection.exec(QStringLiteral("CREATE TEMP TABLE departing_persons (a0000 varchar(50) PRIMARY KEY) "
                                         "ON COMMIT DROP"));
        // This list must be taken before D01 rows go, since the NOT EXISTS test joins C03 to D01
        // to find targets outside the subtree.
        db::Query(m_connection,
            QStringLiteral("INSERT INTO departing_persons SELECT DISTINCT A01.A0000 FROM A01 WHERE ")
                + InSubtree(QStringLiteral("A01.A0160"))
                + QStringLiteral(" AND A01.A0000 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM C03 JOIN D01 ON "
                                 "C03.C0323 = D01.D0107 WHERE C03.A0000 = A01.A0000 AND NOT ")
                + InSubtree(QStringLiteral("D01.D0107")) + QStringLiteral(")"))
            .bind(params)
            .exec();
        qint64 removed = 0;
        // A01 comes last in this list, so each person's other rows are deleted while his key is
        // still in A01.
        for (const QString &table : personTables) {
            db::Query remove(m_connection,
                QStringLiteral("DELETE FROM %1 WHERE A0000 IN (SELECT a0000 FROM departing_persons)").arg(table));
            remove.exec();
            // The persons removed are the main rows that went, not those of
            // the subtree: a person moving to a unit outside it stays.
            if (table == QLatin1String("A01"))
                removed = remove.rowsAffected();
        }
        // D01 is last here as well, after the unit sets that hang on its codes.
        for (const QString &table : unitTables)
            db::Query(m_connection, QStringLiteral("DELETE FROM %1 WHERE ").arg(table) + InSubtree(table + ".D0107"))
                .bind(params)
                .exec();
        // Rows that stay but still name a removed unit have that code blanked.
        db::Query(m_connection, QStringLiteral("UPDATE C02 SET C0257 = '' WHERE ") + InSubtree(QStringLiteral("C0257")))
            .bind(params)
            .exec();
        db::Query(m_connection, QStringLiteral("UPDATE C03 SET C0323 = '' WHERE ") + InSubtree(QStringLiteral("C0323")))
            .bind(params)
            .exec();
        transaction.commit();
        return removed;
    } catch (const db::Error &e) {
        // Any database error leaves the transaction uncommitted, and the caller is told that the
        // unit was not deleted.
        throw TExchangeError(QStringLiteral("删除被转出组织信息时出现问题。组织没有被删除\n") + e.message());
    }
}

} // namespace exchange
