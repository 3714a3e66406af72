/*
 * Runs one maintenance action from the command line and returns 0 when it was done, 1 otherwise.
 * It reads the installation's configuration and builds a console UI whose confirmations follow the
 * request's yes flag. Backup and restore go through the backup module, with a dump built from the
 * configuration. Tidy, full tidy, repair and initialise go through the shared maintenance actions
 * on a connection of their own. Backup, restore and initialise are first refused while the report
 * program runs.
 */
#include "maintenance/MaintenanceJob.h"

#include "context/Configuration.h"
#include "context/User.h"
#include "exchange/BackupRestore.h"
#include "exchange/DatabaseDump.h"
#include "maintenance/MaintenanceActions.h"
#include "maintenance/ReportProgramCheck.h"
#include "platform/Database.h"
#include "platform/UiService.h"

#include <QFileInfo>

namespace maintenance {

int RunMaintenanceJob(const TMaintenanceJobRequest &request, const TJobOutput &out)
{
    const TConfiguration configuration =
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main);
    ConsoleUi ui(request.Yes);
    const DatabaseDump dump(configuration);
    // The same refusal as the window's while the report program runs.
    const QString work = request.Action == TMaintenanceAction::Backup ? QStringLiteral("信息备份")
        : request.Action == TMaintenanceAction::Restore               ? QStringLiteral("信息恢复")
        : request.Action == TMaintenanceAction::Initialise            ? QStringLiteral("初始化")
                                                                      : QString();
    // An empty work name means the action does not need the report program closed, so tidy, full
    // tidy and repair skip the check. A refusal returns 1 after the message has been shown.
    if (!work.isEmpty() && !reportProgramClosed(ui, TReportProgramProcess(), work))
        return 1;
    switch (request.Action) {
    case TMaintenanceAction::Backup: {
        // The file actually written is the path that backup::chosen returns for the absolute --out
        // path, so both messages and the size report that path, not request.File.
        const QString path = backup::chosen(QFileInfo(request.File).absoluteFilePath()).path;
        out(QStringLiteral("backing up to %1").arg(path));
        if (backup::backupTo(ui, dump, path) != backup::Outcome::Done)
            return 1;
        out(QStringLiteral("%1\t%2 bytes").arg(path).arg(QFileInfo(path).size()));
        return 0;
    }
    case TMaintenanceAction::Restore: {
        // Restore opens its own connection here because this switch returns before the shared
        // connection below is made.
        db::Connection connection(configuration.connectionSettings());
        TUser user;
        out(QStringLiteral("restoring %1").arg(request.File));
        if (backup::restoreFrom(ui, dump, connection, user, request.File) != backup::Outcome::Done)
            return 1;
        // The user passed to restoreFrom supplies the unit code and name printed here.
        out(QStringLiteral("restored; top unit %1 %2").arg(user.PartyOrgID, user.OrgName));
        return 0;
    }
    default:
        break;
    }
    db::Connection connection(configuration.connectionSettings());
    TUser user;
    bool done = false;
    // Backup and Restore never reach this switch; any other value leaves done false and so returns
    // 1.
    switch (request.Action) {
    case TMaintenanceAction::Tidy:
        done = quickTidy(ui, connection);
        break;
    case TMaintenanceAction::FullTidy:
        done = fullTidy(ui, connection);
        break;
    case TMaintenanceAction::Repair:
        done = repairIntegrity(ui, connection);
        break;
    case TMaintenanceAction::Initialise:
        done = initialise(ui, connection, user);
        break;
    default:
        break;
    }
    return done ? 0 : 1;
}

} // namespace maintenance
