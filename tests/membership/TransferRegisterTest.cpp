// The transfer register against the server: managing units, adding rows,
// the tabs each user sees, the dismissal table, expiry, the reminders, and
// one transaction per row for the commands that write more than the row.
#include "membership/TransferCommands.h"
#include "support/ConcurrentUsers.h"
#include "TransferRegisterFixture.h"

using namespace workflows;
using namespace transfertest;

namespace {

TEST_F(TransferRegisterTest, TheManagingUnitIsTheFirstUnitUpwardsThatIsNotGrassRoots)
{
    const struct {
        const char *code;
        const char *managing; // "" when refused
        const char *message;
    } cases[] = {
        {"001.002.001.001", "001.002", ""}, // party group, branch, then the county committee
        {"001.002.001", "001.002", ""},
        {"001.002", "001.002", ""}, // a managing unit is its own
        {"002.001", "002", ""},
        {"008.001", "", "党组织“008”不存在"},
        {"009", "", "上级关系形成循环"},
        {"no.such", "", "党组织“no.such”不存在"},
    };
    TDataManager manager(db());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        try {
            EXPECT_EQ(utf8(manager.ManagingUnitOf(QString::fromUtf8(c.code))), c.managing);
            EXPECT_STREQ(c.message, "");
        } catch (const svc::TAppError &error) {
            EXPECT_STREQ(c.managing, "");
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << utf8(error.message());
        }
    }
}

TEST_F(TransferRegisterTest, AddingARowStartsAtTheStateOfTheUsersUnitAndNamesManagingUnits)
{
    transferOut(wang, kCountyBranch, kGroup); // a branch user requests
    transferOut(li, kCounty, kOtherBranch); // a committee user sends at once
    const auto read = [&](const QString &key) {
        return utf8(db().scalar("SELECT PARTYTYPE||FLAG||' '||COMEOUTORGNAME||' > '||RECEIVEORGNAME "
                                "FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:K",
                            {{"K", key}})
                        .toString());
    };
    EXPECT_EQ(read(wang), "00 001.002 > 001.002");
    EXPECT_EQ(read(li), "11 001.002 > 002");
}

TEST_F(TransferRegisterTest, AddingFailsWithAClearMessageAndChangesNothing)
{
    transferOut(wang, kCounty, kOtherBranch);
    const struct {
        const char *name;
        QString key;
        QString receiving;
        svc::TErrorKind kind;
        const char *message;
    } cases[] = {
        {"person already in transfer", wang, kCityBranch, svc::TErrorKind::Conflict, "王芳”已在组织关系转接中"},
        {"receiving unit without a managing unit", li, QStringLiteral("008.001"), svc::TErrorKind::Refused,
            "党组织“008”不存在"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            transferOut(c.key, kCounty, c.receiving);
            ADD_FAILURE() << "added";
        } catch (const svc::TAppError &error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << utf8(error.message());
        }
        EXPECT_EQ(
            db().scalar("SELECT string_agg(PARTYMEMBERID||RECEIVEORGNAME||FLAG, ',') FROM SYS_PARTYMEMBER_TRANSFER")
                .toString(),
            wang + QStringLiteral("0021"));
    }
}

// A committee user approving a branch's request moves it from the sending
// committee's first tab to the receiving committee's incoming tab.
TEST_F(TransferRegisterTest, ApprovingARequestMovesItToTheReceivingCommitteesIncomingTab)
{
    const struct {
        IUiService::Answer answer;
        const char *countyRequests;
        const char *cityIncoming;
        const char *flag;
    } cases[] = {
        {IUiService::Answer::No, "王芳", "", "0"},
        {IUiService::Answer::Yes, "", "王芳", "1"},
    };
    transferOut(wang, kCountyBranch, kCityBranch);
    TDataManager manager(db());
    for (const auto &c : cases) {
        ScriptedUi asked;
        asked.answer(c.answer);
        TTransferCommands county(db(), asked, kCountyUser);
        county.ApproveOut(manager.ReadTab(TTransferTab::Out, kCountyUser));
        EXPECT_EQ(utf8(asked.texts().join('|')),
            "是否同意将王芳的组织关系，由中共乙县委员会下乙县第一支部转到中共甲市委员会下甲市第一支部");
        EXPECT_EQ(utf8(names(manager.ReadTab(TTransferTab::Out, kCountyUser)).join(',')), c.countyRequests);
        EXPECT_EQ(utf8(names(manager.ReadTab(TTransferTab::In, kCityUser)).join(',')), c.cityIncoming);
        EXPECT_EQ(utf8(flag(wang)), c.flag);
    }
}

