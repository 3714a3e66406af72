/*
 * Launches the report program in three checks: isRunning scans /proc, executable prefers an
 * executable file in the program folder over a PATH lookup, and start stops at the first check
 * that fails and shows why.
 */
#include "app/ReportProgram.h"

#include "platform/Processes.h"
#include "platform/UiService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString TReportProgram::argument(const TUser &user, TVersionType kind)
{
    // For example, organisation "001" and login "admin" give "001&&<kind name>&&admin".
    return user.PartyOrgID + QStringLiteral("&&") + versionTypeName(kind) + QStringLiteral("&&") + user.UserLog;
}

QString TReportProgram::executable() const
{
    const QString name = QLatin1String(Name);
    const QFileInfo installed(QDir(m_folder).filePath(name));
    if (installed.isFile() && installed.isExecutable())
        return installed.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

bool TReportProgram::isRunning()
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only numeric /proc entries are processes; entries such as "self" are skipped.
        if (!pid.front().isDigit())
            continue;
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        // A process that exits between the listing and the open fails to open and is skipped.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == Name)
            return true;
    }
    return false;
}

bool TReportProgram::start(const TUser &user, TVersionType kind)
{
    if (isRunning()) {
        m_ui.information(QStringLiteral("报表程序已运行！"));
        return false;
    }
    const QString program = executable();
    if (program.isEmpty()) {
        m_ui.information(QStringLiteral("找不到报表程序%1，请检查系统的安装。").arg(QLatin1String(Name)));
        return false;
    }
    // The program folder becomes its working directory.
    if (!svc::StartDetached(program, {argument(user, kind)}, m_folder)) {
        m_ui.information(QStringLiteral("报表程序%1无法启动！").arg(program));
        return false;
    }
    return true;
}
