// The administration tool's card job: the command line and its refusals (a
// table), a new member saved from a file of values with everything the card
// fills in, a refused card that stores nothing, an item the card does not
// show, the flow card of a member, and the program's exit codes.
#include "main/admin/commands/CardCommand.h"
#include "manage/CardJob.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace records;

namespace {

// Each test starts from DatabaseTest's database with unit 001 added and a fresh temporary folder
// for value files; ui records the messages that SaveCard shows.
class CardJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Unit 001 receives every member card below; tests that need other units insert them
        // themselves.
        db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0123, D0127) VALUES ('001', '第一支部', '631', '1', '')");
        // Every file helper writes into this folder, so the test stops if it could not be made.
        ASSERT_TRUE(dir.isValid());
    }
    // The required items of a new member, as a file of ITEM=VALUE lines.
    QString memberFile(const QString &name, const QString &id = "11010519850315123X")
    {
        // The file is named after the person, so two calls with the same name overwrite the first
        // file.
        const QString path = dir.filePath(name + ".txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Holds a comment line and a blank line besides the values; the tests that read it expect
        // both to be accepted. The name goes to A0101 and the id to A0184.
        file.write(QStringLiteral("# a new member\nA0101=%1\nA0104=1\nA0117=01\nA0184=%2\nA0111=110000\n\n"
                                  "A0801=21\nA0804=20030901\nA9811=011\nC0201A=20200101\nC0211=111\nC0304=20200101\n")
                       .arg(name, id)
                       .toUtf8());
        return path;
    }
    QString text(const QString &sql, const QString &key)
    {
        // Binds the key to :K and compares the first value as trimmed text, so trailing spaces of
        // the stored value do not matter.
        return db().scalar(sql, {{":K", key}}).toString().trimmed();
    }
    int persons() { return db().scalar("SELECT COUNT(*) FROM A01").toInt(); }

    QTemporaryDir dir;
    ScriptedUi ui;
};

TEST_F(CardJobTest, TheCommandLineRefusesWhatNoCardServes)
{
    // ParseCard must throw UsageError for each case; the message only has to contain the expected
    // text.
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"visitor", "--unit", "001", "A0101=某"}, "card needs member, applicant, floating, needy or abroad"},
        {{"member", "--unit", "001", "--key", "K", "A0101=某"}, "not both"},
        {{"member", "A0101=某"}, "not both"},
        {{"floating", "--unit", "001", "C0921=21"}, "the floating card needs --key"},
        {{"member", "--unit", "001"}, "give at least one ITEM=VALUE"},
        {{"member", "--unit", "001", "A0101"}, "not ITEM=VALUE: A0101"},
        {{"member", "--unit", "001", "--file", "/nonexistent/values.txt"}, "cannot read /nonexistent/values.txt"},
    };
    for (const auto &c : cases) {
        // Labels any failure with the arguments of that case.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        try {
            admin::ParseCard(c.args);
            // Reached only if ParseCard returned; an exception other than UsageError escapes and
            // fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const admin::UsageError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

TEST_F(CardJobTest, ANewMemberFromAFileIsSavedWithWhatTheCardFillsIn)
{
    // The command line's value overrides the file's.
    const TCardRequest request =
        admin::ParseCard({"member", "--unit", "001", "--file", memberFile("欧阳文"), "C0307=001", "A0111=120000"});
    // The file sets A0111=110000 and the command line sets 120000; the parsed request must already
    // hold 120000 before anything is saved.
    EXPECT_EQ(request.Values.value("A0111").toString(), "120000");
    // SaveCard returns the person's key, or an empty string when the card refuses; on failure the
    // recorded messages are printed.
    const QString key = SaveCard(db(), request, ui);
    ASSERT_FALSE(key.isEmpty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.texts().last(), "保存成功！");
    EXPECT_EQ(text("SELECT A0101 FROM A01 WHERE A0000 = :K", key), "欧阳文");
    EXPECT_EQ(text("SELECT A0111 FROM A01 WHERE A0000 = :K", key), "120000");
    // Expected to equal characters 7 to 14 of the id 11010519850315123X that memberFile writes.
    EXPECT_EQ(text("SELECT A0107A FROM A01 WHERE A0000 = :K", key), "19850315");
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", key), "4");
    EXPECT_EQ(text("SELECT SORTID FROM A01 WHERE A0000 = :K", key), "1");
    EXPECT_EQ(text("SELECT C0257 FROM C02 WHERE A0000 = :K", key), "001");
    EXPECT_EQ(text("SELECT C0301 FROM C03 WHERE A0000 = :K", key), "001");
    EXPECT_EQ(text("SELECT A0807 FROM A08 WHERE A0000 = :K", key), "<无>");

    // The person's card edited by key updates the same rows.
    const QString edited = SaveCard(db(), admin::ParseCard({"member", "--key", key, "A0121=长安街1号"}), ui);
    // Saving with --key returns the same key instead of a new one.
    EXPECT_EQ(edited, key) << ui.texts().last().toStdString();
    // Each of the five tables must still hold exactly one row for the key, so the edit updated
    // rows instead of adding more.
    for (const char *table : {"A01", "A08", "A98", "C02", "C03"})
        EXPECT_EQ(db().scalar(QString("SELECT COUNT(*) FROM %1 WHERE A0000 = :K").arg(table), {{":K", key}}).toInt(), 1)
            << table;
    EXPECT_EQ(text("SELECT A0121 FROM A01 WHERE A0000 = :K", key), "长安街1号");
}

TEST_F(CardJobTest, ARefusedOrImpossibleCardStoresNothing)
{
    const int before = persons();
    // This id has 16 characters, so the card refuses it with its own message and an empty key
    // instead of throwing.
    const QString refused = SaveCard(db(),
        admin::ParseCard({"member", "--unit", "001", "--file", memberFile("短号", "1101051985031512"), "C0307=001"}),
        ui);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(ui.texts().last(), "“身份证号码”只能为15或18位！");
    EXPECT_EQ(persons(), before);

    // The status is derived, never typed.
    try {
        // The try covers parsing and saving alike; the exception must be a std::runtime_error with
        // exactly this text.
        SaveCard(db(), admin::ParseCard({"member", "--unit", "001", "--file", memberFile("越权"), "A0159=5"}), ui);
        ADD_FAILURE() << "A0159 accepted";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "A0159 is not an item of the member card");
    }
    EXPECT_EQ(persons(), before);
}

