// statistics.ini: the database settings shared by the main program and the
// updater, all in section ValidDataBase.
#pragma once

#include "context/SystemInfo.h"
#include "platform/Database.h"

#include <QString>

struct TConfiguration {
    QString Provider;
    QString Driver;
    QString ServerName;
    QString Database;
    QString LogId;
    QString LogPassword; // plain
    QString Port;
    QString UserName;
    QString VersionType; // plain name, as read
    // StatementTimeout: seconds a statement stored in the database (report
    // cells, measures, saved searches) may run before the server stops it.
    int StatementTimeoutSeconds = 300;
    // The installation folder the file was read from; empty for a
    // configuration made in code.
    QString Folder;

    // Which program's defaults apply to absent keys.
    enum class Program { Main, Updater };

    static constexpr const char *FileName = "statistics.ini";
    static constexpr const char *Section = "ValidDataBase";

    // Reads <folder>/statistics.ini with the program's defaults. For the main
    // program it also copies Fetch, ChangeDegree and InitRecordCount into
    // info, stopping silently at the first value that is not a number.
    // Throws when PORT is not a port number (never falls back to the default),
    // when the file's encoding cannot be read, and when the file is not a
    // regular file of the installation folder's owner (a link, a pipe, a
    // folder, another user's file): it names where the password goes.
    static TConfiguration read(const QString &folder, Program program, TSystemInfo *info = nullptr);

    // Installation kind by the trimmed plain name; an absent key means
    // stand-alone, and so does a name that matches no kind.
    TVersionType versionType() const;

    // The connection string of the configured provider, built exactly as the
    // original clients expect it (the updater's ODBC form lacks MaxVarcharSize).
    QString connectionString(Program program = Program::Main) const;
    // Whether ServerName names this machine: then the server is the
    // installation's own, reached only through the private socket in its
    // data folder (never over TCP, where any local program may answer).
    bool namesLocalServer() const;
    // The libpq ping string for the configured database.
    QString pingString() const;
    // The connection string turned into settings for our database layer;
    // for the installation's own server (a configuration read from a folder
    // naming this machine), through its private socket.
    db::ConnectionSettings connectionSettings(Program program = Program::Main) const;

    // Writes one key (plain value) and leaves every other line as it was;
    // refuses a file that read() refuses.
    static void writeKey(const QString &folder, const QString &key, const QString &value);
};

// The installation folder holding statistics.ini: the one given, else the
// one $TESSALY_HOME names, else the folder of the running program.
QString InstallationFolder(const QString &given = {});

// Settings parsed back out of a connection string of either provider; a
// PORT that is not a port number throws.
db::ConnectionSettings settingsFromConnectionString(const QString &connectionString);