TEST_F(TransferRegisterTest, EachUserSeesTheRowsOfItsTabs)
{
    row(wang, "2");
    row(li, "6");
    row(zhao, "7");
    const struct {
        TTransferUser user;
        TTransferTab tab;
        const char *names;
    } cases[] = {
        {kCountyUser, TTransferTab::Refused, "李强,王芳"}, // "2" and "6"
        {kSystem, TTransferTab::Refused, "王芳,赵敏"}, // "2" and "7", every committee below
        {kCityUser, TTransferTab::Refused, ""}, // only its own code
        {kCountyUser, TTransferTab::Completed, ""},
    };
    TDataManager manager(db());
    for (const auto &c : cases)
        EXPECT_EQ(utf8(names(manager.ReadTab(c.tab, c.user)).join(',')), c.names) << int(c.tab);
}

// A committee's own row still in "0" (its PARTYTYPE "1") is moved on to "1"
// when the committee's tab is read; a branch's request stays for approval.
TEST_F(TransferRegisterTest, ReadingATabMovesACommitteesOwnRequestOn)
{
    row(wang, "0");
    row(li, "0");
    db::Query(db(), "UPDATE SYS_PARTYMEMBER_TRANSFER SET PARTYTYPE='1' WHERE PARTYMEMBERID=:K").bind("K", li).exec();
    TDataManager manager(db());
    EXPECT_EQ(utf8(names(manager.ReadTab(TTransferTab::Out, kCountyUser)).join(',')), "王芳");
    EXPECT_EQ(utf8(flag(wang) + flag(li)), "01");
    EXPECT_EQ(utf8(names(manager.ReadTab(TTransferTab::In, {kOtherCity, false})).join(',')), "李强");
}

// Who dismisses which state on which tab, with what result; a unit user's
// dismissal of a transfer that did not complete puts the person back.
TEST_F(TransferRegisterTest, DismissalFollowsTheTableAndPutsBackOnlyUnfinishedTransfers)
{
    const QString departed = QStringLiteral("20240301/211/新单位");
    const QString back = QStringLiteral("//-");
    const struct {
        const char *who;
        TTransferUser user;
        TTransferTab tab;
        const char *before;
        const char *after; // "gone" when deleted
        QString departure;
        TTransferOutcome outcome;
    } cases[] = {
        {"unit refuses out", kCountyUser, TTransferTab::Out, "0", "gone", back, TTransferOutcome::Deleted},
        {"unit refused", kCountyUser, TTransferTab::Refused, "2", "7", back, TTransferOutcome::Marked},
        {"unit refused after system", kCountyUser, TTransferTab::Refused, "6", "gone", back, TTransferOutcome::Deleted},
        {"unit accepted", kCountyUser, TTransferTab::Completed, "3", "8", departed, TTransferOutcome::Marked},
        {"unit placed", kCountyUser, TTransferTab::Completed, "4", "8", departed, TTransferOutcome::Marked},
        {"unit completed after system", kCountyUser, TTransferTab::Completed, "9", "gone", departed,
            TTransferOutcome::Deleted},
        {"system refuses out", kSystem, TTransferTab::Out, "0", "6", departed, TTransferOutcome::Marked},
        {"system refused", kSystem, TTransferTab::Refused, "2", "6", departed, TTransferOutcome::Marked},
        {"system refused after unit", kSystem, TTransferTab::Refused, "7", "gone", departed, TTransferOutcome::Deleted},
        {"system accepted", kSystem, TTransferTab::Completed, "3", "9", departed, TTransferOutcome::Marked},
        {"system placed", kSystem, TTransferTab::Completed, "4", "9", departed, TTransferOutcome::Marked},
        {"system completed after unit", kSystem, TTransferTab::Completed, "8", "gone", departed,
            TTransferOutcome::Deleted},
        // States the tab does not list for the user: moved on by someone else.
        {"unit, completed, own mark", kCountyUser, TTransferTab::Completed, "8", "8", departed,
            TTransferOutcome::Changed},
        {"system, refused, own mark", kSystem, TTransferTab::Refused, "6", "6", departed, TTransferOutcome::Changed},
        {"unit, refused, approved meanwhile", kCountyUser, TTransferTab::Refused, "1", "1", departed,
            TTransferOutcome::Changed},
        {"unit, requests, placed meanwhile", kCountyUser, TTransferTab::Out, "4", "4", departed,
            TTransferOutcome::Changed},
        {"another committee's row", kCityUser, TTransferTab::Refused, "2", "2", departed, TTransferOutcome::Changed},
    };
    TDataManager manager(db());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        db().exec("DELETE FROM SYS_PARTYMEMBER_TRANSFER");
        row(wang, QString::fromLatin1(c.before));
        // The person became a full member while the transfer was pending.
        db::Query(db(), "UPDATE A01 SET A0159='5' WHERE A0000=:K").bind("K", wang).exec();
        db::Query(db(), "UPDATE SYS_PARTYMEMBER_TRANSFER SET PERSONSTATUS='4'").exec();
        EXPECT_EQ(manager.Dismiss(c.tab, wang, c.user), c.outcome);
        EXPECT_EQ(utf8(flag(wang)), c.after);
        EXPECT_EQ(utf8(departure(wang)), utf8(c.departure));
        EXPECT_EQ(utf8(item("A01", "A0159", wang)), c.departure == back ? "4" : "5");
    }
}

