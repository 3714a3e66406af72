// The organisation card's jobs, run as the program on a small tree: "recode"
// moves a unit and everything below it to a new code and says what changed;
// "unit-card" saves a new or an existing unit through the card's checks.
// A refusal exits 1 with the card's message and leaves the data as it was.
#include "main/admin/commands/UnitCardCommands.h"
#include "platform/Database.h"
#include "support/TestCluster.h"
#include "support/TestInstallation.h"

#include <QProcess>

namespace {

// Outcome of one run of the admin binary. exitCode stays -1 when the process does not exit
// normally, so a crash or a timeout never matches the 0 or 1 the tests expect.
struct AdminRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Each test starts from the same tree of four units, three persons and one user, written by SetUp
// before it creates the installation that every admin run is given as --home.
class OrgCardJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Each row's D0127 holds the code one section up, and the top unit has ''. So 001.001.001
        // sits under 001.001, and both move together when 001.001 is recoded.
        db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0123, D0174, D0127) VALUES "
                  "('001', '中共测试委员会', '611', '1', '9', ''), "
                  "('001.001', '第一支部', '631', '1', '9', '001'), "
                  "('001.001.001', '第一小组', '711', '1', '9', '001.001'), "
                  "('001.002', '第二支部', '631', '1', '9', '001')");
        // P1 and P2 are inside the 001.001 subtree and P3 is outside it. A recode of 001.001 must
        // change the first two A0160 values and leave P3's as it is.
        db().exec("INSERT INTO A01 (A0000, A0101, A0160, A0159) VALUES "
                  "('P1', '张三', '001.001', '5'), ('P2', '李四', '001.001.001', '5'), ('P3', '王五', '001.002', '5')");
        // Only P1's C03 row lies in the subtree. P3's row checks that codes outside it are kept.
        db().exec("INSERT INTO C03 (A0000, C0301) VALUES ('P1', '001.001'), ('P3', '001.002')");
        // User 7 points at the deepest unit, so a recode of 001.001 has to carry that value down
        // two levels, from 001.001.001 to 001.005.001.
        db().exec("INSERT INTO sys_operate (userid, userlog, partyorgid) VALUES (7, 'clerk', '001.001.001')");
        installation = std::make_unique<TestInstallation>(databaseName(), TVersionType::vtSingle);
    }

    // Runs one job of the admin binary as a separate process, always putting the job name and
    // --home first and the case's own arguments after them.
    AdminRun admin(const QString &job, const QStringList &args)
    {
        QProcess process;
        process.start(QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"),
                      QStringList{job, QStringLiteral("--home"), installation->path()} + args);
        // Waits at most 60 seconds. A timeout is recorded as a failure, but whatever the process
        // printed is still returned.
        EXPECT_TRUE(process.waitForFinished(60000));
        // Both streams are trimmed, so expected output is written without a trailing newline.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(process.readAllStandardError()).trimmed()};
    }

    // The units, the persons' units and branches and the users' units, ordered.
    QStringList dump()
    {
        QStringList lines;
        // COALESCE is needed because || with a NULL D0192 would make the whole line NULL. The four
        // queries cover each table SetUp filled with a unit code, so one list comparison shows
        // whether anything moved.
        for (const char *sql : {"SELECT D0107 || '|' || D0127 || '|' || D0101 || '|' || D0121 || '|' || "
                                "COALESCE(D0192, '') FROM D01 ORDER BY D0107",
                                "SELECT A0000 || '|' || A0160 FROM A01 ORDER BY A0000",
                                "SELECT A0000 || '|' || C0301 FROM C03 ORDER BY A0000",
                                "SELECT userid || '|' || partyorgid FROM sys_operate WHERE userid = 7"})
            for (const QStringList &row : db::rowsAsText(db(), QString::fromLatin1(sql)))
                lines << row.first();
        return lines;
    }

    // Created in SetUp only after the rows are in place.
    std::unique_ptr<TestInstallation> installation;
};

