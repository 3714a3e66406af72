// The login's core: backup offer, user check, organisation refusal, and
// what a successful login leaves behind.
#include "support/AppTestSupport.h"
#include "app/AutoBackup.h"
#include "app/DataModule.h"
#include "app/Login.h"
#include "rights/RightManager.h"
#include "support/ScopedGuards.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"

#include <QDir>
#include <QFile>

namespace {

const QString kBackupQuestion = QStringLiteral("是否进行自动备份？");
const QString kWrongLogin = QStringLiteral("输入的登录名和密码不正确，请重新输入！");
const QString kNoOrg = QStringLiteral("对应的机构已经不存在，不能进入系统！");
const QString kBackupFailed = QStringLiteral("今天第一次进入本系统时备份数据库失败，系统继续运行！");
// One fixed day is given to both the login and every AutoBackup, so the once-a-day question and
// today's backup file refer to the same day on both sides.
const QDate kToday(2026, 3, 14);

class LoginTest : public DatabaseTest {
protected:
    ScriptedUi ui;
    TSystemInfo info;
    TRunStructure structure;
    std::unique_ptr<TestInstallation> installation;
    std::unique_ptr<TDMComPty> dataModule;

    // Each call replaces the installation, data module and login of an earlier call; the returned
    // login stays valid until the next start, since m_login owns it. A fresh installation of the
    // given kind is made on the test's database.
    TLogin &start(TVersionType kind)
    {
        installation = std::make_unique<TestInstallation>(databaseName(), kind);
        dataModule = std::make_unique<TDMComPty>(installation->path(), ui, info);
        // Any waiting the data module asks for returns at once, so the tests never pause.
        dataModule->wait = [](int) {};
        EXPECT_TRUE(dataModule->create());
        m_login = std::make_unique<TLogin>(*dataModule, ui, info, structure, kToday);
        return *m_login;
    }

    // Built anew on each call from the installation path and the same day as the login.
    AutoBackup backup() const { return AutoBackup(installation->path(), kToday); }