// A refused row leaves the register only after both the unit user and the
// system user deleted it, in either order; the unit user's deletion puts
// the person back.
TEST_F(TransferRegisterTest, ARefusedRowGoesOnlyAfterBothSidesDeletedIt)
{
    const struct {
        const char *order;
        TTransferUser first, second;
        const char *afterFirst;
        const char *departureAfterFirst;
        const char *statusAfterFirst;
    } cases[] = {
        {"unit first", kCountyUser, kSystem, "7", "//-", "5"},
        {"system first", kSystem, kCountyUser, "6", "20240301/211/新单位", "6"},
    };
    TDataManager manager(db());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        row(wang, "2");
        // Whatever the status became meanwhile, the one before the transfer returns.
        db::Query(db(), "UPDATE A01 SET A0159='6' WHERE A0000=:K").bind("K", wang).exec();
        const TTransferUser users[] = {c.first, c.second};
        for (int step = 0; step < 2; ++step) {
            const TTransferUser &user = users[step];
            ScriptedUi asked;
            asked.answer(IUiService::Answer::Ok);
            const auto listed = manager.ReadTab(TTransferTab::Refused, user);
            ASSERT_EQ(utf8(names(listed).join(',')), "王芳");
            const TCommandResult result =
                TTransferCommands(db(), asked, user).Dismiss(TTransferTab::Refused, TDismissCommand::Delete, listed);
            EXPECT_EQ(result.removed, QStringList{wang});
            EXPECT_EQ(utf8(asked.texts().join('|')),
                user.isSystem ? "确定将以上选中人员删除？" : "确定将以上选中人员放回原支部？");
            if (step == 0) {
                EXPECT_EQ(utf8(flag(wang)), c.afterFirst);
                EXPECT_EQ(utf8(departure(wang)), c.departureAfterFirst);
                EXPECT_EQ(utf8(item("A01", "A0159", wang)), c.statusAfterFirst);
            }
        }
        EXPECT_EQ(utf8(flag(wang)), "gone");
        EXPECT_EQ(utf8(departure(wang)), "//-");
        EXPECT_EQ(utf8(item("A01", "A0159", wang)), "5");
    }
}

// A dismissal waits for another client's open change of the row and then
// acts on the flag that client left, not on the one it listed.
TEST_F(TransferRegisterTest, ADismissalActsOnTheFlagAnotherClientJustCommitted)
{
    const struct {
        const char *other; // the flag the other client sets
        TTransferOutcome outcome;
        const char *after;
    } cases[] = {
        {"6", TTransferOutcome::Deleted, "gone"}, // the system user dismissed it: the unit user's deletion ends it
        {"1", TTransferOutcome::Changed, "1"}, // sent on again: not the county's to dismiss any more
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        db().exec("DELETE FROM SYS_PARTYMEMBER_TRANSFER");
        row(wang, "2");
        std::vector<TTransferRow> listed;
        TTransferOutcome outcome = TTransferOutcome::Marked;
        TConcurrentUsers::Race(
            TestCluster::instance().settings(databaseName()), db(),
            [&](db::Connection &a) { listed = TDataManager(a).ReadTab(TTransferTab::Refused, kCountyUser); },
            [&](db::Connection &b) {
                db::Query(b, "UPDATE SYS_PARTYMEMBER_TRANSFER SET FLAG=:F WHERE PARTYMEMBERID=:K")
                    .bind({{"F", QString::fromLatin1(c.other)}, {"K", wang}})
                    .exec();
            },
            [&](db::Connection &a) {
                ASSERT_EQ(listed.size(), 1u);
                outcome = TDataManager(a).Dismiss(TTransferTab::Refused, listed.front().key, kCountyUser);
            });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(utf8(flag(wang)), c.after);
    }
}

