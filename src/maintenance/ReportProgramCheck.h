// The separate report program reads the report tables while it runs, so a
// backup, a restore or an initialisation waits until the user has closed
// it. The program is never ended from here: it may hold unsaved work.
#pragma once

#include <QString>

class IUiService;

namespace maintenance {

// Whether the report program runs; the shell knows how it is started and
// tells the maintenance window through this.
class IReportProgramState {
public:
    virtual ~IReportProgramState() = default;
    virtual bool isRunning() const = 0;
};

// A process of the report program's executable ("sumora") runs for this
// machine's users.
class TReportProgramProcess : public IReportProgramState {
public:
    bool isRunning() const override;
};

// True when the work may go on; otherwise "如果要进行“<work>”请先关闭“统计报表”模块！！"
// has been shown.
bool reportProgramClosed(IUiService &ui, const IReportProgramState &reportProgram, const QString &work);

} // namespace maintenance
