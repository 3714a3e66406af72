/*
 * Writes and reads the organisation tree package. Export puts every D01 row into a package whose
 * descriptor carries the unit, the kind, the send date and the row count. Import opens the package
 * through a kind check and confirms that the database has no units and that each packaged column
 * exists here. It then loads the rows and clears the top unit's parent in one transaction, and
 * reports the smallest code and its name. Failures while opening or loading are rethrown as
 * TExchangeError carrying the user's message.
 */
#include "exchange/OrgTreeTransfer.h"

#include "exchange/ExchangeError.h"
#include "packages/Package.h"
#include "packages/PackageError.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"

#include <QDate>

namespace exchange {

QString OrgTreeKindText() { return QStringLiteral("OrgExport"); }

qint64 ExportOrgTree(
    db::Connection &connection, const QString &unitCode, const QString &unitName, const QString &packagePath)
{
    packages::TPackageWriter writer;
    // AddStatement returns the number of rows written, which serves both as ItemCount and as the
    // return value.
    const qint64 units =
        writer.AddStatement(connection, QStringLiteral("D01"), QStringLiteral("SELECT * FROM D01 ORDER BY D0107"));
    packages::TPackageInfo info;
    info.SetValue(packages::TPackageValue::OrgName, unitName);
    info.SetValue(packages::TPackageValue::OrgCode, unitCode);
    info.SetValue(packages::TPackageValue::DataType, OrgTreeKindText());
    info.SetValue(packages::TPackageValue::SendDate, QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    info.SetValue(packages::TPackageValue::ItemCount, QString::number(units));
    writer.Save(info, packagePath);
    return units;
}

TOrgTreeImport ImportOrgTree(db::Connection &connection, const QString &packagePath)
{
    // Passed to TOpenedPackage: a package is refused when its DataType is not OrgExport or its
    // table list is anything other than exactly D01.
    const auto checkKind = [](const packages::TPackageInfo &info) {
        if (info.Value(packages::TPackageValue::DataType) != OrgTreeKindText()
            || info.TableList() != QStringList{QStringLiteral("D01")})
            throw TExchangeError(QStringLiteral("不是组织树导出包，请重选！"));
    };
    std::unique_ptr<packages::TOpenedPackage> package;
    try {
        package = std::make_unique<packages::TOpenedPackage>(packagePath, checkKind);
    } catch (const packages::TPackageError &e) {
        throw TExchangeError(QStringLiteral("解压文件失败，请重试！\n") + e.message());
    }
    // Checked after the package has opened and before any write, so an import into a populated
    // database changes nothing.
    if (connection.scalar(QStringLiteral("SELECT count(*) FROM D01")).toInt() > 0)
        throw TExchangeError(QStringLiteral("已经存在组织信息，您不能使用组织树导入功能"));
    QStringList local;
    // Both sides are upper-cased, so that column names differing only in case still match.
    for (const QString &column : packages::LocalTable(connection, QStringLiteral("D01")).Columns)
        local << column.toUpper();
    {
        // The reader's scope ends before LoadRecordSet opens the same data file.
        packages::TRecordSetReader reader(package->DataFile(QStringLiteral("D01")));
        for (const packages::TRecordSetColumn &column : reader.Columns())
            if (!local.contains(column.Name.toUpper()))
                throw TExchangeError(
                    QStringLiteral("数据包中D01的列%1在本地数据库中不存在，导入失败").arg(column.Name.toUpper()));
    }
    TOrgTreeImport result;
    try {
        // The commit is reached only when the load and the parent update have both succeeded.
        db::Transaction transaction(connection);
        result.Units =
            packages::LoadRecordSet(connection, QStringLiteral("D01"), package->DataFile(QStringLiteral("D01")));
        // The smallest code is the top of the tree here: it has no parent.
        connection.exec(QStringLiteral("UPDATE D01 SET D0127 = '' WHERE D0107 = (SELECT min(D0107) FROM D01) "
                                       "AND coalesce(D0127, '') <> ''"));
        transaction.commit();
    } catch (const svc::TAppError &e) {
        throw TExchangeError(QStringLiteral("导入失败\n") + e.message());
    }
    // Read after the commit; when no rows were loaded, TopCode and TopName stay empty.
    const std::vector<QStringList> top =
        db::rowsAsText(connection, QStringLiteral("SELECT D0107, D0101 FROM D01 ORDER BY D0107 LIMIT 1"));
    if (!top.empty()) {
        result.TopCode = top.front().at(0);
        result.TopName = top.front().at(1);
    }
    return result;
}

} // namespace exchange
