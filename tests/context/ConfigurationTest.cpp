/*
 * Tests of TConfiguration, which reads the [ValidDataBase] section of statistics.ini in an
 * installation folder and turns it into connection strings, a ping string and
 * db::ConnectionSettings. A key missing from the file falls back to a default for Main or for
 * Updater. A port that is not a number, an unread encoding or a file that is not the owner's
 * regular file throws svc::TAppError instead. Each test writes its own file in its own temporary
 * folder. The scrambler that hides VersionType is checked alongside.
 */
#include "context/Configuration.h"
#include "context/Scrambler.h"
#include "platform/AppError.h"
#include "platform/Gbk.h"
#include "support/FileImpostors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The body follows the section header and is written GBK-encoded with CRLF line ends. Opening
// WriteOnly truncates, so a test may rewrite one folder's file between cases. The ASSERT inside
// this void helper only returns from the helper.
void writeIni(const QString &folder, const QString &body)
{
    QFile file(folder + QStringLiteral("/statistics.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gbk::encode(QStringLiteral("[ValidDataBase]\r\n") + body));
}

// Each stored value must unscramble to its plain form and scramble back to exactly the stored
// form; an empty value stays empty.
TEST(ScramblerTest, DecodesKnownStoredValuesAndRoundTrips)
{
    // Stored forms worked out by hand from the key walk k = n + 11, k = (k + i) mod 19.
    const std::vector<std::pair<QString, QString>> known = {
        {QStringLiteral("TMGM7QF"), QStringLiteral("TOLVERN")},
        {QStringLiteral("uqM__ecT"), QStringLiteral("vtSingle")},
        {QString(), QString()},
    };
    for (const auto &[stored, plain] : known) {
        EXPECT_EQ(scrambler::unscramble(stored), plain) << stored.toStdString();
        EXPECT_EQ(scrambler::scramble(plain), stored) << plain.toStdString();
    }
    // Character codes wrap modulo 256.
    const QString low(1, QChar(1));
    // A character code below the key wraps around within 0 to 255 instead of going negative, and
    // unscrambling undoes the wrap.
    EXPECT_EQ(scrambler::scramble(low), QString(1, QChar(244)));
    EXPECT_EQ(scrambler::unscramble(scrambler::scramble(low)), low);
}

// Each key is taken from the file when present and from the program's own default when not. Main
// and Updater differ in Database, LogId and the default port, 54321 against 50321. A folder with
// no file gives all defaults and no error.
TEST(ConfigurationTest, DefaultsApplyKeyByKeyForEachProgram)
{
    QTemporaryDir dir;
    writeIni(dir.path(), QStringLiteral("ServerName=db-host\r\nPORT=6000\r\n"));
    const auto main = TConfiguration::read(dir.path(), TConfiguration::Program::Main);
    const auto updater = TConfiguration::read(dir.path(), TConfiguration::Program::Updater);

    EXPECT_EQ(main.ServerName, QStringLiteral("db-host"));
    EXPECT_EQ(main.Port, QStringLiteral("6000"));
    EXPECT_EQ(main.Provider, QStringLiteral("MSDASQL.1"));
    EXPECT_EQ(main.Driver, QStringLiteral("{Halvard ODBC driver}"));
    EXPECT_EQ(main.Database, QStringLiteral("QDRM"));
    EXPECT_EQ(main.LogId, QStringLiteral("sa"));
    EXPECT_EQ(main.UserName, QStringLiteral("admin"));
    // No fixed password: each installation's own is in its file.
    EXPECT_EQ(main.LogPassword, QString());

    EXPECT_EQ(updater.ServerName, QStringLiteral("db-host"));
    EXPECT_EQ(updater.Database, QStringLiteral("NTV"));
    EXPECT_EQ(updater.LogId, QStringLiteral("SYSTEM"));
    EXPECT_EQ(updater.LogPassword, QString());

    QTemporaryDir empty;
    const auto none = TConfiguration::read(empty.path(), TConfiguration::Program::Updater);
    EXPECT_EQ(none.ServerName, QStringLiteral("LOCALHOST"));
    EXPECT_EQ(none.Port, QStringLiteral("50321"));
    EXPECT_EQ(TConfiguration::read(empty.path(), TConfiguration::Program::Main).Port, QStringLiteral("54321"));
}

// VersionType is compared after unscrambling and trimming, so " vtArea " counts. A key that is
// absent, or stored unscrambled so that it matches no kind, gives vtSingle. The TSystemInfo
// pointer is the optional output for these values.
TEST(ConfigurationTest, InstallationKindComesFromTheScrambledName)
{
    struct Case {
        QString body;
        TVersionType expected;
    };
    const std::vector<Case> cases = {
        {QString(), TVersionType::vtSingle}, // absent key
        {QStringLiteral("VersionType=") + scrambler::scramble(QStringLiteral("vtNetWorkClient")),
         TVersionType::vtNetWorkClient},
        {QStringLiteral("VersionType=") + scrambler::scramble(QStringLiteral(" vtArea ")), TVersionType::vtArea},
        {QStringLiteral("VersionType=vtNetWorkServer"), TVersionType::vtSingle}, // stored unscrambled: no kind
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        writeIni(dir.path(), c.body);
        TSystemInfo info;
        TConfiguration::read(dir.path(), TConfiguration::Program::Main, &info);
        EXPECT_EQ(info.VersionType, c.expected) << c.body.toStdString();
    }
}

// Fetch, ChangeDegree and InitRecordCount are read in that order. The first present value that is
// not a number stops the reading, so it and every later key keep the defaults 5000, 10 and 1000. A
// missing key does not stop it: in the last case InitRecordCount is still read.
TEST(ConfigurationTest, TuningValuesStopAtTheFirstValueThatIsNotANumber)
{
    struct Case {
        QString body;
        int fetch, changeDegree, initRecordCount;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Fetch=7\r\nChangeDegree=8\r\nInitRecordCount=9"), 7, 8, 9},
        {QStringLiteral("Fetch=7\r\nChangeDegree=x\r\nInitRecordCount=9"), 7, 10, 1000},
        {QStringLiteral("Fetch=abc\r\nChangeDegree=8\r\nInitRecordCount=9"), 5000, 10, 1000},
        {QStringLiteral("InitRecordCount=9"), 5000, 10, 9},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        writeIni(dir.path(), c.body);
        TSystemInfo info;
        TConfiguration::read(dir.path(), TConfiguration::Program::Main, &info);
        EXPECT_EQ(info.Fetch, c.fetch) << c.body.toStdString();
        EXPECT_EQ(info.ChangeDegree, c.changeDegree) << c.body.toStdString();
        EXPECT_EQ(info.InitRecordCount, c.initRecordCount) << c.body.toStdString();
    }
}

// Stored statements always run under a time-out: a value that is not a
// positive number keeps the default of five minutes.
TEST(ConfigurationTest, StatementTimeoutComesFromTheFileAndIsNeverOff)
{
    // The value is in seconds and is multiplied by 1000, so 2 gives 2000. Zero, a negative number,
    // text or an absent key keep 300000. 99999999 is capped at 86400000, one day.
    const struct {
        QString body;
        int milliseconds;
    } cases[] = {
        {QStringLiteral("StatementTimeout=2"), 2000},
        {QStringLiteral("StatementTimeout=0"), 300000},
        {QStringLiteral("StatementTimeout=-5"), 300000},
        {QStringLiteral("StatementTimeout=soon"), 300000},
        {QStringLiteral("StatementTimeout=99999999"), 86400000},
        {QStringLiteral("ServerName=a"), 300000},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        writeIni(dir.path(), c.body);
        const db::ConnectionSettings settings =
            TConfiguration::read(dir.path(), TConfiguration::Program::Main).connectionSettings();
        EXPECT_EQ(settings.storedStatementTimeoutMs, c.milliseconds) << c.body.toStdString();
    }
}

// The provider decides which of two string forms is built. The Updater form of the first lacks
// MaxVarcharSize, and the port always follows "PORT=" after a space.
TEST(ConfigurationTest, ConnectionStringsAreBuiltExactly)
{
    TConfiguration c;
    c.Provider = QStringLiteral("MSDASQL.1");
    c.Driver = QStringLiteral("{Halvard ODBC driver}");
    c.ServerName = QStringLiteral("LOCALHOST");
    c.Database = QStringLiteral("Tessaly2007");
    c.LogId = QStringLiteral("SYSTEM");
    c.LogPassword = QStringLiteral("TOLVERN");
    c.Port = QStringLiteral("54321");

    EXPECT_EQ(c.connectionString(),
              QStringLiteral("Provider=MSDASQL.1;DRIVER={Halvard ODBC driver};Extended Properties='';PWD=TOLVERN;"
                             "Persist Security Info=True;UID=SYSTEM;MaxVarcharSize=8000 ;DATABASE=Tessaly2007;"
                             "SERVER=LOCALHOST;PORT= 54321"));
    EXPECT_EQ(c.connectionString(TConfiguration::Program::Updater),
              QStringLiteral("Provider=MSDASQL.1;DRIVER={Halvard ODBC driver};Extended Properties='';PWD=TOLVERN;"
                             "Persist Security Info=True;UID=SYSTEM;DATABASE=Tessaly2007;SERVER=LOCALHOST;PORT= 54321"));

    c.Provider = QStringLiteral("SQLOLEDB.1");
    EXPECT_EQ(c.connectionString(),
              QStringLiteral("Provider=SQLOLEDB.1;Password=TOLVERN;Persist Security Info=True;;User ID=SYSTEM;"
                             "Initial Catalog=Tessaly2007;Data Source=LOCALHOST;Use Procedure for Prepare=1;"
                             "Auto Translate=True;Packet Size=4096;Workstation ID=LOCALHOST;"
                             "Use Encryption for Data=False;Tag with column collation when possible=False"));

    // The provider comparison is exact, so a lower-case OLE DB name falls back to the first form.
    c.Provider = QStringLiteral("sqloledb.1"); // the comparison is exact
    EXPECT_TRUE(c.connectionString().contains(QStringLiteral(";PORT= 54321")));
}

// Both string forms parse back to the same host, database, user and password. "(local)" becomes
// "localhost" for a configuration built in code. The OLE DB form carries no port, so it gets
// 54321.
TEST(ConfigurationTest, BothConnectionStringsTurnIntoTheSameSettings)
{
    TConfiguration c;
    c.Driver = QStringLiteral("{Halvard ODBC driver}");
    c.ServerName = QStringLiteral("(local)");
    c.Database = QStringLiteral("党员库");
    c.LogId = QStringLiteral("SYSTEM");
    c.LogPassword = QStringLiteral("pa ss");
    c.Port = QStringLiteral("6001");
    for (const char *provider : {"MSDASQL.1", "SQLOLEDB.1"}) {
        c.Provider = QLatin1String(provider);
        const db::ConnectionSettings s = c.connectionSettings();
        EXPECT_EQ(s.host, QStringLiteral("localhost")) << provider;
        EXPECT_EQ(s.database, c.Database) << provider;
        EXPECT_EQ(s.user, c.LogId) << provider;
        EXPECT_EQ(s.password, c.LogPassword) << provider;
        EXPECT_EQ(s.port, provider == std::string("MSDASQL.1") ? 6001 : 54321) << provider;
    }
}

// writeKey rewrites one key and leaves the others as they were. The ping string then shows the new
// server together with the Main defaults, and the empty password appears as ''.
TEST(ConfigurationTest, WriteKeyChangesOnlyThatKey)
{
    QTemporaryDir dir;
    writeIni(dir.path(), QStringLiteral("UserName=张三\r\nServerName=a\r\n"));
    TConfiguration::writeKey(dir.path(), QStringLiteral("ServerName"), QStringLiteral("192.168.1.9"));
    const auto c = TConfiguration::read(dir.path(), TConfiguration::Program::Main);
    EXPECT_EQ(c.UserName, QStringLiteral("张三"));
    EXPECT_EQ(c.ServerName, QStringLiteral("192.168.1.9"));
    EXPECT_EQ(c.pingString(), QStringLiteral("user=sa password='' port=54321 host=192.168.1.9 dbname=QDRM"));
}

// The ping logs in as the configuration says; values that libpq would split
// or misread are quoted.
TEST(ConfigurationTest, PingStringCarriesTheConfiguredLogin)
{
    struct Case {
        const char *user, *password, *database;
        const char *expected;
    };
    // The fields come in a fixed order: user, password, port, host, dbname. An empty value becomes
    // '', a value with a space is quoted, and a single quote or backslash inside quotes gets a
    // backslash. For example, o'neil becomes 'o\'neil'.
    const std::vector<Case> cases = {
        {"tessaly", "Ab3xY9", "Tessaly2007", "user=tessaly password=Ab3xY9 port=6001 host=localhost dbname=Tessaly2007"},
        {"tessaly", "", "Tessaly2007", "user=tessaly password='' port=6001 host=localhost dbname=Tessaly2007"},
        {"tessaly", "a b", "党员 库", "user=tessaly password='a b' port=6001 host=localhost dbname='党员 库'"},
        {"o'neil", "back\\slash", "db", "user='o\\'neil' password='back\\\\slash' port=6001 host=localhost dbname=db"},
    };
    for (const Case &c : cases) {
        TConfiguration config;
        config.LogId = QString::fromUtf8(c.user);
        config.LogPassword = QString::fromUtf8(c.password);
        config.Database = QString::fromUtf8(c.database);
        config.Port = QStringLiteral("6001");
        config.ServerName = QStringLiteral("localhost");
        EXPECT_EQ(config.pingString(), QString::fromUtf8(c.expected)) << c.user << " " << c.password;
    }
}

// statistics.ini as an administrator may leave it: a port that is no number,
// the file saved as UTF-8 with or without a byte-order mark, or in an
// encoding that is not read. Each is read right or refused with a message
// naming the key or the encoding; nothing falls back to a default.
TEST(ConfigurationTest, PortAndFileEncodingAreReadRightOrRefusedByName)
{
    // %1 is replaced by each case's port text before encoding.
    const QString body = QStringLiteral("[ValidDataBase]\r\nPORT=%1\r\nUserName=张三\r\n");
    const QByteArray bom("\xEF\xBB\xBF");
    struct Case {
        const char *name;
        QByteArray bytes;
        QString port; // expected when read
        QString refusal; // expected part of the message when refused
    };
    // GBK, UTF-8 and UTF-8 with a byte-order mark are read. A bad, empty or out-of-range PORT is
    // refused with the key and its value quoted. UTF-16 is refused by the encoding's name, and a
    // UTF-8 mark over bytes that are not UTF-8 is refused rather than read as GBK.
    const std::vector<Case> cases = {
        {"GBK", gbk::encode(body.arg(6000)), QStringLiteral("6000"), {}},
        {"UTF-8", body.arg(6001).toUtf8(), QStringLiteral("6001"), {}},
        {"UTF-8 with BOM", bom + body.arg(6002).toUtf8(), QStringLiteral("6002"), {}},
        {"PORT=abc", gbk::encode(body.arg(QStringLiteral("abc"))), {}, QStringLiteral("PORT“abc”")},
        {"PORT empty", gbk::encode(body.arg(QString())), {}, QStringLiteral("PORT“”")},
        {"PORT out of range", gbk::encode(body.arg(70000)), {}, QStringLiteral("PORT“70000”")},
        {"PORT=abc in UTF-8 with BOM", bom + body.arg(QStringLiteral("abc")).toUtf8(), {}, QStringLiteral("PORT“abc”")},
        {"UTF-16",
            QByteArray("\xFF\xFE")
                + QByteArray(reinterpret_cast<const char *>(body.arg(6003).utf16()), body.arg(6003).size() * 2),
            {}, QStringLiteral("UTF-16")},
        {"BOM over GBK bytes", bom + gbk::encode(body.arg(6004)), {}, QStringLiteral("UTF-8")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("statistics.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        // Whether read succeeds or throws, the case's refusal text says which was expected. A
        // successful read must also carry its port through to connectionSettings.
        try {
            const auto config = TConfiguration::read(dir.path(), TConfiguration::Program::Main);
            EXPECT_TRUE(c.refusal.isEmpty()) << "read, port " << config.Port.toStdString();
            EXPECT_EQ(config.Port, c.port);
            EXPECT_EQ(config.UserName, QStringLiteral("张三"));
            EXPECT_EQ(config.connectionSettings().port, c.port.toInt());
        } catch (const svc::TAppError &e) {
            EXPECT_FALSE(c.refusal.isEmpty()) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.refusal)) << e.what();
        }
    }
}

// A connection string with a port that is no number is refused; only one
// without a port (the OLE DB form) takes the default.
TEST(ConfigurationTest, ConnectionStringPortIsANumberOrAbsent)
{
    // The number after "PORT=" is read past the leading space. A string with no port takes 54321,
    // while a port that is text, empty or zero throws.
    EXPECT_EQ(settingsFromConnectionString(QStringLiteral("SERVER=h;PORT= 6005")).port, 6005);
    EXPECT_EQ(settingsFromConnectionString(QStringLiteral("Data Source=h")).port, 54321);
    for (const char *text : {"SERVER=h;PORT= abc", "SERVER=h;PORT= ", "SERVER=h;PORT=0"})
        EXPECT_THROW(settingsFromConnectionString(QLatin1String(text)), svc::TAppError) << text;
}

// A configuration read from an installation folder reaches a server on this
// machine only through the private socket in the folder's data folder, and
// only when the process there runs as the server's user (postgres when the
// launcher runs as root, else the launcher's own user); a server elsewhere is
// reached as named.
TEST(ConfigurationTest, TheLocalServerIsReachedOnlyThroughTheInstallationsSocket)
{
    // The socket folder is the data folder below the installation folder. The required peer is a
    // fixed server account when the test runs as root, and the current user's own name otherwise.
    QTemporaryDir dir;
    const QString socketFolder = dir.path() + QStringLiteral("/halvard/4.1/data");
    const QString serverUser =
        ::geteuid() == 0 ? QStringLiteral("postgres") : QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    struct Case {
        const char *server;
        bool local;
    };
    // Every local spelling counts: both cases of the name, "(local)", the IPv4 and IPv6 loopback
    // addresses and an empty name. Any other server passes through unchanged.
    const std::vector<Case> cases = {
        {"LOCALHOST", true},
        {"localhost", true},
        {"(local)", true},
        {"127.0.0.1", true},
        {"::1", true},
        {"", true},
        {"db-host", false},
        {"192.168.1.9", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        writeIni(dir.path(),
            QStringLiteral("ServerName=%1\r\nPORT=6001\r\nLogId=tessaly\r\nDatabase=Tessaly2007\r\n")
                .arg(QLatin1String(c.server)));
        // Both programs must agree. A local server is reached through the socket folder with a
        // required peer; a remote one gets no peer in either the settings or the ping string.
        for (const auto program : {TConfiguration::Program::Main, TConfiguration::Program::Updater}) {
            const TConfiguration config = TConfiguration::read(dir.path(), program);
            const db::ConnectionSettings s = config.connectionSettings(program);
            EXPECT_EQ(s.host, c.local ? socketFolder : QLatin1String(c.server));
            EXPECT_EQ(s.requirePeer, c.local ? serverUser : QString());
            EXPECT_EQ(s.port, 6001);
            const QString ping = config.pingString();
            EXPECT_EQ(ping.contains(QStringLiteral(" host=") + socketFolder), c.local) << ping.toStdString();
            EXPECT_EQ(ping.contains(QStringLiteral(" requirepeer=") + serverUser), c.local) << ping.toStdString();
        }
    }
}

// statistics.ini names where the password goes: a file that is not the
// installation owner's own regular file is refused before it is opened (a
// pipe would hang the program, a link lend it another file's values), for
// reading and for writing.
TEST(ConfigurationTest, AFileThatIsNotTheOwnersRegularFileIsRefusedUnopened)
{
    // fileImpostors makes, at a given path, kinds of file that are not the owner's regular file,
    // and some of them refer to the elsewhere file. Each kind gets its own folder. Reading and
    // writeKey must both throw with the refusal text.
    QTemporaryDir root;
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere.ini"));
    const QByteArray elsewhereText = "[ValidDataBase]\r\nPORT=6001\r\nLogId=tessaly\r\n";
    {
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(elsewhereText);
    }
    const QString refusal = QStringLiteral("不是本安装所有者的普通文件");
    for (const FileImpostor &c : fileImpostors(elsewhere)) {
        SCOPED_TRACE(c.what);
        // Spaces in the kind's description are replaced with underscores so it can serve as the
        // folder name.
        const QString home = root.filePath(QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_TRUE(QDir().mkdir(home));
        ASSERT_TRUE(c.make(home + QStringLiteral("/statistics.ini")));
        try {
            TConfiguration::read(home, TConfiguration::Program::Main);
            ADD_FAILURE() << "read";
        } catch (const svc::TAppError &e) {
            EXPECT_TRUE(e.message().contains(refusal)) << e.message().toStdString();
        }
        try {
            TConfiguration::writeKey(home, QStringLiteral("PORT"), QStringLiteral("6002"));
            ADD_FAILURE() << "written";
        } catch (const svc::TAppError &e) {
            EXPECT_TRUE(e.message().contains(refusal)) << e.message().toStdString();
        }
    }
    // The elsewhere file still holds its original text, so no writeKey call reached it through a
    // link.
    QFile file(elsewhere);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), elsewhereText) << "the linked file was not written";
}

} // namespace
