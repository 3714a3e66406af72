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

    // Which program's defaults apply to absent keys.
    enum class Program { Main, Updater };

    static constexpr const char *FileName = "statistics.ini";
    static constexpr const char *Section = "ValidDataBase";

    // Reads <folder>/statistics.ini with the program's defaults. For the main
    // program it also copies Fetch, ChangeDegree and InitRecordCount into
    // info, stopping silently at the first value that is not a number.
    // Throws when PORT is not a port number (never falls back to the default)
    // and when the file's encoding cannot be read.
    static TConfiguration read(const QString &folder, Program program, TSystemInfo *info = nullptr);

    // Installation kind by the trimmed plain name; an absent key means
    // stand-alone, and so does a name that matches no kind.
    TVersionType versionType() const;

    // The connection string of the configured provider, built exactly as the
    // original clients expect it (the updater's ODBC form lacks MaxVarcharSize).
    QString connectionString(Program program = Program::Main) const;
    // The libpq ping string for the configured database.
    QString pingString() const;
    // The connection string turned into settings for our database layer.
    db::ConnectionSettings connectionSettings(Program program = Program::Main) const;

    // Writes one key (plain value) and leaves every other line as it was.
    static void writeKey(const QString &folder, const QString &key, const QString &value);
};

// The installation folder holding statistics.ini: the one given, else the
// one $TESSALY_HOME names, else the folder of the running program.
QString InstallationFolder(const QString &given = {});

// Settings parsed back out of a connection string of either provider; a
// PORT that is not a port number throws.
db::ConnectionSettings settingsFromConnectionString(const QString &connectionString);
