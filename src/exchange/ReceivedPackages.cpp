/*
 * Reads the network receive log as a list of packages, optionally filtered by status. It decides
 * whether a chosen package may be received, builds its file path under the program folder, and
 * marks every log row of that name received once the data is in. ReceiveRefusal runs before the
 * receive, and MarkReceived runs after it.
 */
#include "exchange/ReceivedPackages.h"

#include "exchange/UnitExport.h"
#include "platform/Database.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace exchange {

namespace {

// These two texts are the stored PACKAGESTATUS values, so both the filter and the refusal check
// compare against them exactly.
const QString NotReceivedText = QStringLiteral("未入库");
const QString ReceivedText = QStringLiteral("已入库");

} // namespace

std::vector<TReceivedPackage> ReceivedPackages(db::Connection &connection, TPackageShown shown)
{
    // FLAG '0' limits the list to network arrivals; the status filter is added only for the two
    // narrowed views.
    QString sql = QStringLiteral("SELECT FULLNAME, PACKAGESTATUS, DATATYPE FROM SYS_DATARECEIVE_INFO WHERE FLAG = '0'");
    QVariantMap params;
    if (shown != TPackageShown::All) {
        sql += QStringLiteral(" AND PACKAGESTATUS = :STATUS");
        // The status is bound, not pasted, and All adds no condition at all.
        params.insert(QStringLiteral(":STATUS"), shown == TPackageShown::Received ? ReceivedText : NotReceivedText);
    }
    std::vector<TReceivedPackage> packages;
    // ORDER BY ID keeps arrival order; each row gives name, status and type in that order.
    for (const QStringList &row : db::rowsAsText(connection, sql + QStringLiteral(" ORDER BY ID"), params))
        packages.push_back({row.at(0), row.at(1), row.at(2)});
    return packages;
}

QString ReceivedPackagePath(const QString &programFolder, const QString &fullName)
{
    // For example, a FULLNAME of "abc" resolves to "<programFolder>/信息输入/接收信息/abc.rar".
    return QDir(programFolder).filePath(QStringLiteral("信息输入/接收信息/") + fullName + QStringLiteral(".rar"));
}

// Checks run in a fixed order: empty list, already received, report data, wrong type, then a
// missing file. The first failing check gives the message.
QString ReceiveRefusal(const TReceivedPackage *package, const QString &programFolder)
{
    if (!package)
        return QStringLiteral("当前列表为空,无法接收");
    if (package->Status != NotReceivedText)
        return QStringLiteral("数据已经接收,不可重复接收!");
    if (package->DataType == QStringLiteral("报表数据"))
        return QStringLiteral("所选文件类型为报表数据类型,请到报表管理模块中进行接收!");
    // Only the report-up kind is received here; every other type text is refused as invalid.
    if (package->DataType != KindText(TExportKind::ReportUp))
        return QStringLiteral("数据包无效!");
    // A name that leads out of the receive folder is no package of it.
    if (package->FullName.contains(QLatin1Char('/')) || package->FullName.contains(QLatin1Char('\\'))
        || !QFileInfo::exists(ReceivedPackagePath(programFolder, package->FullName)))
        return QStringLiteral("文件不存在!");
    // An empty string means the package may be received.
    return {};
}

// Every log row with this FULLNAME is updated, so duplicate names are all marked together.
void MarkReceived(db::Connection &connection, const QString &fullName)
{
    db::Query(connection,
        QStringLiteral("UPDATE SYS_DATARECEIVE_INFO SET PACKAGESTATUS = :STATUS, RECEIVEDATE = :DATE "
                       "WHERE FULLNAME = :NAME"))
        .bind({{QStringLiteral(":STATUS"), ReceivedText},
            {QStringLiteral(":DATE"), QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"))},
            {QStringLiteral(":NAME"), fullName}})
        .exec();
}

} // namespace exchange