TEST_F(CardJobTest, TheFlowCardOfAMemberSetsStatusSeven)
{
    const QString key =
        SaveCard(db(), admin::ParseCard({"member", "--unit", "001", "--file", memberFile("流入者"), "C0307=001"}), ui);
    ASSERT_FALSE(key.isEmpty()) << ui.texts().last().toStdString();
    const int before = persons();
    // C0904=2020011 has seven digits, so the card refuses it with an empty key and its date
    // message.
    EXPECT_EQ(SaveCard(db(), admin::ParseCard({"floating", "--key", key, "C0904=2020011", "C0921=21"}), ui), "");
    EXPECT_EQ(ui.texts().last(), "'流出(入)日期'填写不正确!");
    // The eight-digit date is accepted and the member's own key is returned.
    EXPECT_EQ(SaveCard(db(), admin::ParseCard({"floating", "--key", key, "C0904=20200315", "C0921=21"}), ui), key)
        << ui.texts().last().toStdString();
    // The flow card adds no person; it sets the member's A0159 to 7 and stores the date in C09.
    EXPECT_EQ(persons(), before);
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", key), "7");
    EXPECT_EQ(text("SELECT C0904 FROM C09 WHERE A0000 = :K", key), "20200315");
}

TEST_F(CardJobTest, TheProgramPrintsTheKeyOrExitsWithOne)
{
    // An installation on this test's database, so that the separate process works on the same
    // data.
    TestInstallation installation(databaseName(), TVersionType::vtSingle);
    // Runs the real program with the card subcommand, the case's arguments and --home of that
    // installation, waiting up to 60 seconds.
    const auto run = [&](const QStringList &args) {
        QProcess admin;
        admin.start(QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"),
            QStringList{"card"} + args + QStringList{"--home", installation.path()});
        EXPECT_TRUE(admin.waitForFinished(60000));
        // The key on standard output, the card's messages on standard error.
        return std::pair{admin.exitCode(),
            QString::fromUtf8(admin.readAllStandardOutput()).trimmed() + '\n'
                + QString::fromUtf8(admin.readAllStandardError()).trimmed()};
    };
    const auto [saved, out] = run({"member", "--unit", "001", "--file", memberFile("程序员"), "C0307=001"});
    ASSERT_EQ(saved, 0) << out.toStdString();
    // The first line of the joined text is standard output, which holds only the key after a
    // successful save.
    const QString key = out.split('\n').first().trimmed();
    EXPECT_EQ(text("SELECT A0101 FROM A01 WHERE A0000 = :K", key), "程序员");
    const int before = persons();
    // A0101= with nothing after it overrides the file's name with an empty one, so the card
    // refuses with exit code 1.
    const auto [refused, message] = run({"member", "--unit", "001", "--file", memberFile("无名"), "A0101="});
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(message.contains("“姓名”不能为空！")) << message.toStdString();
    EXPECT_EQ(persons(), before);
}