TEST_F(OrgCardJobTest, RecodeMovesTheSubtreeAndSaysWhatChanged)
{
    const AdminRun run = admin("recode", {"001.001", "001.005"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Traced for the 7: D01 changes three values (the two D0107 codes and the child's D0127), A01
    // two (P1, P2), C03 one (P1) and sys_operate one (user 7), so 3+2+1+1 = 7 across 2 units.
    EXPECT_EQ(run.out, "001.001 -> 001.005\n001.001.001 -> 001.005.001\n"
                       "2 unit(s) recoded, 7 code value(s) changed");
    // Rows come back ordered by code, so 001.005 now sorts after 001.002. The top unit's empty
    // D0127 shows as two bars in a row.
    EXPECT_EQ(dump(), QStringList({"001||中共测试委员会|611|", "001.002|001|第二支部|631|",
                                   "001.005|001|第一支部|631|", "001.005.001|001.005|第一小组|711|",
                                   "P1|001.005", "P2|001.005.001", "P3|001.002", "P1|001.005", "P3|001.002",
                                   "7|001.005.001"}));
}

TEST_F(OrgCardJobTest, ARefusedRecodeSaysWhyAndChangesNothing)
{
    // One snapshot serves every case, so a refused case that left a change behind would also fail
    // every case after it.
    const QStringList before = dump();
    // The function alone does nothing. The trigger that calls it is created only for the last case
    // and is never dropped, so no earlier case can meet it.
    db().exec("CREATE FUNCTION refuse_c03() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'injected failure'; END $$");
    const struct Case {
        const char *what;
        QStringList args;
        QStringList messages; // each in the error output
        // Left false by every case except the last one.
        bool failC03 = false;
    } cases[] = {
        {"a used code", {"001.001", "001.002"}, {"该代码已经使用，请重新输入！"}},
        {"a short section", {"001.001", "001.00"}, {"代码位数不足，请重新输入！"}},
        {"another parent", {"001.001", "002.005"}, {"001.001 lies below 001: its new code is 001.XXX"}},
        {"a section below the section", {"001.001", "001.005.001"}, {"its new code is 001.XXX"}},
        {"a section the edit would change", {"001.001", "001.0-5"}, {"a section is up to three letters or digits"}},
        {"no such unit", {"009.009", "009.001"}, {"no organisation has the code \"009.009\""}},
        {"the same code", {"001.001", "001.001"}, {"the unit has the code 001.001 already"}},
        {"no new code", {"001.001"}, {"recode needs the unit's code and its new code"}},
        {"a failure half way", {"001.001", "001.005"}, {"代码修改出错！", "injected failure"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Once the trigger exists, every update of c03 raises. The recode then fails inside its
        // writes, and the error output must hold both the job's message and the database's text,
        // while the dump shows that none of its writes remained.
        if (c.failC03)
            db().exec("CREATE TRIGGER refuse_c03 BEFORE UPDATE ON c03 FOR EACH ROW EXECUTE FUNCTION refuse_c03()");
        const AdminRun run = admin("recode", c.args);
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        for (const QString &message : c.messages)
            EXPECT_TRUE(run.err.contains(message)) << run.err.toStdString();
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(OrgCardJobTest, TheUnitCardSavesThroughTheCardsChecks)
{
    // The four items that most new-unit cases append after their own arguments.
    const QStringList unit{"D0101=第三支部", "D0121=631", "D0123=1", "D0174=9"};
    // Cases that must not create 001.003 expect an empty result from this query. Only "a new unit"
    // expects a row.
    const QString newUnit = "SELECT D0127 || '|' || D0101 || '|' || D0121 FROM D01 WHERE D0107 = '001.003'";
    const struct Case {
        const char *what;
        QStringList args;
        int exitCode;
        QString shown;    // the code printed, or the message in the error output
        QString check;    // a statement, and what it gives after the job
        QString expected;
    } cases[] = {
        {"postal code of five digits", QStringList{"--parent", "001", "--section", "003", "D0192=12345"} + unit, 1,
         "“邮政编码”不为空时,必须是六位数字！", newUnit, ""},
        {"phone with letters", QStringList{"--parent", "001", "--section", "003", "D0193=0551-ABC"} + unit, 1,
         "“联系电话”不为空时,只能为数字或(,),-！", newUnit, ""},
        {"section of one character", QStringList{"--parent", "001", "--section", "3"} + unit, 1,
         "代码位数不足，请重新输入！", newUnit, ""},
        {"a used code", QStringList{"--parent", "001", "--section", "002"} + unit, 1, "该代码已经使用，请重新输入！",
         "SELECT D0101 FROM D01 WHERE D0107 = '001.002'", "第二支部"},
        {"a grouping type", {"--parent", "001", "--section", "003", "D0101=第三支部", "D0121=6", "D0123=1"}, 1,
         "“组织类别”不能选择代码“6”!", newUnit, ""},
        {"no such parent", QStringList{"--parent", "009", "--section", "003"} + unit, 1, "no unit has the code 009",
         newUnit, ""},
        {"an item not on the card", {"--parent", "001", "--section", "003", "A0101=张三"}, 1,
         "A0101 is not an item of the unit card", newUnit, ""},
        {"a second top unit", QStringList{"--top", "--section", "002"} + unit, 1,
         "the database has units already", "SELECT count(*) FROM D01 WHERE D0127 = ''", "1"},
        {"a new unit", QStringList{"--parent", "001", "--section", "003"} + unit, 0, "001.003", newUnit,
         "001|第三支部|631"},
        {"its rows in the sets every unit keeps", QStringList{"--parent", "001", "--section", "004"} + unit, 0,
         "001.004", "SELECT (SELECT count(*) FROM D05 WHERE D0107 = '001.004') || '/' || "
                    "(SELECT count(*) FROM D30 WHERE D0107 = '001.004')", "1/1"},
        {"a branch with persons as a committee", {"--code", "001.002", "D0121=611"}, 1,
         "该组织下有人员信息,组织类别只能为“党支部、联合支部、党小组或未建党组织”",
         "SELECT D0121 FROM D01 WHERE D0107 = '001.002'", "631"},
        // The save's checks every card makes: what the server would refuse gets the item's message.
        {"a head count that is no number", {"--code", "001.002", "D0178=abc"}, 1, "“应到会人数”格式不正确!",
         "SELECT COALESCE(D0178::text, 'NULL') FROM D01 WHERE D0107 = '001.002'", "NULL"},
        {"a name of 101 characters", {"--code", "001.002", "D0101=" + QString(101, u'党')}, 1,
         "“党组织名称”不能超过100个字符!", "SELECT D0101 FROM D01 WHERE D0107 = '001.002'", "第二支部"},
        {"a new unit's name of 101 characters",
         {"--parent", "001", "--section", "005", "D0101=" + QString(101, u'党'), "D0121=631", "D0123=1", "D0174=9"}, 1,
         "“党组织名称”不能超过100个字符!", "SELECT count(*) FROM D01 WHERE D0107 = '001.005'", "0"},
        {"an edit", {"--code", "001.002", "D0101=第二支部（新）", "D0192=230001"}, 0, "001.002",
         "SELECT D0101 || '|' || D0192 FROM D01 WHERE D0107 = '001.002'", "第二支部（新）|230001"},
        {"an edit with blanks around the name", {"--code", "001.002", "D0101= 第二支部（二） "}, 0, "001.002",
         "SELECT '[' || D0101 || ']' FROM D01 WHERE D0107 = '001.002'", "[第二支部（二）]"},
        {"an edit with a new section", {"--code", "001.002", "--section", "007"}, 0, "001.007",
         "SELECT string_agg(A0000 || '=' || A0160, ',' ORDER BY A0000) FROM A01 WHERE A0160 LIKE '001.00_'",
         "P1=001.001,P3=001.007"},
    };
    // Cases share one database and run in order, and successful ones change it. So each case takes
    // its own snapshot, and 001.003 may only appear at "a new unit", after every refused case that
    // checks it is absent.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = dump();
        const AdminRun run = admin("unit-card", c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        // On success the output is exactly the unit's code, which is the new one when the section
        // changed (001.002 becomes 001.007). On refusal only the error output is searched, and the
        // dump must be unchanged.
        if (c.exitCode == 0)
            EXPECT_EQ(run.out, c.shown) << run.err.toStdString();
        else {
            EXPECT_TRUE(run.err.contains(c.shown)) << run.err.toStdString();
            EXPECT_EQ(dump(), before);
        }
        // Runs for every case, refused or not, so a refusal is also checked to have kept the
        // specific value.
        EXPECT_EQ(db().scalar(c.check).toString(), c.expected);
    }
}

// Runs ParseUnitCard in the test process. Each case must throw, and the thrown text only has to
// contain the case's message, which is a prefix of the fuller usage text.
TEST_F(OrgCardJobTest, TheCommandLineNamesWhatIsMissing)
{
    const struct Case {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"--section", "003", "D0101=x"}, "unit-card needs one of --code CODE"},
        {{"--code", "001", "--parent", "001"}, "unit-card needs one of --code CODE"},
        {{"--parent", "001", "D0101=x"}, "a new unit needs --section"},
        {{"--code", "001", "D0107=002"}, "D0107 is not an item of the unit card"},
        {{"--code", "001", "name"}, "not ITEM=VALUE: name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            admin::ParseUnitCard(c.args);
            // A parse that returns is recorded as a failure, and the loop goes on to the next
            // case.
            ADD_FAILURE() << "accepted";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
    // An item name typed in lower case comes back upper-cased, the section is kept as typed,
    // --section may follow the items, and neither the code nor the section ends up in Values.
    const records::TUnitCardRequest request = admin::ParseUnitCard({"--code", "001", "d0101=新名称", "--section", "00a"});
    EXPECT_EQ(request.Code, "001");
    EXPECT_EQ(request.Section, "00a");
    EXPECT_EQ(request.Values, (QVariantMap{{"D0101", "新名称"}}));
}

} // namespace
