// The packages that arrived over the network, as the receive log lists them
// (SYS_DATARECEIVE_INFO rows with FLAG '0'), the checks before one is
// received, and its mark once received. File names are always bound.
#pragma once

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace exchange {

enum class TPackageShown { NotReceived, Received, All };

struct TReceivedPackage {
    QString FullName;
    QString Status; // "未入库" or "已入库"
    QString DataType;
};

std::vector<TReceivedPackage> ReceivedPackages(db::Connection &connection, TPackageShown shown);

// "<program folder>/信息输入/接收信息/<FULLNAME>.rar".
QString ReceivedPackagePath(const QString &programFolder, const QString &fullName);

// Why the package cannot be received here, or nothing.
QString ReceiveRefusal(const TReceivedPackage *package, const QString &programFolder);

// Marks it received today ("yyyy.MM.dd", the receive log's one date format).
void MarkReceived(db::Connection &connection, const QString &fullName);

} // namespace exchange
