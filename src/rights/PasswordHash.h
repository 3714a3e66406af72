// Password hashing for SYS_OPERATE.PASSWORD. The login compares passwords
// without regard to letter case, so the lower-cased password is what gets
// hashed: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (PBKDF2-HMAC-
// SHA256 over the UTF-8 text, 16-byte random salt, 32-byte key).
#pragma once

#include <QString>

inline constexpr int kPasswordHashIterations = 100000;

// A new salted hash of the lower-cased password. Throws std::runtime_error
// only when the random source or OpenSSL fails.
QString hashPassword(const QString &password);

// True when the lower-cased password matches the stored hash text. Malformed
// stored text (a plain-text password, a damaged field) never matches; never
// throws.
bool verifyPassword(const QString &password, const QString &stored);

// True only for a complete, well-formed hash text that verifyPassword can
// use; a text that merely starts like one is not a hash.
bool isPasswordHash(const QString &text);
