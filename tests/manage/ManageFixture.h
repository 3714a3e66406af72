// A demo population with the management module of a run, its screens opened
// offscreen as the shell opens them.
#pragma once

#include "support/RecordsFixture.h"

#include "manage/ui/ManageModule.h"

class ManageFixture : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        info.CurrentUser.UserName = QStringLiteral("系统管理员");
        info.CurrentUser.UserLog = QStringLiteral("admin");
        info.CurrentUser.PartyOrgID = TopUnit();
        module = std::make_unique<TManageModule>(db(), ui, info, *run.Views(), QString());
    }

    QString TopUnit()
    {
        return db().scalar(QStringLiteral("SELECT D0107 FROM D01 WHERE COALESCE(TRIM(D0127),'') = '' ORDER BY D0107"))
            .toString()
            .trimmed();
    }
    // A unit of the type holding persons, or of any other type.
    QString UnitWhere(const QString &condition)
    {
        return db().scalar(QStringLiteral("SELECT D0107 FROM D01 WHERE %1 ORDER BY D0107 LIMIT 1").arg(condition))
            .toString()
            .trimmed();
    }

    std::unique_ptr<TfmManageScreen> Open(records::TManageKind kind, const QString &unit = {})
    {
        auto screen = module->Create(kind);
        screen->resize(1200, 780);
        screen->show();
        EXPECT_TRUE(screen->Prepare(unit));
        return screen;
    }

    TSystemInfo info;
    std::unique_ptr<TManageModule> module;
};
