// Backup and restore of the whole database through pg_dump/pg_restore,
// with the connection values of the configuration. The password travels in
// the child's environment, never on its command line; the exit code and the
// output file are checked, and a failed dump leaves no file behind.
#pragma once

#include "context/Configuration.h"

#include <QString>

class DatabaseDump {
public:
    explicit DatabaseDump(const TConfiguration &configuration) : m_config(configuration) {}

    // Writes the dump through svc::WriteCompleteFile: it replaces target
    // only when pg_dump succeeded. Throws svc::TAppError with the tool's
    // message otherwise.
    void backup(const QString &target) const;
    // Replaces the database's contents with those of the dump file.
    void restore(const QString &source) const;

    // The PostgreSQL program of that name: $TESSALY_PG_BINDIR, Debian's
    // folder for version 15, then the PATH.
    static QString tool(const QString &name);

private:
    void run(const QString &program, const QStringList &arguments) const;

    TConfiguration m_config;
};