TEST_F(TransferRegisterTest, SettingAFlagTheListNoLongerShowsIsReportedAndChangesNothing)
{
    row(wang, "0");
    TDataManager manager(db());
    const auto listed = manager.ReadTab(TTransferTab::Out, kCountyUser);
    ASSERT_EQ(listed.size(), 1u);
    // Another client refuses it meanwhile.
    db::Query(db(), "UPDATE SYS_PARTYMEMBER_TRANSFER SET FLAG='6' WHERE PARTYMEMBERID=:K").bind("K", wang).exec();
    ui.answer(IUiService::Answer::Yes);
    const TCommandResult result = TTransferCommands(db(), ui, kCountyUser).ApproveOut(listed);
    EXPECT_TRUE(result.removed.isEmpty());
    EXPECT_FALSE(result.changedSomething);
    EXPECT_EQ(utf8(ui.texts().last()), utf8(TTransferCommands::ChangedMessage({QStringLiteral("王芳")})));
    EXPECT_EQ(utf8(flag(wang)), "6");
    EXPECT_FALSE(manager.SetFlag(wang, "1", "0"));
    EXPECT_TRUE(manager.SetFlag(wang, "1", "6"));
    EXPECT_EQ(utf8(flag(wang)), "1");
}

// Cancelling the placement after "同意接收" takes the rows back to "1" with
// an empty acceptance date; a placement that went through keeps them at "3".
TEST_F(TransferRegisterTest, CancellingThePlacementLeavesTheRowsWaitingUnaccepted)
{
    const QString today = db().scalar("SELECT to_char(current_date,'YYYYMMDD')").toString();
    const struct {
        const char *placement;
        std::optional<bool> placed; // nothing: no placement window
        const char *flag;
        QString receiveDate;
        int leaving;
    } cases[] = {
        {"cancelled", false, "1", QString(), 0},
        {"placed", true, "3", today, 2},
        {"no placement window", std::nullopt, "3", today, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.placement);
        db().exec("DELETE FROM SYS_PARTYMEMBER_TRANSFER");
        row(wang, "1", "2999-12-31", kOtherCity, kCounty);
        row(li, "1", "2999-12-31", kOtherCity, kCounty);
        int asked = 0;
        TPlacement placement;
        if (c.placed)
            placement = [&, placed = *c.placed] {
                ++asked;
                EXPECT_EQ(utf8(flag(wang) + flag(li)), "33"); // accepted before the placement opens
                return placed;
            };
        ScriptedUi answers;
        answers.answer(IUiService::Answer::Yes);
        answers.answer(IUiService::Answer::Yes);
        TTransferCommands commands(db(), answers, kCountyUser, placement);
        const TCommandResult result = commands.AcceptIn(TDataManager(db()).ReadTab(TTransferTab::In, kCountyUser));
        EXPECT_EQ(asked, c.placed ? 1 : 0);
        EXPECT_EQ(int(result.removed.size()), c.leaving);
        for (const QString &key : {wang, li}) {
            EXPECT_EQ(utf8(flag(key)), c.flag);
            EXPECT_EQ(utf8(db().scalar("SELECT RECEIVEDATE FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:K",
                                   {{"K", key}})
                               .toString()),
                utf8(c.receiveDate));
        }
    }
}

// A row whose validity ended yesterday is offered for revocation, one
// ending today is not; revoking puts the person back and touches only the
// rows of the user's committee.
TEST_F(TransferRegisterTest, OnlyRowsPastTheirLastValidDayAreRevokedAndOnlyInTheUsersScope)
{
    const struct {
        int days;
        const char *question; // "" when no reminder
        const char *flagAfterYes;
    } cases[] = {
        {-1, "王芳已过有效期,是否处理？", "gone"},
        {0, "", "1"},
        {1, "", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.days);
        db().exec("DELETE FROM SYS_PARTYMEMBER_TRANSFER");
        row(wang, "1", validUntil(db(), c.days));
        // Another city's expired row, outside the county user's scope.
        row(zhao, "1", validUntil(db(), -5), kOtherCity, kCity);
        ScriptedUi answers;
        if (*c.question)
            answers.answer(IUiService::Answer::Yes);
        EXPECT_FALSE(TTransferCommands(db(), answers, kCountyUser).Remind());
        EXPECT_EQ(utf8(answers.texts().join('|')), c.question);
        EXPECT_EQ(utf8(flag(wang)), c.flagAfterYes);
        EXPECT_EQ(utf8(departure(wang)), *c.question ? "//-" : "20240301/211/新单位");
        EXPECT_EQ(utf8(flag(zhao)), "1");
        EXPECT_EQ(utf8(departure(zhao)), "20240301/211/新单位");
    }
}

