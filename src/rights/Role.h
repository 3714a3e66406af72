// A role of the rights store (SYS_ROLE).
#pragma once

#include <QString>

struct TRole {
    int RoleId = 0;
    QString RoleName;
    QString Caption;
    int OrderNum = 0;
    int IsSystem = 0;
};
