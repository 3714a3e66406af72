// Names that go into a statement's text. Tables, columns and roles take no
// parameters, so a name read from a package, a file or a stored row is
// checked here before it becomes SQL; every place that builds a statement
// from such a name goes through these.
#pragma once

#include <QString>
#include <QStringView>

namespace db {

class Connection;

// A letter, then letters, digits and "_", at most 63 characters (the
// server cuts longer names, so two different names could meet).
bool IsPlainName(QStringView name);
// The name itself when plain, written unquoted so that the server folds it
// as it did when the table was made; otherwise throws svc::TAppError
// (Refused) saying what the name is (e.g. "表名").
QString PlainName(const QString &name, const QString &what);
// The name in double quotes, keeping its case, inner quotes doubled: for a
// name the server's catalogue gave (a column of a table), which need not be
// plain.
QString QuotedName(const QString &name);
// PlainName of a table that exists; throws svc::TAppError (Refused) when it
// does not.
QString ExistingTable(Connection &connection, const QString &name, const QString &what);

} // namespace db
