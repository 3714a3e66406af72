// Receiving a structure package (mode "8"): the sets a superior defined,
// their view entries, lookups, KZ code tables and items replace the rows of
// the same sets here, and each set's table gets its columns, so that it can
// be filled and searched once the program is started again. The rows to
// replace are chosen by the set names the package loads, checked against
// this database; no condition text from the package is ever run.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {
class Connection;
}
namespace meta {
class TOpenStructure;
}
namespace packages {
class TOpenedPackage;
class TPackageInfo;
} // namespace packages

namespace exchange {

struct TStructureReceiveResult {
    QStringList Sets; // the information sets received
    QStringList CodeTables; // the KZ code tables received
    QString OwnerType; // the owner type the sets got here
};

class TStructureReceive {
public:
    using Progress = std::function<void(const QString &, int, int)>;

    // userOrgCode: the receiving user's unit; a package of that unit keeps
    // its own sets as otSelf, any other becomes otSuper.
    TStructureReceive(db::Connection &connection, QString userOrgCode);
    ~TStructureReceive();

    // Opens and checks the package: its kind, its tables, every column
    // against this database, that its rows describe only the sets it
    // brings, and that none of them replaces a set defined here.
    // Throws TExchangeError with the message; nothing has changed then.
    void Open(const QString &packagePath);
    const packages::TPackageInfo &Info() const;

    // Replaces the sets' structure in one transaction and logs the receive
    // in SYS_DATARECEIVE_INFO. model: when given, the loaded sets there
    // take the new owner type. Throws TExchangeError ("接收失败！" and the
    // database's message); nothing has changed then.
    TStructureReceiveResult Receive(meta::TOpenStructure *model = nullptr, const Progress &progress = {});

private:
    struct Loaded;
    void checkTables();
    void checkRows();
    void replaceRows();
    void loadCodeTable(const QString &table);
    void completeSetTables();

    db::Connection &m_connection;
    QString m_userOrgCode;
    std::unique_ptr<packages::TOpenedPackage> m_package;
    QStringList m_metaTables; // OS_* tables of the package, in its order
    QStringList m_codeTables;
    QStringList m_sets; // upper case
    QString m_ownerType;
};

} // namespace exchange
