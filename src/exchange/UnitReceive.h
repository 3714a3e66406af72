// Receiving a package of unit records into this database: a report up or
// a return (mode "6"), a whole unit transferred in under a new code (mode
// "10") or a backup (mode "11"). The package's rows go into working copies
// of the tables, are recoded there, and then replace the local unit in one
// transaction; persons still active locally keep their rows. Every name the
// package brings is checked against the local catalog, and no text from the
// package is ever run as SQL: deletes are built from the loaded keys.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace db {
class Connection;
}
namespace packages {
class TOpenedPackage;
class TPackageInfo;
struct TCopyRows;
}

namespace exchange {

enum class TReceiveMode { InfoReceive, ArchitectReceive, InfoClassReceive, InfoResume };

// "6", "8", "10", "11"; anything else is InfoReceive. ArchitectReceive is
// TStructureReceive's.
TReceiveMode ReceiveModeOf(const QString &text);

struct TReceiveResult {
    QString OrgCode; // the package's unit
    QString OrgName;
    QString DataType;
    QString TargetCode; // the code the unit has here now
    long long LocalPersons = 0; // before the receive
    long long ItemCount = 0;
    bool Statistics = false; // whether the table statistics were refreshed
};

class TUnitReceive {
public:
    using Progress = std::function<void(const QString &, int, int)>;

    // userOrgCode: the receiving user's unit (empty in an empty database).
    TUnitReceive(db::Connection &connection, QString userOrgCode);
    ~TUnitReceive();

    // Opens and checks the package for the mode (its kind, the unit codes,
    // every table and column against the local catalog). newCode: the
    // code the unit gets in mode "10". Throws TExchangeError or
    // TPackageError with the message; nothing has changed then.
    void Open(const QString &packagePath, TReceiveMode mode, const QString &newCode = {});

    // Merges the opened package in one transaction and logs the receive in
    // SYS_DATARECEIVE_INFO; afterwards, outside the transaction, refreshes
    // the table statistics when the change is large.
    TReceiveResult Receive(int initRecordCount = 1000, int changeDegree = 10, const Progress &progress = {});

private:
    // The code the package's unit gets here, when the descriptor's kind and
    // unit suit the mode; TExchangeError otherwise.
    QString targetOf(const packages::TPackageInfo &info, TReceiveMode mode, const QString &newCode);
    void checkNames();
    void merge(const Progress &progress);
    void loadWorkingCopy(const QString &table, const std::optional<packages::TCopyRows> &rows);
    // Refuses, listing them, the loaded rows that lie outside the package's
    // own unit and subtree: a package changes nothing but its own unit.
    void checkScope();
    void recode();
    QStringList localColumns(const QString &table);

    db::Connection &m_connection;
    QString m_userOrgCode;
    TReceiveMode m_mode = TReceiveMode::InfoReceive;
    QString m_target;
    std::unique_ptr<packages::TOpenedPackage> m_package;
    QStringList m_tables; // the package's tables, as the catalog spells them
};

} // namespace exchange
