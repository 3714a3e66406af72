// What a backup may bring into the database. A backup file is data from
// outside: a crafted one can hold functions, triggers, CHECK constraints or
// statements that would run while it loads. Before a restore its table of
// contents (pg_restore --list) is read and everything that is not the
// system's own schema is refused by name; the system's own functions are
// left out (the installation keeps its own); and every statement the
// restore will send is read first and must be of the forms a dump of the
// system's schema consists of, calling only harmless built-in functions and
// the system's own.
#pragma once

#include "platform/SchemaInstaller.h"

#include <QIODevice>
#include <QSet>
#include <QStringList>
#include <vector>

namespace backup {

// One line of pg_restore --list: "<id>; <oid> <oid> <KIND> <schema> <name> <owner>".
struct TArchiveEntry {
    QString Line;
    QString Kind; // "TABLE", "TABLE DATA", "FUNCTION", ...; empty for a kind not known here
    QString Schema;
    QString Name; // "a01", "lcase(text)", "a01 a01_pkey" (table and constraint)
};

std::vector<TArchiveEntry> ReadArchiveList(const QByteArray &listing);

// The tables a model names: the "name" column of os_table's rows in a
// data-only script of that table (pg_restore --data-only --table=os_table).
QSet<QString> ModelTables(const QByteArray &dataScript);

struct TArchiveReview {
    QStringList Refused; // what the schema does not have, "FUNCTION public.f()"
    QStringList Listing; // the list to restore: the system's functions commented out
    QSet<QString> Tables; // the tables of the backup, lower case
};

// tables: the system's own tables and those the backup's model names.
TArchiveReview ReviewArchive(
    const std::vector<TArchiveEntry> &entries, const SchemaInstaller::Objects &own, const QSet<QString> &modelTables);

// The first statement of a restore script that is not one of a dump of the
// system's schema (shortened), or empty. COPY data is skipped, never read
// as SQL.
QString ScriptProblem(QIODevice &script, const SchemaInstaller::Objects &own, const QSet<QString> &tables);

} // namespace backup
