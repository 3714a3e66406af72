#include "context/Configuration.h"

#include "context/Scrambler.h"
#include "platform/AppError.h"
#include "platform/IniFile.h"
#include "platform/LocalServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {

struct Defaults {
    const char *provider, *driver, *server, *database, *logId, *port, *userName;
    QString storedPassword;
};

const Defaults &defaultsFor(TConfiguration::Program program)
{
    // No default password: every installation has its own, made by
    // tessaly-admin init; a file without one logs in with none (and fails).
    static const Defaults main{"MSDASQL.1", "{Halvard ODBC driver}", "(local)", "QDRM", "sa", "54321", "admin", {}};
    static const Defaults updater{"MSDASQL.1", "{Halvard ODBC driver}", "LOCALHOST", "NTV", "SYSTEM", "50321",
                                  "admin", {}};
    return program == TConfiguration::Program::Main ? main : updater;
}

QString iniPath(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(TConfiguration::FileName));
}

// The file says where the password goes: only the installation owner's own
// regular file is used. Never opened otherwise, so a pipe cannot hang the
// program and a link cannot lend it another file's (default) values. A
// missing file reads as empty.
void requireOwnersFile(const QString &folder)
{
    const QString path = iniPath(folder);
    struct stat file { };
    struct stat home { };
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0)
        return;
    if (!S_ISREG(file.st_mode) || ::stat(QFile::encodeName(folder).constData(), &home) != 0
        || file.st_uid != home.st_uid)
        throw svc::TAppError(svc::TErrorKind::Refused,
            QStringLiteral("配置文件“%1”不是本安装所有者的普通文件（是链接、管道、文件夹或他人的文件），"
                           "不予使用")
                .arg(path));
}

// Copies a numeric key; false when the stored text is not a number.
bool copyNumber(const IniFile &ini, const char *key, int &target)
{
    const auto text = ini.value(QLatin1String(TConfiguration::Section), QLatin1String(key));
    if (!text)
        return true;
    bool ok = false;
    const int number = text->trimmed().toInt(&ok);
    if (ok)
        target = number;
    return ok;
}

// The port number, or 0 when the text is not one.
int portNumber(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : 0;
}

[[noreturn]] void badPort(const QString &where, const QString &value)
{
    // Falling back to the default port could reach another installation's server.
    throw svc::TAppError(
        svc::TErrorKind::Refused, QStringLiteral("%1中的PORT“%2”不是端口号（1–65535）").arg(where, value));
}

} // namespace

TConfiguration TConfiguration::read(const QString &folder, Program program, TSystemInfo *info)
{
    requireOwnersFile(folder);
    IniFile ini(iniPath(folder));
    ini.load();
    const Defaults &d = defaultsFor(program);
    const QString section = QLatin1String(Section);
    auto plain = [&](const char *key, const char *fallback) {
        return ini.value(section, QLatin1String(key), QLatin1String(fallback)).trimmed();
    };

    TConfiguration c;
    c.Folder = folder;
    c.Provider = plain("Provider", d.provider);
    c.Driver = plain("DRIVER", d.driver);
    c.ServerName = plain("ServerName", d.server);
    c.Database = plain("Database", d.database);
    c.LogId = plain("LogId", d.logId);
    c.LogPassword = scrambler::unscramble(ini.value(section, QStringLiteral("LogPassword"), d.storedPassword));
    c.Port = plain("PORT", d.port);
    if (portNumber(c.Port) == 0)
        badPort(QStringLiteral("配置文件“%1”").arg(ini.path()), c.Port);
    c.UserName = plain("UserName", d.userName);
    // A value that is not a positive number keeps the default: stored text
    // never runs without a time-out.
    if (int seconds = 0; copyNumber(ini, "StatementTimeout", seconds) && seconds > 0)
        c.StatementTimeoutSeconds = qMin(seconds, 86400);
    if (program == Program::Main) {
        if (const auto stored = ini.value(section, QStringLiteral("VersionType")))
            c.VersionType = scrambler::unscramble(*stored);
        if (info) {
            copyNumber(ini, "Fetch", info->Fetch) && copyNumber(ini, "ChangeDegree", info->ChangeDegree)
                && copyNumber(ini, "InitRecordCount", info->InitRecordCount);
            info->VersionType = c.versionType();
        }
    }
    return c;
}

TVersionType TConfiguration::versionType() const
{
    return versionTypeFromName(VersionType.trimmed()).value_or(TVersionType::vtSingle);
}

