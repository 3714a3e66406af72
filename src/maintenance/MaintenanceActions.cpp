/*
 * Wraps the maintenance routines in the window's dialogs. Each action asks first, shows a progress
 * while it runs, turns any std::exception into a warning with its reason, and ends with a message.
 * The repair question is asked through IUiService while the repair's transaction is still open.
 */
#include "maintenance/MaintenanceActions.h"

#include "context/User.h"
#include "maintenance/Maintenance.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/UiService.h"

namespace maintenance {

namespace {

// Application errors carry their own message; any other exception falls back to what(), read as
// UTF-8.
QString reason(const std::exception &e)
{
    if (const auto *known = dynamic_cast<const svc::TAppError *>(&e))
        return known->message();
    return QString::fromUtf8(e.what());
}

// Asks about the findings; nothing found is said and needs no answer.
bool confirmRepair(IUiService &ui, const TRepairFindings &findings) { return ui.askOkCancel(findings.question()); }

TRepairFindings repair(IUiService &ui, db::Connection &connection, IProgress *progress)
{
    if (progress)
        progress->setText(QStringLiteral("正在检测“党组织”信息的完整性..."));
    // The lambda captures ui by reference; run calls it only when the findings are not empty.
    return IntegrityRepair(connection).run([&](const TRepairFindings &f) { return confirmRepair(ui, f); }, progress);
}

const QString TidyDone = QStringLiteral("信息整理完成！");
const QString TidyFailed = QStringLiteral("信息整理失败！");

} // namespace

bool quickTidy(IUiService &ui, db::Connection &connection)
{
    if (!ui.askOkCancel(QStringLiteral("确定需要进行快速信息整理吗？")))
        return false;
    try {
        auto progress = ui.progress(QStringLiteral("正在进行快速信息整理，请稍候…"), 0, 1);
        analyseBusinessTables(connection, db::SpaceRecovery::Vacuum, progress.get());
    } catch (const std::exception &e) {
        ui.warning(TidyFailed + QLatin1Char('\n') + reason(e));
        return false;
    }
    ui.information(TidyDone);
    return true;
}

bool fullTidy(IUiService &ui, db::Connection &connection)
{
    if (!ui.askOkCancel(QStringLiteral("信息整理需要较长时间，确定要继续吗？")))
        return false;
    try {
        auto progress = ui.progress(QStringLiteral("正在进行信息整理，请稍候…"), 0, 1);
        analyseBusinessTables(connection, db::SpaceRecovery::VacuumFull, progress.get());
        // VacuumFull runs before the repair. The repair's result is not checked, so declining the
        // repair still ends with the done message.
        repair(ui, connection, progress.get());
    } catch (const std::exception &e) {
        ui.warning(TidyFailed + QLatin1Char('\n') + reason(e));
        return false;
    }
    ui.information(TidyDone);
    return true;
}

bool repairIntegrity(IUiService &ui, db::Connection &connection)
{
    try {
        auto progress = ui.progress(QStringLiteral("正在检测信息的完整性..."), 0, 1);
        // preview runs in a rolled-back transaction, so an empty result is reported without asking
        // anything; repair then collects again in its own transaction.
        const TRepairFindings before = IntegrityRepair(connection).preview();
        if (before.isEmpty()) {
            progress.reset();
            ui.information(QStringLiteral("信息完整，没有需要删除的信息。"));
            return true;
        }
        const TRepairFindings done = repair(ui, connection, progress.get());
        // An empty result here means the user declined, or the second collect found nothing.
        if (done.isEmpty())
            return false;
    } catch (const std::exception &e) {
        ui.warning(TidyFailed + QLatin1Char('\n') + reason(e));
        return false;
    }
    ui.information(TidyDone);
    return true;
}

// Both confirmations must be accepted. The user's unit fields are cleared only after the procedure
// succeeds; on failure they are kept.
bool initialise(IUiService &ui, db::Connection &connection, TUser &user)
{
    if (!ui.askOkCancel(QStringLiteral("如果要初始化，系统中已有的党组织、党员、申请入党人员、\n"
                                       "报表的所有信息将被删除，您确定要初始化吗？"))
        || !ui.askOkCancel(QStringLiteral("再次确定要初始化吗？")))
        return false;
    try {
        auto progress = ui.progress(QStringLiteral("正在进行初始化，请稍候…"), 0, 1);
        db::LongRunning unlimited(connection);
        connection.exec(QStringLiteral("CALL PRO_CLEARINFO()"));
    } catch (const std::exception &e) {
        ui.warning(QStringLiteral("初始化失败！请再次操作！\n") + reason(e));
        return false;
    }
    user.PartyOrgID.clear();
    user.OrgName.clear();
    user.ParentOrgCode.clear();
    ui.information(QStringLiteral("初始化成功！"));
    return true;
}

} // namespace maintenance
