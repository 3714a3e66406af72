// The database role the programs log in as, and the local server's superuser
// that makes it. The role owns the system's database and everything in it
// and has no other right: no superuser, no CREATEDB or CREATEROLE, no
// membership in the roles that read or write server files or run programs.
// Its password is random per installation and reaches the server only as a
// SCRAM verifier.
#pragma once

#include "platform/Database.h"

namespace dbrole {

// The superuser has no password: it logs in only through the server's
// private socket in the data folder, as the server's own user or the user
// who started the launcher (see docs/dbhost.md).
inline constexpr const char *Superuser = "SYSTEM";
// The role a new installation's programs log in as.
inline constexpr const char *ProgramRole = "tessaly";

// 24 letters and digits from the system's secure random source (about
// 140 bits).
QString newPassword();

// The superuser's settings for the local server whose data folder is dataDir.
db::ConnectionSettings superuserSettings(const QString &dataDir, int port, const QString &database);

bool isSuperuser(db::Connection &connection);

// Creates the role, or resets an existing one, to LOGIN and nothing more,
// with the password given. Run as a superuser. Throws db::Error, or
// svc::TAppError (Refused) for a name that is not plain (db::IsPlainName).
void ensureRole(db::Connection &superuser, const QString &role, const QString &password);

// Gives the connected database, its schemas and every object in them to the
// role, so that it can change the metadata store's tables, vacuum them and
// dump them. Run as a superuser connected to that database.
void giveDatabase(db::Connection &superuser, const QString &role);

} // namespace dbrole
