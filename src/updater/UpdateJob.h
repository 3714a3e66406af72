// The administration tool's update job: build an update folder from files
// and SQL scripts, and run the update a folder holds against an installation.
#pragma once

#include <QStringList>
#include <functional>

namespace updater {

struct TPackRequest {
    QString Folder; // new (or empty) folder to build
    QStringList Files; // copied into the folder, each a Copy item
    QStringList SqlScripts; // each an SqlData item holding the script's text
    QString Version; // DatabaseVersion
    QString Title; // ExeTitle and Remarks
    QString Destination = QStringLiteral("$InstallDir$"); // where the files go
};

struct TRunRequest {
    QString Folder; // the update folder, holding update.xml
    QString Home; // the installation; empty: the registry entry update.xml names
};

using TReport = std::function<void(const QString &)>;

// Throws TUpdateError: a folder that is not new or empty, a file or script
// that cannot be read, a script that is not UTF-8, nothing to pack.
void PackUpdate(const TPackRequest &request, const TReport &out);

// Runs the update; lines of output go to out with the percentage of items
// done. Returns the number of failed items. Throws TUpdateError when the
// folder has no readable update.xml or no installation folder is known.
int RunUpdate(const TRunRequest &request, const TReport &out);

} // namespace updater
