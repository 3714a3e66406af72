// The structure send: the information sets this installation defined itself
// (owner type otSelf), with their view entries, code lookups, the KZ code
// tables those lookups use and their items, written as one package
// ("信息体系结构") for the installations below to receive.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}

namespace exchange {

// "信息体系结构": the DataType of a structure package.
QString StructureKindText();

struct TOwnSet {
    QString Business; // the view: "PartyOrg", "PartyMember", "ApplyPartyMember"
    QString Table;
    QString Caption;
};

struct TOwnBusiness {
    QString Business;
    QString Caption;
    QList<TOwnSet> Sets;
};

// The views at positions 2, 0 and 1, each with its own-defined sets; views
// without any are left out.
QList<TOwnBusiness> OwnSets(const meta::TCustomStructure &views);

// "<unit name>_<last three characters of the code>_信息体系结构_yyyy.MM.dd".
QString StructureBaseName(const QString &orgName, const QString &orgCode, const QDate &date);

struct TStructureSendResult {
    QStringList Tables; // in the order written
    QString LookupString;
};

class TStructureSend {
public:
    using Progress = std::function<void(const QString &, int, int)>;

    explicit TStructureSend(db::Connection &connection);

    // Writes the chosen sets' structure to packagePath. Each set must be an
    // own-defined set of this database. Throws TExchangeError,
    // TPackageError or db::Error; the database is only read.
    TStructureSendResult Run(const QString &orgCode, const QString &orgName, const QList<TOwnSet> &sets,
        const QString &packagePath, const Progress &progress = {});

private:
    db::Connection &m_connection;
};

} // namespace exchange
