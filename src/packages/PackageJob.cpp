/*
 * Carries out the four actions of the package job. RunPackage checks that a connection is present
 * for the actions NeedsDatabase selects, then dispatches on Action. RunPackageJob opens that
 * connection from the installation's configuration only when it is needed, so show, list and
 * unpacking into a folder run without a database. Show reads only the descriptor. List and both
 * unpack paths open the package with TOpenedPackage, and pack builds one with TPackageWriter from
 * the requested tables.
 */
#include "packages/PackageJob.h"

#include "context/Configuration.h"
#include "packages/Package.h"
#include "packages/PackageError.h"
#include "packages/PackageHelper.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace packages {

namespace {

void show(const QString &file, const TReport &out)
{
    TPackageInfo info;
    QString why;
    if (!TPackageHelper::ReadDescriptor(file, info, &why))
        throw TPackageError(why);
    // All seventeen values are printed in enum order under the names this system writes, whatever
    // the element names in the file were.
    for (int k = 0; k < TPackageInfo::ValueCount; ++k) {
        const auto which = static_cast<TPackageValue>(k);
        out(QStringLiteral("%1: %2").arg(TPackageInfo::ElementName(which), info.Value(which)));
    }
    out(QStringLiteral("tables: %1").arg(info.TableList().join(u' ')));
}

void list(const QString &file, const TReport &out)
{
    const TOpenedPackage package(file);
    for (const QString &table : package.Tables()) {
        // Every row is read just to count it, so a data file with bad XML makes the listing throw.
        TRecordSetReader reader(package.DataFile(table));
        qint64 rows = 0;
        while (reader.Next())
            ++rows;
        // The column count comes from the schema part, which the reader's constructor has already
        // read.
        out(QStringLiteral("%1.xml\t%2 rows\t%3 columns").arg(table).arg(rows).arg(reader.Columns().size()));
    }
    // Reports files that are not "<table>.xml" for a listed table: chopped(4) removes ".xml", so
    // "A01.xml" matches table A01.
    for (const QString &name : package.Files())
        if (!name.endsWith(QLatin1String(".xml")) || !package.Tables().contains(name.chopped(4)))
            out(QStringLiteral("%1\t(not a listed table)").arg(name));
}

void pack(const TPackageRequest &request, db::Connection &connection, const TReport &out)
{
    if (request.Tables.isEmpty())
        throw TPackageError(QStringLiteral("package pack needs at least one --table"));
    TPackageWriter writer;
    for (const QString &table : request.Tables) {
        // Tables are added in the requested order; each call returns its row count for the report.
        const qint64 rows = writer.AddTable(connection, table);
        out(QStringLiteral("%1: %2 rows").arg(table).arg(rows));
    }
    TPackageInfo info;
    info.SetValue(TPackageValue::DataType, request.DataType);
    // SendDate is today's date in the form yyyy.MM.dd.
    info.SetValue(TPackageValue::SendDate, QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    if (!request.OrgCode.isEmpty()) {
        // The unit's name is looked up by its code in D01. An invalid result is treated as no such
        // unit and refused, rather than writing a descriptor with an empty name.
        const QVariant name = connection.scalar(
            QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = :CODE"), {{QStringLiteral(":CODE"), request.OrgCode}});
        if (!name.isValid())
            throw TPackageError(QStringLiteral("no unit with code %1").arg(request.OrgCode));
        info.SetValue(TPackageValue::OrgCode, request.OrgCode);
        info.SetValue(TPackageValue::OrgName, name.toString().trimmed());
    }
    writer.Save(info, request.File);
    out(QStringLiteral("package written: %1").arg(request.File));
}

void unpackToFolder(const TPackageRequest &request, const TReport &out)
{
    // The package is opened before the folder check, so an unreadable package fails before
    // anything is created.
    const TOpenedPackage package(request.File);
    // A new folder only: nothing of the user's is overwritten.
    if (QFileInfo::exists(request.To))
        throw TPackageError(QStringLiteral("%1 exists already; name a new folder").arg(request.To));
    // The folder is made owner-only (read, write, enter) before any data file is copied into it.
    if (!QDir().mkpath(request.To)
        || !QFile::setPermissions(request.To, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw TPackageError(QStringLiteral("cannot make the folder %1").arg(request.To));
    for (const QString &name : package.Files()) {
        // On the first failed copy the whole folder is removed; it did not exist before this call,
        // so only what this call made is lost.
        if (!QFile::copy(QDir(package.Folder()).filePath(name), QDir(request.To).filePath(name))) {
            QDir(request.To).removeRecursively();
            throw TPackageError(QStringLiteral("cannot write %1 into %2").arg(name, request.To));
        }
        out(name);
    }
}

void unpackIntoDatabase(const TPackageRequest &request, db::Connection &connection, const TReport &out)
{
    const TOpenedPackage package(request.File);
    // LoadAll gives one count per table, in the order of Tables(), and the report pairs them by
    // index.
    const QList<qint64> rows = package.LoadAll(connection);
    for (int i = 0; i < rows.size(); ++i)
        out(QStringLiteral("%1: %2 rows added").arg(package.Tables().at(i)).arg(rows.at(i)));
}

} // namespace

bool NeedsDatabase(const TPackageRequest &request)
{
    // Unpack uses the database only when no target folder is named.
    return request.Action == TPackageAction::Pack || (request.Action == TPackageAction::Unpack && request.To.isEmpty());
}

void RunPackage(const TPackageRequest &request, db::Connection *connection, const TReport &out)
{
    // A missing connection here is a mistake by the caller, not by the user, so it is thrown as
    // std::logic_error rather than TPackageError.
    if (NeedsDatabase(request) && !connection)
        throw std::logic_error("the package job needs a connection");
    switch (request.Action) {
    case TPackageAction::Show:
        return show(request.File, out);
    case TPackageAction::List:
        return list(request.File, out);
    case TPackageAction::Pack:
        return pack(request, *connection, out);
    case TPackageAction::Unpack:
        if (!request.To.isEmpty())
            return unpackToFolder(request, out);
        return unpackIntoDatabase(request, *connection, out);
    }
}

void RunPackageJob(const TPackageRequest &request, const TReport &out)
{
    if (!NeedsDatabase(request))
        return RunPackage(request, nullptr, out);
    // The connection settings come from the main program's configuration in the installation
    // folder.
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main).connectionSettings());
    RunPackage(request, &connection, out);
}

} // namespace packages
