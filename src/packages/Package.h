// Making and opening a whole package. Both work in a private temporary
// folder (owner only) that is removed on every path, so no working file ever
// lies beside the user's files and nothing stale is packed or read; the only
// file written outside it is the package the caller names, and that only
// when complete.
#pragma once

#include "packages/PackageInfo.h"

#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace db {
class Connection;
}

namespace packages {

class TPackageWriter {
public:
    TPackageWriter(); // throws TPackageError when no private folder can be made

    // Writes the statement's rows as "<table>.xml" and adds the table to the
    // list; a table given twice is an error. Returns the rows written.
    qint64 AddStatement(
        db::Connection &connection, const QString &table, const QString &statement, const QVariantMap &params = {});
    // Every row of a local table.
    qint64 AddTable(db::Connection &connection, const QString &table);

    QStringList Tables() const { return m_tables; }

    // Saves the descriptor (its table list is the tables added), packs the
    // data files and writes the container at packagePath, replacing a file
    // there only when the package is complete.
    void Save(TPackageInfo info, const QString &packagePath);

private:
    QString dataFile(const QString &table) const;

    QTemporaryDir m_work;
    QStringList m_tables;
};

class TOpenedPackage {
public:
    // Checks a descriptor before anything is extracted (the kind a caller
    // receives, the unit); throws to refuse the package.
    using DescriptorCheck = std::function<void(const TPackageInfo &)>;

    // Reads and checks the descriptor (table names must be plain names,
    // each once), lets check refuse it, then extracts the archive into a
    // private folder within the bounds of TPackageArchive::Extract and
    // checks that every listed table has its data file. Throws
    // TPackageError, or what check throws.
    explicit TOpenedPackage(const QString &packagePath, const DescriptorCheck &check = {});

    const TPackageInfo &Info() const { return m_info; }
    QStringList Tables() const { return m_info.TableList(); }
    // The extracted data file of a listed table.
    QString DataFile(const QString &table) const;
    // Every file the archive held, and the private folder that holds them.
    QStringList Files() const { return m_files; }
    QString Folder() const;

    // Appends the rows of every listed table to the local tables, in list
    // order, in one transaction; nothing is kept when any table fails.
    // Returns the rows added per table.
    QList<qint64> LoadAll(db::Connection &connection) const;

private:
    TPackageInfo m_info;
    QTemporaryDir m_work;
    QStringList m_files;
};

} // namespace packages
