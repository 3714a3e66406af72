// The administration tool's card job: the command line and its refusals (a
// table), a new member saved from a file of values with everything the card
// fills in, a refused card that stores nothing, an item the card does not
// show, the flow card of a member, and the program's exit codes.
#include "main/admin/commands/CardCommand.h"
#include "manage/CardJob.h"
#include "platform/Database.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace records;

namespace {

class CardJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0123, D0127) VALUES ('001', '第一支部', '631', '1', '')");
        ASSERT_TRUE(dir.isValid());
    }
    // The required items of a new member, as a file of ITEM=VALUE lines.
    QString memberFile(const QString &name, const QString &id = "11010519850315123X")
    {
        const QString path = dir.filePath(name + ".txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("# a new member\nA0101=%1\nA0104=1\nA0117=01\nA0184=%2\nA0111=110000\n\n"
                                  "A0801=21\nA0804=20030901\nA9811=011\nC0201A=20200101\nC0211=111\nC0304=20200101\n")
                       .arg(name, id)
                       .toUtf8());
        return path;
    }
    QString text(const QString &sql, const QString &key)
    {
        return db().scalar(sql, {{":K", key}}).toString().trimmed();
    }
    int persons() { return db().scalar("SELECT COUNT(*) FROM A01").toInt(); }

    QTemporaryDir dir;
    ScriptedUi ui;
};

TEST_F(CardJobTest, TheCommandLineRefusesWhatNoCardServes)
{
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
        SCOPED_TRACE(c.args.join(' ').toStdString());
        try {
            admin::ParseCard(c.args);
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
    EXPECT_EQ(request.Values.value("A0111").toString(), "120000");
    const QString key = SaveCard(db(), request, ui);
    ASSERT_FALSE(key.isEmpty()) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.texts().last(), "保存成功！");
    EXPECT_EQ(text("SELECT A0101 FROM A01 WHERE A0000 = :K", key), "欧阳文");
    EXPECT_EQ(text("SELECT A0111 FROM A01 WHERE A0000 = :K", key), "120000");
    EXPECT_EQ(text("SELECT A0107A FROM A01 WHERE A0000 = :K", key), "19850315");
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", key), "4");
    EXPECT_EQ(text("SELECT SORTID FROM A01 WHERE A0000 = :K", key), "1");
    EXPECT_EQ(text("SELECT C0257 FROM C02 WHERE A0000 = :K", key), "001");
    EXPECT_EQ(text("SELECT C0301 FROM C03 WHERE A0000 = :K", key), "001");
    EXPECT_EQ(text("SELECT A0807 FROM A08 WHERE A0000 = :K", key), "<无>");

    // The person's card edited by key updates the same rows.
    const QString edited = SaveCard(db(), admin::ParseCard({"member", "--key", key, "A0121=长安街1号"}), ui);
    EXPECT_EQ(edited, key) << ui.texts().last().toStdString();
    for (const char *table : {"A01", "A08", "A98", "C02", "C03"})
        EXPECT_EQ(db().scalar(QString("SELECT COUNT(*) FROM %1 WHERE A0000 = :K").arg(table), {{":K", key}}).toInt(), 1)
            << table;
    EXPECT_EQ(text("SELECT A0121 FROM A01 WHERE A0000 = :K", key), "长安街1号");
}

TEST_F(CardJobTest, ARefusedOrImpossibleCardStoresNothing)
{
    const int before = persons();
    const QString refused = SaveCard(db(),
        admin::ParseCard({"member", "--unit", "001", "--file", memberFile("短号", "1101051985031512"), "C0307=001"}),
        ui);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(ui.texts().last(), "“身份证号码”只能为15或18位！");
    EXPECT_EQ(persons(), before);

    // The status is derived, never typed.
    try {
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
    EXPECT_EQ(SaveCard(db(), admin::ParseCard({"floating", "--key", key, "C0904=2020011", "C0921=21"}), ui), "");
    EXPECT_EQ(ui.texts().last(), "'流出(入)日期'填写不正确!");
    EXPECT_EQ(SaveCard(db(), admin::ParseCard({"floating", "--key", key, "C0904=20200315", "C0921=21"}), ui), key)
        << ui.texts().last().toStdString();
    EXPECT_EQ(persons(), before);
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", key), "7");
    EXPECT_EQ(text("SELECT C0904 FROM C09 WHERE A0000 = :K", key), "20200315");
}

TEST_F(CardJobTest, TheProgramPrintsTheKeyOrExitsWithOne)
{
    TestInstallation installation(databaseName(), TVersionType::vtSingle);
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
    const QString key = out.split('\n').first().trimmed();
    EXPECT_EQ(text("SELECT A0101 FROM A01 WHERE A0000 = :K", key), "程序员");
    const int before = persons();
    const auto [refused, message] = run({"member", "--unit", "001", "--file", memberFile("无名"), "A0101="});
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(message.contains("“姓名”不能为空！")) << message.toStdString();
    EXPECT_EQ(persons(), before);
}

} // namespace
