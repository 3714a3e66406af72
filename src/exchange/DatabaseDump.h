// Backup and restore of the whole database through pg_dump/pg_restore,
// with the connection values of the configuration. The password travels in
// the child's environment, never on its command line; files are passed as
// absolute paths after "--", so a file named like an option stays a file;
// the tools read nothing from standard input. The exit code and the output
// file are checked, and a failed dump leaves no file behind.
//
// A backup file comes from outside: restore reads it before loading it
// (BackupCheck.h) and refuses what is not the system's own schema, and
// removes what the database's role added outside that schema, so that
// nothing of the file and nothing planted in the database runs while the
// data loads.
#pragma once

#include "context/Configuration.h"

#include <QString>

class DatabaseDump {
public:
    explicit DatabaseDump(const TConfiguration &configuration) : m_config(configuration) {}

    // Writes the dump in the installation's private work folder and moves
    // it to target only when pg_dump succeeded. Throws svc::TAppError with
    // the tool's message otherwise.
    void backup(const QString &target) const;
    // Replaces the database's contents with those of the dump file.
    // Throws svc::TAppError (Refused) naming what the file holds beyond the
    // system's schema; nothing is changed then.
    void restore(const QString &source) const;

    // The PostgreSQL program of that name: $TESSALY_PG_BINDIR, Debian's
    // folder for version 15, then the PATH.
    static QString tool(const QString &name);

private:
    void run(const QString &program, const QStringList &arguments) const;
    QStringList connectionArguments() const;

    TConfiguration m_config;
};
