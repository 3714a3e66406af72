#include "rights/InitialPassword.h"

#include "platform/Database.h"
#include "rights/PasswordHash.h"

namespace {
// The hash of "admin" that every installation of earlier versions received,
// salt included; replacing it keeps the password and drops the shared salt.
const char *const kFormerlyShippedHash =
    "pbkdf2-sha256$100000$ff82cca9a3baa4bfa303ba6e97244f84$612a0578dc8850bac2cc6dbb71aad44f00357f678c6ba333317b70a385119bc5";
} // namespace

int SetInitialSystemPassword(db::Connection &connection)
{
    db::Query query(connection, QStringLiteral("UPDATE sys_operate SET password = :HASH WHERE issystem = 1 "
                                               "AND (COALESCE(password, '') = '' OR password = :SHIPPED)"));
    query.bind(QStringLiteral("HASH"), hashPassword(QLatin1String(kInitialSystemPassword)))
        .bind(QStringLiteral("SHIPPED"), QLatin1String(kFormerlyShippedHash))
        .exec();
    return query.rowsAffected();
}
