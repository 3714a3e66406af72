// A user of the program: one row of SYS_OPERATE plus, after login, the
// organisation that bounds what the user sees.
#pragma once

#include <QString>

struct TUser {
    // The organisation name of a non-system user whose organisation is gone.
    static constexpr const char *NoOrg = "NoOrg";

    int UserId = 0;
    QString UserName;
    QString UserLog;
    // The stored password hash (see rights/PasswordHash.h); the store hashes
    // a typed password before writing it.
    QString Password;
    int IsSystem = 0;
    int OrderNum = 0;
    // Function right ids separated by single blanks.
    QString FunctionRight;
    QString OrgName;
    QString PartyOrgID;
    QString ParentOrgCode;

    bool isEmpty() const { return UserId == 0 && UserLog.isEmpty(); }
    bool isSystemUser() const { return IsSystem == 1; }
    bool hasNoOrganisation() const { return OrgName == QLatin1String(NoOrg); }
};