// Every table a card writes, each row as the server prints it (NULL and ''
// told apart), ordered, one line each: what a refused card must leave as it was.
QString CardTablesDump(db::Connection &connection)
{
    QStringList lines;
    // The server turns each row into its text form and the rows are sorted by that text, so two
    // dumps of unchanged tables compare equal line for line.
    for (const char *table : {"A01", "A08", "A98", "C01", "C02", "C03", "C09", "C12", "C62", "D01"})
        for (const QStringList &row :
            db::rowsAsText(connection, QStringLiteral("SELECT t::text FROM %1 t ORDER BY 1").arg(table)))
            lines << QString::fromLatin1(table) + ": " + row.first();
    return lines.join('\n');
}

// Every write of the card job goes through the checks of the window and of
// the information sheet's save: a unit that cannot hold the person, a code
// the code window would not offer, a value of the wrong type or too long.
// Each is refused by the program with the card's message, exit 1, and an
// unchanged database.
TEST_F(CardJobTest, TheProgramRefusesWhatTheWindowAndTheSheetRefuseAndChangesNothing)
{
    // Adds unit 002 and 002.001 below it; the cases below expect a member or applicant placed in
    // either to be refused with the same message, unlike unit 001.
    db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0123, D0174, D0127) VALUES "
              "('002', '中共某委员会', '611', '1', '9', ''), ('002.001', '中共某总支委员会', '621', '1', '9', '002')");
    const QString key =
        SaveCard(db(), admin::ParseCard({"member", "--unit", "001", "--file", memberFile("张某"), "C0307=001"}), ui);
    ASSERT_FALSE(key.isEmpty()) << ui.texts().last().toStdString();
    TestInstallation installation(databaseName(), TVersionType::vtSingle);
    // Writes the bytes unchanged, for content memberFile cannot produce, and returns the file's
    // path.
    const auto valuesFile = [&](const QString &name, const QByteArray &content) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    // 101 and 61 characters are one over the limits of 100 and 60 that the messages state; the
    // 40-character name goes into both the file name and A0101.
    const struct Case {
        const char *what;
        QStringList args;
        QString message;
    } cases[] = {
        {"a unit that does not exist", {"member", "--unit", "999.999", "--file", memberFile("甲某"), "C0307=001"},
            "党组织999.999不存在！"},
        {"a committee", {"member", "--unit", "002", "--file", memberFile("乙某"), "C0307=001"},
            "请选择“党支部、联合支部、党小组或未建党组织”！"},
        {"a committee below it", {"member", "--unit", "002.001", "--file", memberFile("丙某"), "C0307=001"},
            "请选择“党支部、联合支部、党小组或未建党组织”！"},
        {"an applicant in a committee",
            {"applicant", "--unit", "002", "A0101=丁某", "A0104=1", "A0117=01", "A0107A=19950101", "A0111=110000",
                "A0801=21", "A0804=20030901", "A9811=011", "C0101=20150101"},
            "请选择“党支部、联合支部、党小组或未建党组织”！"},
        {"a flow type that does not exist", {"floating", "--key", key, "C0921=99", "C0904=20200315"},
            "“流动党员类型”的代码“99”不存在!"},
        {"a flow type that groups others", {"floating", "--key", key, "C0921=1", "C0904=20200315"},
            "“流动党员类型”不能选择代码“1”!"},
        {"a flow region that does not exist", {"floating", "--key", key, "C0921=21", "C0904=20200315", "C0911=ZZZ"},
            "“流出(入)地区(省市县)”的代码“ZZZ”不存在!"},
        {"a needy type that does not exist", {"needy", "--key", key, "C6212=77"},
            "“生活困难党员类型”的代码“77”不存在!"},
        {"a return that is neither yes nor no", {"abroad", "--key", key, "C1254=5"}, "“是否已回国”的代码“5”不存在!"},
        {"a fee that is no amount", {"member", "--key", key, "A0193=abc"}, "“月交纳党费金额(元)”格式不正确!"},
        {"an address of 101 characters", {"member", "--key", key, "A0121=" + QString(101, u'路')},
            "“家庭住址”不能超过100个字符!"},
        {"a police station of 61 characters", {"member", "--key", key, "A0181=" + QString(61, u'所')},
            "“户口所在派出所”不能超过60个字符!"},
        {"a name of 40 characters", {"member", "--unit", "001", "--file", memberFile(QString(40, u'名')), "C0307=001"},
            "“姓名”不能超过30个字符!"},
        {"a NUL byte in the file",
            {"member", "--key", key, "--file", valuesFile("nul.txt", QByteArray("A0121=长安") + '\0' + "街\n")},
            "“家庭住址”格式不正确!"},
    };
    // Each case runs the program on its own and compares full dumps taken just before and after
    // it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = CardTablesDump(db());
        QProcess admin;
        admin.start(QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"),
            QStringList{"card"} + c.args + QStringList{"--home", installation.path()});
        ASSERT_TRUE(admin.waitForFinished(60000));
        const QString err = QString::fromUtf8(admin.readAllStandardError());
        // Every refusal must exit with 1; standard error is printed on failure.
        EXPECT_EQ(admin.exitCode(), 1) << err.toStdString();
        // The card's message alone: one line, no server error beside it.
        EXPECT_EQ(err.trimmed().split('\n').size(), 1) << err.toStdString();
        // The message is checked at the end of standard error, so text before it on the same line
        // is allowed.
        EXPECT_TRUE(err.trimmed().endsWith(c.message)) << err.toStdString();
        EXPECT_EQ(CardTablesDump(db()), before);
    }
}

