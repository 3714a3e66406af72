// Salted PBKDF2 hashes of the lower-cased password, as stored in
// SYS_OPERATE.PASSWORD.
#include "rights/PasswordHash.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Turns QString text into std::string for gtest failure messages.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// Replaces one "$"-separated field of a stored hash text.
QString withField(const QString &stored, int index, const QString &value)
{
    // Field 0 is the scheme, 1 the iteration count, 2 the salt in hex and 3 the hash in hex.
    QStringList parts = stored.split(u'$');
    parts[index] = value;
    return parts.join(u'$');
}

TEST(PasswordHashTest, HashesHaveTheStoredFormat)
{
    // 32 hex digits hold a 16-byte salt and 64 hold a 32-byte key.
    static const QRegularExpression format(
        QStringLiteral("^pbkdf2-sha256\\$100000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    // The empty password, non-ASCII text and a '$' all still give four fields, since only the salt
    // and hash are written.
    for (const char *password : {"admin", "", "密码", "a b$c"}) {
        const QString stored = hashPassword(QString::fromUtf8(password));
        EXPECT_TRUE(format.match(stored).hasMatch()) << utf8(stored);
    }
}

TEST(PasswordHashTest, RoundTrip)
{
    for (const char *password : {"admin", "", "Secret-123", "密码测试", " padded ", "a$b"}) {
        const QString text = QString::fromUtf8(password);
        EXPECT_TRUE(verifyPassword(text, hashPassword(text))) << password;
    }
}

TEST(PasswordHashTest, ComparesWithoutRegardToCaseButOtherwiseExactly)
{
    const QString stored = hashPassword(QStringLiteral("Admin"));
    struct Case {
        const char *input;
        bool matches;
    };
    // Only letter case is ignored. Leading or trailing spaces, extra or missing characters and
    // look-alike digits all fail.
    const std::vector<Case> cases = {
        {"admin", true}, {"ADMIN", true}, {"Admin", true}, {"aDmIn", true},
        {"admin ", false}, {" admin", false}, {"admin1", false}, {"admi", false},
        {"", false}, {"adm1n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(verifyPassword(QString::fromUtf8(c.input), stored), c.matches) << c.input;
}

// Texts made by another PBKDF2-HMAC-SHA256 implementation (RFC 7914's
// vectors and Python's hashlib) verify, so the format is not private to us.
TEST(PasswordHashTest, VerifiesHashesOfOtherImplementations)
{
    struct Case {
        const char *password;
        const char *stored;
    };
    const std::vector<Case> cases = {
        {"password", "pbkdf2-sha256$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"PASSWORD", "pbkdf2-sha256$2$73616c74$ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"密码", "pbkdf2-sha256$1000$000102030405060708090a0b0c0d0e0f$"
                 "0eb776641d909d46a17f91b28d83d8c49c67a15577380da8ff711f7f4560d9bf"},
        // Upper-case hex reads the same.
        {"password", "pbkdf2-sha256$1$73616C74$120FB6CFFCF8B32C43E7225256C4F837A86548C92CCC35480805987CB70BE17B"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(verifyPassword(QString::fromUtf8(c.password), QString::fromLatin1(c.stored))) << c.stored;
}

TEST(PasswordHashTest, MalformedOrAlteredStoredTextsNeverMatch)
{
    const QString good = hashPassword(QStringLiteral("admin"));
    ASSERT_TRUE(verifyPassword(QStringLiteral("admin"), good));
    const QString salt = good.section(u'$', 2, 2);
    const QString key = good.section(u'$', 3, 3);
    QString flipped = key;
    // Changes the last hex digit of the key to a different digit, so exactly one nibble of the
    // stored hash differs.
    flipped[flipped.size() - 1] = key.endsWith(u'0') ? u'1' : u'0';

    struct Case {
        const char *what;
        QString stored;
    };
    // Each case keeps the correct password and alters one thing. The iteration count must be
    // written as exactly 100000, and salt and hash must be non-empty, even-length hex with the
    // hash at its full length.
    const std::vector<Case> cases = {
        {"empty", QString()},
        {"plain text password", QStringLiteral("admin")},
        {"other scheme", withField(good, 0, QStringLiteral("pbkdf2-sha1"))},
        {"missing field", good.section(u'$', 0, 2)},
        {"extra field", good + QStringLiteral("$00")},
        {"other iteration count", withField(good, 1, QStringLiteral("100001"))},
        {"zero iterations", withField(good, 1, QStringLiteral("0"))},
        {"negative iterations", withField(good, 1, QStringLiteral("-100000"))},
        {"signed iterations", withField(good, 1, QStringLiteral("+100000"))},
        {"leading zero", withField(good, 1, QStringLiteral("0100000"))},
        {"excessive iterations", withField(good, 1, QStringLiteral("99999999"))},
        {"text iterations", withField(good, 1, QStringLiteral("many"))},
        {"empty salt", withField(good, 2, QString())},
        {"odd salt", withField(good, 2, salt.chopped(1))},
        {"non-hex salt", withField(good, 2, QStringLiteral("zz") + salt.mid(2))},
        {"other salt", withField(good, 2, salt.mid(2) + salt.left(2))},
        {"empty hash", withField(good, 3, QString())},
        {"short hash", withField(good, 3, key.left(16))},
        {"truncated hash", withField(good, 3, key.chopped(2))},
        {"odd hash", withField(good, 3, key.chopped(1))},
        {"non-hex hash", withField(good, 3, QStringLiteral("g") + key.mid(1))},
        {"altered hash", withField(good, 3, flipped)},
        {"oversized hash", withField(good, 3, key.repeated(3))},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(verifyPassword(QStringLiteral("admin"), c.stored)) << c.what << ": " << utf8(c.stored);
}

TEST(PasswordHashTest, OnlyACompleteHashIsAHash)
{
    const QString stored = hashPassword(QStringLiteral("admin"));
    // Surrounding spaces are ignored, but any missing field, a zero iteration count, bad hex or
    // another scheme makes the text not a hash.
    const std::vector<std::pair<QString, bool>> cases = {
        {stored, true},
        {QStringLiteral(" ") + stored + QStringLiteral(" "), true},
        {QStringLiteral("pbkdf2-sha256$"), false},
        {QStringLiteral("pbkdf2-sha256$whatever"), false},
        {stored.left(stored.size() - 1), false},
        {withField(stored, 1, QStringLiteral("0")), false},
        {withField(stored, 2, QStringLiteral("zz")), false},
        {withField(stored, 0, QStringLiteral("md5")), false},
        {QStringLiteral("admin"), false},
        {QString(), false},
    };
    for (const auto &[text, hash] : cases)
        EXPECT_EQ(isPasswordHash(text), hash) << utf8(text);
}

TEST(PasswordHashTest, EachHashHasItsOwnSalt)
{
    // Two hashes of the same password differ in their salt, yet each verifies.
    const QString first = hashPassword(QStringLiteral("admin"));
    const QString second = hashPassword(QStringLiteral("admin"));
    EXPECT_NE(first, second);
    EXPECT_NE(first.section(u'$', 2, 2), second.section(u'$', 2, 2));
    EXPECT_TRUE(verifyPassword(QStringLiteral("admin"), first));
    EXPECT_TRUE(verifyPassword(QStringLiteral("admin"), second));
}

} // namespace