// Rows in states "3" and "4" together say "有党员组织关系被成功转出;" once;
// each kind of pending row adds its line once.
TEST_F(TransferRegisterTest, ThePendingReminderNamesEachKindOfPendingRowOnce)
{
    const struct {
        QStringList flags; // for 王芳, 李强, 赵敏 (sent by the county; "1" received by it)
        bool system;
        const char *question;
    } cases[] = {
        {{"3", "4"}, false, "有党员组织关系被成功转出;\r\n现在是否办理？"},
        {{"3", "4", "9"}, false, "有党员组织关系被成功转出;\r\n现在是否办理？"},
        {{"0"}, false, "有党员需要转接组织关系，现在是否办理？"},
        {{"0"}, true, "有党员需要转出组织关系;\r\n现在是否办理？"}, // the system user gets the list
        {{"0", "0"}, false, "有党员需要转接组织关系，现在是否办理？"},
        {{"0", "1", "2"}, false,
            "有党员需要转出组织关系;\r\n有党员需要转入组织关系;\r\n有党员转出被拒绝接收;\r\n现在是否办理？"},
        {{"2", "6"}, false, "有党员转出被拒绝接收;\r\n现在是否办理？"},
        {{"7", "8", "5"}, false, ""},
        {{}, false, ""},
    };
    const QString keys[] = {wang, li, zhao};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags.join(',').toStdString());
        db().exec("DELETE FROM SYS_PARTYMEMBER_TRANSFER");
        for (int i = 0; i < c.flags.size(); ++i) {
            if (c.flags[i] == QLatin1String("1"))
                row(keys[i], c.flags[i], "2999-12-31", kOtherCity, kCounty);
            else
                row(keys[i], c.flags[i]);
        }
        ScriptedUi answers;
        if (*c.question)
            answers.answer(IUiService::Answer::Yes);
        EXPECT_EQ(TTransferCommands(db(), answers, {kCounty, c.system}).Remind(), *c.question != 0);
        EXPECT_EQ(utf8(answers.texts().join('|')), c.question);
    }
}

TEST_F(TransferRegisterTest, RemindersAreForManagingUnitsOnly)
{
    row(wang, "0", validUntil(db(), -1), kCountyBranch, kCity);
    EXPECT_FALSE(TTransferCommands(db(), ui, {kCountyBranch, false}).Remind());
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_EQ(utf8(flag(wang)), "0");
}

// The commands that write more than the row (a put-back with the row's new
// state, a revocation) are one transaction per row: a failure at the last
// statement leaves the person's records as they were.
TEST_F(TransferRegisterTest, APutBackIsUndoneWhenTheRowsChangeFails)
{
    db().exec("CREATE FUNCTION refuse_register() RETURNS trigger LANGUAGE plpgsql AS $$ "
              "BEGIN RAISE EXCEPTION 'register is read-only'; END $$");
    db().exec("CREATE TRIGGER refuse_register BEFORE UPDATE OR DELETE ON SYS_PARTYMEMBER_TRANSFER "
              "FOR EACH ROW EXECUTE FUNCTION refuse_register()");
    const struct {
        const char *command;
        const char *flag;
        std::function<void(TDataManager &)> run;
    } cases[] = {
        {"dismiss refused", "2",
            [](TDataManager &m) { m.Dismiss(TTransferTab::Refused, QStringLiteral("P-1"), kCountyUser); }},
        {"refuse out", "0", [](TDataManager &m) { m.Dismiss(TTransferTab::Out, QStringLiteral("P-1"), kCountyUser); }},
        {"revoke", "1", [](TDataManager &m) { m.Revoke(QStringLiteral("P-1"), kCountyUser); }},
    };
    ASSERT_EQ(wang, QStringLiteral("P-1"));
    TDataManager manager(db());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        db().exec("ALTER TABLE SYS_PARTYMEMBER_TRANSFER DISABLE TRIGGER refuse_register");
        db().exec("DELETE FROM SYS_PARTYMEMBER_TRANSFER");
        row(wang, c.flag, validUntil(db(), -1));
        db::Query(db(), "UPDATE A01 SET A0159='6' WHERE A0000=:K").bind("K", wang).exec();
        db().exec("ALTER TABLE SYS_PARTYMEMBER_TRANSFER ENABLE TRIGGER refuse_register");
        try {
            c.run(manager);
            ADD_FAILURE() << "no error";
        } catch (const db::Error &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("register is read-only"))) << utf8(error.message());
        }
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_EQ(utf8(flag(wang)), c.flag);
        EXPECT_EQ(utf8(departure(wang)), "20240301/211/新单位");
        EXPECT_EQ(utf8(item("A01", "A0159", wang)), "6");
    }
}

} // namespace
