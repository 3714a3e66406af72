// The records of a unit and every unit below it written as one package: a
// report up to the superior, a return to a subordinate, a whole-unit
// transfer out (which then removes the unit from this database) or a
// backup. Own-defined sets and items (otSelf) and computed items never
// leave; a person belongs to the export when his unit or his transfer
// target (C03.C0323) lies in the subtree.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
class TOpenStructure;
} // namespace meta

namespace exchange {

enum class TExportKind { ReportUp, Return, TransferOut, Backup };

// "信息上报", "信息返还", "整建制转出", "信息备份": the package's DataType.
QString KindText(TExportKind kind);

struct TExportResult {
    QStringList Tables; // in the order written
    long long Persons = 0; // persons of the subtree (ItemCount)
    long long Removed = 0; // transfer out: persons deleted from this database
};

class TUnitExport {
public:
    // views: the business view whose businesses and sets are written, in
    // its order; model: every set of businesses A, C and D (transfer out
    // removes from all of them).
    TUnitExport(db::Connection &connection, const meta::TCustomStructure &views);

    // Progress: (text, done, total); may be empty.
    using Progress = std::function<void(const QString &, int, int)>;

    // Writes the package at packagePath (replacing a file there only when it
    // is complete). A transfer out then reopens the package, checks that
    // every table holds the rows written, and only then removes the unit,
    // in one transaction. Throws TExchangeError, TPackageError or db::Error;
    // on any failure before the removal nothing in the database changed.
    TExportResult Run(
        TExportKind kind, const QString &unitCode, const QString &packagePath, const Progress &progress = {});

    // The statement that selects the subtree's rows of a set, with the given
    // comma-separated field list and the code bound as :CODE.
    static QString ScopeStatement(const QString &table, const QString &fields);

private:
    // Removes the unit's subtree and its departing persons; the persons removed.
    qint64 removeUnit(const QString &unitCode);

    db::Connection &m_connection;
    const meta::TCustomStructure &m_views;
};

} // namespace exchange
