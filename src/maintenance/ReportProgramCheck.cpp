/*
 * Tells whether the report program's process runs and, if it does, shows a message naming the
 * refused work and answers that the work may not go on.
 */
#include "maintenance/ReportProgramCheck.h"

#include "platform/Processes.h"
#include "platform/UiService.h"

namespace maintenance {

bool TReportProgramProcess::isRunning() const { return svc::IsProcessRunning(QStringLiteral("sumora")); }

bool reportProgramClosed(IUiService &ui, const IReportProgramState &reportProgram, const QString &work)
{
    if (!reportProgram.isRunning())
        return true;
    ui.information(QStringLiteral("如果要进行“%1”请先关闭“统计报表”模块！！").arg(work));
    return false;
}

} // namespace maintenance
