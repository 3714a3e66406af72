/*
 * Hashes and checks passwords in the text form the header gives. hashPassword draws a random salt
 * and derives a PBKDF2 key, parseHash splits and checks a stored text, and verifyPassword derives
 * again with the parsed salt and iteration count and compares. derive and parseHash serve both
 * paths, so a text isPasswordHash accepts is exactly one verifyPassword can use.
 */
#include "rights/PasswordHash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <stdexcept>

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// Bounds for stored texts: a damaged or hostile field must not make the
// check run for minutes or allocate without limit.
constexpr int kMaxIterations = 10000000;
constexpr int kMaxSaltBytes = 64;

std::optional<QByteArray> derive(const QString &password, const QByteArray &salt, int iterations, int length)
{
    // Lower-casing here, where every key is derived, is what makes "Admin" and "admin" give the
    // same key.
    const QByteArray secret = password.toLower().toUtf8();
    QByteArray key(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return std::nullopt;
    return key;
}

// Strict hex (either case) of minBytes to maxBytes bytes.
std::optional<QByteArray> fromHex(const QString &text, int minBytes, int maxBytes)
{
    // Lengths are in characters, two per byte: the salt's bounds of 1 to 64 bytes allow 2 to 128
    // characters, and the key needs exactly 64.
    if (text.size() % 2 != 0 || text.size() < 2 * minBytes || text.size() > 2 * maxBytes)
        return std::nullopt;
    for (QChar c : text) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return std::nullopt;
    }
    // QByteArray::fromHex skips characters it does not know, so only the checks above make a
    // damaged text fail.
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

QString hashPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for the password salt");
    const auto key = derive(password, salt, kPasswordHashIterations, kKeyBytes);
    if (!key)
        throw std::runtime_error("password hashing failed");
    return kScheme + u'$' + QString::number(kPasswordHashIterations) + u'$'
        + QString::fromLatin1(salt.toHex()) + u'$' + QString::fromLatin1(key->toHex());
}

namespace {

struct ParsedHash {
    int iterations;
    QByteArray salt;
    QByteArray key;
};

std::optional<ParsedHash> parseHash(const QString &stored)
{
    const QStringList parts = stored.trimmed().split(u'$');
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return std::nullopt;
    // Digits only: no sign, blank or leading zero.
    const QString &count = parts.at(1);
    // Eight digits at most keeps toInt from overflowing, and kMaxIterations itself has eight;
    // "0100000" is refused for its leading zero.
    if (count.isEmpty() || count.size() > 8 || count.startsWith(u'0'))
        return std::nullopt;
    for (QChar c : count)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int iterations = count.toInt();
    if (iterations < 1 || iterations > kMaxIterations)
        return std::nullopt;
    const auto salt = fromHex(parts.at(2), 1, kMaxSaltBytes);
    const auto key = fromHex(parts.at(3), kKeyBytes, kKeyBytes);
    if (!salt || !key)
        return std::nullopt;
    return ParsedHash{iterations, *salt, *key};
}

} // namespace

bool isPasswordHash(const QString &text)
{
    try {
        // Anything thrown while parsing counts as not a hash, so this never throws.
        return parseHash(text).has_value();
    } catch (...) {
        return false;
    }
}

bool verifyPassword(const QString &password, const QString &stored)
{
    try {
        const auto hash = parseHash(stored);
        if (!hash)
            return false;
        const auto actual = derive(password, hash->salt, hash->iterations, kKeyBytes);
        // Both keys are 32 bytes (fromHex demands exactly kKeyBytes), so the constant-time compare
        // never reads past either.
        return actual && CRYPTO_memcmp(actual->constData(), hash->key.constData(), size_t(kKeyBytes)) == 0;
    } catch (...) {
        return false;
    }
}
