// The system user's password is "admin" until an administrator changes it.
// Its salt and hash are made per installation, when the standard database is
// installed; the SQL scripts ship the user without a password.
#pragma once

namespace db { class Connection; }

inline constexpr const char *kInitialSystemPassword = "admin";

// Gives each system user whose stored password is empty, or is the one hash
// that earlier versions shipped for everybody, a new salted hash of "admin".
// Returns how many users got one.
int SetInitialSystemPassword(db::Connection &connection);