QString TConfiguration::connectionString(Program program) const
{
    if (Provider == QLatin1String("SQLOLEDB.1")) {
        return QStringLiteral("Provider=") + Provider + QStringLiteral(";Password=") + LogPassword
            + QStringLiteral(";Persist Security Info=True;") + QStringLiteral(";User ID=") + LogId
            + QStringLiteral(";Initial Catalog=") + Database + QStringLiteral(";Data Source=") + ServerName
            + QStringLiteral(";Use Procedure for Prepare=1") + QStringLiteral(";Auto Translate=True")
            + QStringLiteral(";Packet Size=4096") + QStringLiteral(";Workstation ID=") + ServerName
            + QStringLiteral(";Use Encryption for Data=False")
            + QStringLiteral(";Tag with column collation when possible=False");
    }
    return QStringLiteral("Provider=") + Provider + QStringLiteral(";DRIVER=") + Driver
        + QStringLiteral(";Extended Properties=''") + QStringLiteral(";PWD=") + LogPassword
        + QStringLiteral(";Persist Security Info=True") + QStringLiteral(";UID=") + LogId
        + (program == Program::Main ? QStringLiteral(";MaxVarcharSize=8000 ") : QString())
        + QStringLiteral(";DATABASE=") + Database + QStringLiteral(";SERVER=") + ServerName
        + QStringLiteral(";PORT= ") + Port;
}

namespace {
// A libpq connection-string value: quoted when empty or holding a blank,
// quote or backslash, which are escaped inside the quotes.
QString conninfoValue(const QString &value)
{
    static const QRegularExpression special(QStringLiteral("[\\s'\\\\]"));
    if (!value.isEmpty() && !value.contains(special))
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
} // namespace

bool TConfiguration::namesLocalServer() const
{
    static const QStringList local{
        QStringLiteral("localhost"), QStringLiteral("(local)"), QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    return ServerName.trimmed().isEmpty() || local.contains(ServerName.trimmed(), Qt::CaseInsensitive);
}

namespace {
// The installation's own server, which only its private socket reaches.
bool throughOwnSocket(const TConfiguration &c) { return !c.Folder.isEmpty() && c.namesLocalServer(); }
} // namespace

QString TConfiguration::pingString() const
{
    // The configured login: a server that answers but refuses it is told
    // apart from one that is not there (see LocalServer::pingState).
    db::ConnectionSettings where;
    where.host = ServerName;
    if (throughOwnSocket(*this))
        LocalServer::throughPrivateSocket(where, LocalServer(Folder).dataDir());
    return QStringLiteral("user=") + conninfoValue(LogId) + QStringLiteral(" password=") + conninfoValue(LogPassword)
        + QStringLiteral(" port=") + conninfoValue(Port) + QStringLiteral(" host=") + conninfoValue(where.host)
        + QStringLiteral(" dbname=") + conninfoValue(Database)
        + (where.requirePeer.isEmpty() ? QString()
                                       : QStringLiteral(" requirepeer=") + conninfoValue(where.requirePeer));
}

db::ConnectionSettings TConfiguration::connectionSettings(Program program) const
{
    db::ConnectionSettings settings = settingsFromConnectionString(connectionString(program));
    settings.storedStatementTimeoutMs = StatementTimeoutSeconds * 1000;
    if (throughOwnSocket(*this))
        LocalServer::throughPrivateSocket(settings, LocalServer(Folder).dataDir());
    return settings;
}

db::ConnectionSettings settingsFromConnectionString(const QString &connectionString)
{
    db::ConnectionSettings settings;
    bool portGiven = false;
    for (const QString &part : connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toUpper();
        const QString value = part.mid(eq + 1).trimmed();
        if (key == QLatin1String("SERVER") || key == QLatin1String("DATA SOURCE"))
            settings.host = value;
        else if (key == QLatin1String("DATABASE") || key == QLatin1String("INITIAL CATALOG"))
            settings.database = value;
        else if (key == QLatin1String("UID") || key == QLatin1String("USER ID"))
            settings.user = value;
        else if (key == QLatin1String("PWD") || key == QLatin1String("PASSWORD"))
            settings.password = part.mid(eq + 1); // a password may hold blanks
        else if (key == QLatin1String("PORT")) {
            settings.port = portNumber(value);
            if (settings.port == 0)
                badPort(QStringLiteral("连接字符串"), value);
            portGiven = true;
        }
    }
    // Only a string without a port (the OLE DB form) takes the default.
    if (!portGiven)
        settings.port = 54321;
    // The old clients wrote "(local)" for the local machine.
    if (settings.host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        settings.host = QStringLiteral("localhost");
    return settings;
}

void TConfiguration::writeKey(const QString &folder, const QString &key, const QString &value)
{
    requireOwnersFile(folder);
    IniFile ini(iniPath(folder));
    ini.load();
    ini.setValue(QLatin1String(Section), key, value);
    ini.save();
    // It holds the database password: the owner's only.
    QFile::setPermissions(iniPath(folder), QFile::ReadOwner | QFile::WriteOwner);
}

QString InstallationFolder(const QString &given)
{
    if (!given.isEmpty())
        return given;
    const QString named = qEnvironmentVariable("TESSALY_HOME");
    return named.isEmpty() ? QCoreApplication::applicationDirPath() : named;
}