    // Every added user gets password "pw"; the organisation code need not exist, as with "lost"
    // and 009 below.
    void addUser(int id, const QString &userLog, const QString &organisation)
    {
        TUser user;
        user.UserId = id;
        user.UserLog = userLog;
        user.Password = QStringLiteral("pw");
        user.PartyOrgID = organisation;
        TRightDBManager(db()).InsertUser(user);
    }

private:
    std::unique_ptr<TLogin> m_login;
};

TEST_F(LoginTest, BackupIsOfferedOncePerDayBeforeTheCredentialCheck)
{
    TLogin &login = start(TVersionType::vtSingle);
    // On a fresh installation prepare offers "admin" and makes the automatic backup information
    // folder.
    EXPECT_EQ(login.prepare(), QStringLiteral("admin"));
    EXPECT_TRUE(QDir(installation->path()).exists(QStringLiteral("信息输出/自动备份信息")));

    ui.answer(IUiService::Answer::No);
    EXPECT_EQ(login.login(QStringLiteral("admin"), QStringLiteral("wrong")), TLogin::Outcome::WrongCredentials);
    // The backup question comes before the wrong-login message, so the offer precedes the
    // credential check.
    EXPECT_EQ(ui.texts(), (QStringList{kBackupQuestion, kWrongLogin}));
    EXPECT_TRUE(info.CurrentUser.isEmpty());
    // Declining still counts as today's asking, though no backup is made.
    EXPECT_FALSE(backup().shouldAsk());
    EXPECT_FALSE(QFile::exists(backup().todaysBackup())) << "declining makes no backup";

    // Name and password match without regard to case; the current user keeps the stored "admin"
    // while the configuration keeps the typed "ADMIN".
    EXPECT_EQ(login.login(QStringLiteral("ADMIN"), QStringLiteral("AdMiN")), TLogin::Outcome::LoggedIn);
    EXPECT_EQ(ui.texts().size(), 2) << "asked once a day";
    EXPECT_EQ(info.CurrentUser.UserLog, QStringLiteral("admin"));
    EXPECT_EQ(installation->configuration().UserName, QStringLiteral("ADMIN"));
}

TEST_F(LoginTest, NetworkClientIsNeverOfferedTheBackup)
{
    TLogin &login = start(TVersionType::vtNetWorkClient);
    EXPECT_EQ(login.login(QStringLiteral("admin"), QStringLiteral("admin")), TLogin::Outcome::LoggedIn);
    EXPECT_TRUE(ui.messages().isEmpty());
    // A network client never asks, so the question stays pending for the day.
    EXPECT_TRUE(backup().shouldAsk());
}

// An accepted backup writes today's file; a failed dump is reported and
// leaves nothing that passes for a backup, so tomorrow's pruning and the
// next login's question see no backup of today.
TEST_F(LoginTest, AcceptedBackupIsWrittenOrItsFailureReported)
{
    QTemporaryDir failingTools;
    QFile failing(failingTools.filePath(QStringLiteral("pg_dump")));
    ASSERT_TRUE(failing.open(QIODevice::WriteOnly));
    // Stands in for pg_dump: it writes "partial" to the file named after -f and exits 1. With
    // arguments "-f /x" the loop sees $1 = -f, writes to /x, then shifts past both.
    failing.write("#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -f ] && echo partial > \"$2\"; shift; done\nexit 1\n");
    failing.close();
    failing.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct Case {
        QString tools; // $TESSALY_PG_BINDIR
        bool made;
    };
    // An empty tool folder uses the usual pg_dump and makes the backup; the failing folder must
    // make none.
    for (const Case &c : {Case{QString(), true}, Case{failingTools.path(), false}}) {
        // A fresh script for each case, so texts() holds only this case's messages.
        ui = ScriptedUi();
        TLogin &login = start(TVersionType::vtSingle);
        ui.answer(IUiService::Answer::Yes);
        const TLogin::Outcome outcome = [&] {
            // The variable is set only for the duration of this one login.
            const ScopedEnvironment tools("TESSALY_PG_BINDIR", c.tools.toLocal8Bit());
            return login.login(QStringLiteral("admin"), QStringLiteral("admin"));
        }();

        EXPECT_EQ(outcome, TLogin::Outcome::LoggedIn) << "the login goes on either way";
        EXPECT_EQ(QFileInfo(backup().todaysBackup()).size() > 0, c.made);
        EXPECT_EQ(ui.texts(), c.made ? QStringList{kBackupQuestion} : (QStringList{kBackupQuestion, kBackupFailed}));
        const QStringList files = QDir(backup().folder()).entryList(QDir::Files);
        // After a failure the folder is empty, so the partial file written by the dump is not left
        // behind.
        EXPECT_EQ(files, c.made ? QStringList{QFileInfo(backup().todaysBackup()).fileName()} : QStringList());
        // After a failure the question stays pending, so the next login asks again.
        EXPECT_EQ(backup().shouldAsk(), !c.made);
    }
}

// Who gets in: the organisation a user ends up with, or the refusal.
TEST_F(LoginTest, UsersGetTheirOrganisationOrAreRefused)
{
    struct Case {
        QString userLog;
        QString password;
        bool withOrganisations;
        TLogin::Outcome outcome;
        QString message;
        QString orgCode;
        QString orgName;
        QString parent;
    };
    const std::vector<Case> cases = {
        {"admin", "ADMIN", false, TLogin::Outcome::LoggedIn, {}, {}, {}, {}},
        {"admin", "admin", true, TLogin::Outcome::LoggedIn, {}, "001", "中共测试市委员会", {}},
        {"Clerk", "PW", true, TLogin::Outcome::LoggedIn, {}, "001.002", "第二支部", "001"},
        {"lost", "pw", true, TLogin::Outcome::NoOrganisation, kNoOrg, {}, {}, {}},
        {"clerk", "wrong", true, TLogin::Outcome::WrongCredentials, kWrongLogin, {}, {}, {}},
        {"nobody", "admin", true, TLogin::Outcome::WrongCredentials, kWrongLogin, {}, {}, {}},
        {"x' OR '1'='1", "x' OR '1'='1", true, TLogin::Outcome::WrongCredentials, kWrongLogin, {}, {}, {}},
        {"  ", "admin", true, TLogin::Outcome::NoLoginName, QStringLiteral("请输入用户名！"), {}, {}, {}},
    };
    addUser(2, QStringLiteral("clerk"), QStringLiteral("001.002"));
    addUser(3, QStringLiteral("lost"), QStringLiteral("009"));
    TLogin &login = start(TVersionType::vtNetWorkClient);
    // Organisations are added once, before the first case that needs them, so the first admin case
    // logs in with an empty organisation.
    bool organisations = false;
    for (const Case &c : cases) {
        if (c.withOrganisations && !organisations) {
            insertOrganisation(db(), QStringLiteral("001"), QStringLiteral("中共测试市委员会"), QString());
            insertOrganisation(db(), QStringLiteral("001.002"), QStringLiteral("第二支部"), QStringLiteral("001"));
            organisations = true;
        }
        // A non-empty current user before each login shows that a refused login clears it; a blank
        // name leaves it unchecked.
        info.CurrentUser.UserLog = QStringLiteral("previous");
        ui = ScriptedUi();
        EXPECT_EQ(login.login(c.userLog, c.password), c.outcome) << c.userLog.toStdString();
        EXPECT_EQ(ui.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.userLog.toStdString();
        const TUser &user = info.CurrentUser;
        if (c.outcome == TLogin::Outcome::LoggedIn) {
            // Compared in lower case because "Clerk" is typed while "clerk" is stored.
            EXPECT_EQ(user.UserLog.toLower(), c.userLog.toLower());
            EXPECT_EQ(user.PartyOrgID, c.orgCode) << c.userLog.toStdString();
            EXPECT_EQ(user.OrgName, c.orgName) << c.userLog.toStdString();
            EXPECT_EQ(user.ParentOrgCode, c.parent) << c.userLog.toStdString();
        } else if (c.outcome != TLogin::Outcome::NoLoginName) {
            EXPECT_TRUE(user.isEmpty()) << c.userLog.toStdString() << " is left as the current user";
        }
    }
}

TEST_F(LoginTest, TheMetadataIsLoadedOnceForTheRun)
{
    TLogin &login = start(TVersionType::vtNetWorkClient);
    // A refused login does not load the metadata.
    EXPECT_EQ(login.login(QStringLiteral("admin"), QStringLiteral("wrong")), TLogin::Outcome::WrongCredentials);
    EXPECT_FALSE(structure.loaded());
    ASSERT_EQ(login.login(QStringLiteral("admin"), QStringLiteral("admin")), TLogin::Outcome::LoggedIn);
    ASSERT_TRUE(structure.loaded());
    const meta::TOpenStructure *model = structure.Structure();
    EXPECT_NE(model->FindTable(QStringLiteral("A01")), nullptr);
    // The views share the one structure object rather than a copy.
    EXPECT_EQ(structure.Views()->Structure, model);
    ASSERT_EQ(login.login(QStringLiteral("admin"), QStringLiteral("admin")), TLogin::Outcome::LoggedIn);
    // A second successful login keeps the same structure pointer, so the metadata is not reloaded.
    EXPECT_EQ(structure.Structure(), model);
}

TEST_F(LoginTest, LoginNameIsRememberedForTheNetworkServer)
{
    TLogin &login = start(TVersionType::vtNetWorkServer);
    // A network server offers the name remembered as UserName in the ini file.
    TConfiguration::writeKey(installation->path(), QStringLiteral("UserName"), QStringLiteral("clerk"));
    EXPECT_EQ(login.prepare(), QStringLiteral("clerk"));

    installation->removeIni();
    // Without the ini file prepare falls back to "admin".
    EXPECT_EQ(login.prepare(), QStringLiteral("admin"));
    ui.answer(IUiService::Answer::No);
    EXPECT_EQ(login.login(QStringLiteral("admin"), QStringLiteral("admin")), TLogin::Outcome::LoggedIn);
    const QString noIni = QStringLiteral("没有找到ini文件！");
    // The missing ini file is reported twice, once by prepare and again after the backup question;
    // unlike a client, a network server is offered the backup.
    EXPECT_EQ(ui.texts(), (QStringList{noIni, kBackupQuestion, noIni}));
}

} // namespace
