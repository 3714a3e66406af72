// The administration tool's backup, restore and maintain jobs, on the same
// core as the maintenance window. Questions are answered by --yes (the
// console answers No/Cancel without it, so nothing happens unasked).
#pragma once

#include <QString>
#include <functional>

namespace maintenance {

enum class TMaintenanceAction { Backup, Restore, Tidy, FullTidy, Repair, Initialise };

struct TMaintenanceJobRequest {
    QString Home; // installation folder; empty: $TESSALY_HOME, then the program's folder
    TMaintenanceAction Action = TMaintenanceAction::Tidy;
    QString File; // backup's --out, restore's file
    bool Yes = false;
};

using TJobOutput = std::function<void(const QString &)>;

// Returns 0 when done, 1 when it failed or was not confirmed (the console
// has shown why). backup prints the file and its size.
int RunMaintenanceJob(const TMaintenanceJobRequest &request, const TJobOutput &out);

} // namespace maintenance
