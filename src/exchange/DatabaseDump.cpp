#include "exchange/DatabaseDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <stdexcept>

namespace {
[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }
} // namespace

QString DatabaseDump::tool(const QString &name)
{
    QStringList folders;
    const QString configured = qEnvironmentVariable("TESSALY_PG_BINDIR");
    if (!configured.isEmpty())
        folders << configured;
    folders << QStringLiteral("/usr/lib/postgresql/15/bin");
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isExecutable())
            return candidate.filePath();
    }
    return QStandardPaths::findExecutable(name);
}

void DatabaseDump::run(const QString &program, const QStringList &arguments) const
{
    const QString path = tool(program);
    if (path.isEmpty())
        fail(QStringLiteral("找不到数据库工具%1").arg(program));
    const db::ConnectionSettings settings = m_config.connectionSettings();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), settings.password);
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    // Through the private socket, as every connection of the programs: only
    // the server running as its user gets the password.
    if (!settings.requirePeer.isEmpty())
        environment.insert(QStringLiteral("PGREQUIREPEER"), settings.requirePeer);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList all{QStringLiteral("-h"), settings.host, QStringLiteral("-p"), QString::number(settings.port),
                    QStringLiteral("-U"), settings.user, QStringLiteral("--no-password")};
    all << arguments;
    process.start(path, all);
    if (!process.waitForStarted(30000))
        fail(QStringLiteral("无法启动%1：%2").arg(program, process.errorString()));
    process.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("%1执行失败（%2）%3").arg(program).arg(process.exitCode()).arg(output.isEmpty() ? QString() : QStringLiteral("：") + output));
}

void DatabaseDump::backup(const QString &target) const
{
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    // A dump holds every person's data: the file is the owner's only from
    // its first byte (pg_dump keeps the mode of the file it truncates).
    {
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            fail(QStringLiteral("无法写入备份文件%1").arg(target));
    }
    try {
        run(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), partial, m_config.Database});
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (QFileInfo(partial).size() == 0) {
        QFile::remove(partial);
        fail(QStringLiteral("备份文件为空"));
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        fail(QStringLiteral("无法写入备份文件%1").arg(target));
    }
}

void DatabaseDump::restore(const QString &source) const
{
    if (!QFileInfo(source).isFile())
        fail(QStringLiteral("备份文件%1不存在").arg(source));
    run(QStringLiteral("pg_restore"), {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                       QStringLiteral("--single-transaction"), QStringLiteral("-d"), m_config.Database,
                                       source});
}
