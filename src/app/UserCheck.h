// The user check of the login: the user whose login name matches without
// regard to letter case and whose stored hash matches the password, with the
// organisation that bounds what the user sees.
#pragma once

#include "context/User.h"

#include <optional>

namespace db { class Connection; }

// Nothing when no user matches. A system user's organisation is the top
// one; a non-system user whose organisation is gone gets OrgName "NoOrg".
std::optional<TUser> CheckUser(db::Connection &connection, const QString &userLog, const QString &password);
