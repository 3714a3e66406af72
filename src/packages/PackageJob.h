// The administration tool's package job: show a package's descriptor, list
// its data files with their row counts, pack tables of an installation's
// database into a package, and unpack one into a new folder or into the
// database.
#pragma once

#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

namespace packages {

enum class TPackageAction { Show, List, Pack, Unpack };

struct TPackageRequest {
    TPackageAction Action = TPackageAction::Show;
    QString File; // the package
    QString Home; // installation folder (pack, unpack into the database)
    QStringList Tables; // pack: the tables, in order
    QString DataType; // pack: the descriptor's kind
    QString OrgCode; // pack: the sending unit's code; its name is read from D01
    QString To; // unpack: a new folder for the data files instead of the database
};

using TReport = std::function<void(const QString &)>;

// True when the job works on the database (and so needs a connection).
bool NeedsDatabase(const TPackageRequest &request);

// Runs the job; connection is null for jobs that need no database. Lines of
// output go to out. Throws TPackageError, db::Error or std::runtime_error.
void RunPackage(const TPackageRequest &request, db::Connection *connection, const TReport &out);

// The whole job: connects to the installation the request names when needed.
void RunPackageJob(const TPackageRequest &request, const TReport &out);

} // namespace packages