TEST_F(CardJobTest, ValuesAreStoredTrimmedAndWhatTheCardLeavesStaysAsItWas)
{
    // A0101 with surrounding spaces on the command line overrides the file's name; the count below
    // expects it stored with no spaces.
    const QString key = SaveCard(db(),
        admin::ParseCard({"member", "--unit", "001", "--file", memberFile("占位"), "C0307=001", "A0101= 王五 "}), ui);
    ASSERT_FALSE(key.isEmpty()) << ui.texts().last().toStdString();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM A01 WHERE A0101 = '王五'").toInt(), 1);

    // NULLs of old records: a save that changes the work date writes that alone.
    db().exec("UPDATE C03 SET C0317 = NULL, C0321 = NULL, C0323 = NULL");
    db().exec("UPDATE A01 SET A0121 = NULL");
    // The dumps are split into lines so that A01 rows can be removed from both sides and the rest
    // compared.
    QStringList before = CardTablesDump(db()).split('\n');
    ASSERT_FALSE(SaveCard(db(), admin::ParseCard({"member", "--key", key, "A0134=20100101"}), ui).isEmpty())
        << ui.texts().last().toStdString();
    QStringList after = CardTablesDump(db()).split('\n');
    // Only the person's A01 row differs, by its work date.
    const auto a01 = [](const QStringList &lines) { return lines.filter(QRegularExpression("^A01: ")); };
    // The same number of lines means the save added and removed no rows.
    EXPECT_EQ(after.size(), before.size());
    for (const QString &line : a01(before))
        before.removeOne(line);
    for (const QString &line : a01(after))
        after.removeOne(line);
    EXPECT_EQ(after.join('\n'), before.join('\n'));
    // A0121 must still be NULL, not an empty string, after a save that did not mention it.
    EXPECT_EQ(db().scalar("SELECT A0134 || '|' || COALESCE(A0121, 'NULL') FROM A01 WHERE A0000 = :K", {{":K", key}})
                  .toString(),
        "20100101|NULL");
    // Exactly one C03 row must keep all three of these items NULL.
    EXPECT_EQ(
        db().scalar("SELECT count(*) FROM C03 WHERE C0317 IS NULL AND C0321 IS NULL AND C0323 IS NULL").toInt(), 1);
}

// A card file is UTF-8, or GBK when it is not; bytes that are neither are
// refused before anything is saved.
TEST_F(CardJobTest, ACardFileInGbkIsReadAsGbk)
{
    const QString path = dir.filePath("gbk.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QFile utf8(memberFile("王五"));
    ASSERT_TRUE(utf8.open(QIODevice::ReadOnly));
    // The same text memberFile writes for 王五, re-encoded with gbk::encode; the saved name must
    // come back as 王五.
    file.write(gbk::encode(QString::fromUtf8(utf8.readAll())));
    file.close();
    const QString key = SaveCard(db(), admin::ParseCard({"member", "--unit", "001", "--file", path, "C0307=001"}), ui);
    ASSERT_FALSE(key.isEmpty()) << ui.texts().last().toStdString();
    EXPECT_EQ(db().scalar("SELECT A0101 FROM A01 WHERE A0000 = :K", {{":K", key}}).toString(), "王五");

    const int before = persons();
    QFile broken(dir.filePath("broken.txt"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // These bytes must be refused by ParseCard itself with UsageError, before any save is tried.
    broken.write("A0101=\xff\xfe\xff\n");
    broken.close();
    try {
        admin::ParseCard({"member", "--unit", "001", "--file", broken.fileName(), "C0307=001"});
        ADD_FAILURE() << "accepted";
    } catch (const admin::UsageError &e) {
        // The message must be the file name followed by exactly this text.
        EXPECT_EQ(QString::fromUtf8(e.what()), broken.fileName() + " is neither UTF-8 nor GBK text");
    }
    EXPECT_EQ(persons(), before);
}

} // namespace
