// The one system information object of a run: installation kind, tuning
// values and (after login) the current user.
#pragma once

#include "context/User.h"

#include <QString>
#include <optional>

enum class TVersionType { vtSingle = 0, vtNetWorkClient = 1, vtNetWorkServer = 2, vtArea = 3 };

QString versionTypeName(TVersionType type);
std::optional<TVersionType> versionTypeFromName(const QString &name);
// The program's caption on this kind of installation (the shell's title).
QString programCaption(TVersionType type);

struct TSystemInfo {
    // Empty until a login succeeds.
    TUser CurrentUser;
    TVersionType VersionType = TVersionType::vtSingle;
    int Fetch = 5000;
    int InitRecordCount = 1000;
    int ChangeDegree = 10;
};

// The process-wide instance.
TSystemInfo &SystemInfo();
