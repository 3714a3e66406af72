// What a clerk types, saved through the information sheet's path (the record
// job's TRecordEditor::Post): values are trimmed before they are checked and
// stored, numbers and lengths the columns cannot take get the item's message,
// codes the code window would not offer are refused before anything is
// written or derived, long names keep their initials, and a save without
// changes is logged on a network installation.
#include "platform/Database.h"
#include "main/admin/commands/RecordCommand.h"
#include "manage/RecordJob.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"

#include <gtest/gtest.h>

using namespace records;

namespace {

class RecordInputTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0123, D0127) VALUES ('001', '未建党组织', '799', '1', '')");
        person = SaveRecord(db(),
                            admin::ParseRecord({"--business", "PartyMember", "--set", "A01", "--new", "A0101=张三",
                                                "A0104=1", "A0107A=19800101", "A0111=110000", "A0117=01"}),
                            ui);
        ASSERT_FALSE(person.isEmpty()) << ui.texts().join('\n').toStdString();
    }

    QString text(const QString &sql)
    {
        return db().scalar(sql, {{QStringLiteral(":K"), person}}).toString();
    }

    QString person;
    ScriptedUi ui;
};

QString repeated(const char *text, int times) { return QString::fromUtf8(text).repeated(times); }

TEST_F(RecordInputTest, WhatAClerkTypesIsSavedOrRefusedWithTheItemsMessage)
{
    const QString name25 = QStringLiteral("阿卜杜热合曼·买买提明·阿不都热西提·艾买提江木拉");
    ASSERT_EQ(name25.size(), 25);
    const QStringList member{"--business", "PartyMember", "--key", "", "--set"};
    const QStringList unit{"--business", "PartyOrg", "--key", "001", "--set", "D01"};
    const QString evaluation = QStringLiteral("SELECT COUNT(*) FROM C06 WHERE A0000 = :K");
    const struct Case {
        QString what;
        QStringList args;      // member cases: the set and the values
        bool ofUnit;           // args are the unit's D01 values
        const char *message;   // the refusal shown, or empty: saved
        QString check;         // a statement on the person :K
        QString expected;      // its result after the attempt
    } cases[] = {
        // Names and initials: AKKY follows the name within its widened column,
        // the surname read as a surname.
        {"25-character name", {"A01", "A0101=" + name25}, false, "",
         "SELECT A0101 || '/' || AKKY FROM A01 WHERE A0000 = :K", name25 + "/ABDRHMMMTMABDRXTAMTJML"},
        {"30-character name", {"A01", "A0101=" + repeated("王", 30)}, false, "",
         "SELECT AKKY FROM A01 WHERE A0000 = :K", repeated("W", 30)},
        {"31-character name", {"A01", "A0101=" + repeated("王", 31)}, false, "“姓名”不能超过30个字符!",
         "SELECT AKKY FROM A01 WHERE A0000 = :K", repeated("W", 30)},
        {"surname reading", {"A01", "A0101=曾国藩"}, false, "", "SELECT AKKY FROM A01 WHERE A0000 = :K", "ZGF"},
        {"compound surname", {"A01", "A0101=尉迟恭"}, false, "", "SELECT AKKY FROM A01 WHERE A0000 = :K", "YCG"},
        // Blanks around a value are not stored; the check sees what is stored.
        {"month with a leading blank", {"A01", "A0107A= 198001"}, false, "",
         "SELECT A0107A || '/' || A0107 FROM A01 WHERE A0000 = :K", "198001/19800115"},
        {"date with blanks on both sides", {"A01", "A0134= 20000101 "}, false, "",
         "SELECT A0134 FROM A01 WHERE A0000 = :K", "20000101"},
        {"date too long once trimmed", {"A01", "A0134= 200001011 "}, false, "“参加工作日期”格式不正确!",
         "SELECT A0134 FROM A01 WHERE A0000 = :K", "20000101"},
        // Numbers: the item's format message, nothing stored.
        {"Chinese numeral in an integer item", unit + QStringList{"D0178=十"}, true, "“应到会人数”格式不正确!",
         "SELECT COALESCE(D0178, -1) FROM D01 WHERE D0107 = '001'", "-1"},
        {"fraction in an integer item", unit + QStringList{"D0178=3.5"}, true, "“应到会人数”格式不正确!",
         "SELECT COALESCE(D0178, -1) FROM D01 WHERE D0107 = '001'", "-1"},
        {"integer beyond the column", unit + QStringList{"D0178=2147483648"}, true, "“应到会人数”格式不正确!",
         "SELECT COALESCE(D0178, -1) FROM D01 WHERE D0107 = '001'", "-1"},
        {"negative integer", unit + QStringList{"D0178=-2"}, true, "“应到会人数”格式不正确!",
         "SELECT COALESCE(D0178, -1) FROM D01 WHERE D0107 = '001'", "-1"},
        {"largest integer", unit + QStringList{"D0178= 2147483647"}, true, "",
         "SELECT D0178 FROM D01 WHERE D0107 = '001'", "2147483647"},
        {"Chinese numeral in an amount", {"A01", "A0193=五十"}, false, "“月交纳党费金额(元)”格式不正确!",
         "SELECT COALESCE(A0193, -1) FROM A01 WHERE A0000 = :K", "-1"},
        {"amount with three decimals", {"A01", "A0193=12.345"}, false, "“月交纳党费金额(元)”格式不正确!",
         "SELECT COALESCE(A0193, -1) FROM A01 WHERE A0000 = :K", "-1"},
        {"amount beyond the column", {"A01", "A0193=12345678901"}, false, "“月交纳党费金额(元)”格式不正确!",
         "SELECT COALESCE(A0193, -1) FROM A01 WHERE A0000 = :K", "-1"},
        {"amount", {"A01", "A0193=50.5"}, false, "", "SELECT A0193::text FROM A01 WHERE A0000 = :K", "50.50"},
        // Text longer than its column.
        {"101-character address", {"A01", "A0121=" + repeated("号", 101)}, false, "“家庭住址”不能超过100个字符!",
         "SELECT COALESCE(A0121, '-') FROM A01 WHERE A0000 = :K", "-"},
        {"100-character address", {"A01", "A0121=" + repeated("号", 100)}, false, "",
         "SELECT char_length(A0121) FROM A01 WHERE A0000 = :K", "100"},
        // Codes the code window would not offer.
        {"code not in the table", {"A01", "A0104=7"}, false, "“性别”的代码“7”不存在!",
         "SELECT A0104 FROM A01 WHERE A0000 = :K", "1"},
        {"code out of use", {"A01", "A0104=9"}, false, "“性别”的代码“9”已停止使用!",
         "SELECT A0104 FROM A01 WHERE A0000 = :K", "1"},
        {"grouping code", {"A01", "A0111=130000"}, false, "“籍贯”不能选择代码“130000”!",
         "SELECT A0111 FROM A01 WHERE A0000 = :K", "110000"},
        {"code outside the item's filter", {"C06", "--new", "C0603=10", "C0604=11"}, false,
         "“评议奖惩情况”不能选择代码“11”!", evaluation, "0"},
        {"evaluation outcome 221 refused before any derivation",
         {"C06", "--new", "C0601=20230101", "C0602=20230201", "C0603=30", "C0604=221"}, false,
         "“评议奖惩情况”的代码“221”不存在!",
         "SELECT (SELECT COUNT(*) FROM C06 WHERE A0000 = :K) + (SELECT COUNT(*) FROM A14 WHERE A0000 = :K) "
         "+ (SELECT COUNT(*) FROM C02 WHERE A0000 = :K) || '/' || COALESCE(A0159, '') FROM A01 WHERE A0000 = :K",
         "0/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        QStringList args = c.ofUnit ? c.args : member + c.args;
        if (!c.ofUnit)
            args[3] = person;
        const qsizetype shown = ui.messages().size();
        const QString saved = SaveRecord(db(), admin::ParseRecord(args), ui);
        if (*c.message) {
            EXPECT_TRUE(saved.isEmpty());
            ASSERT_EQ(ui.messages().size(), shown + 1);
            EXPECT_EQ(ui.messages().last().text.toStdString(), c.message);
        } else {
            EXPECT_FALSE(saved.isEmpty()) << ui.texts().join('\n').toStdString();
        }
        EXPECT_EQ(text(c.check), c.expected);
    }

    // A code kept from old records is not checked again when other items change.
    db::Query(db(), "UPDATE A01 SET A0104 = '9' WHERE A0000 = :K").bind(":K", person).exec();
    EXPECT_EQ(SaveRecord(db(), admin::ParseRecord(member.mid(0, 3) + QStringList{person, "--set", "A01", "A0121=东路1号"}), ui),
              person);
}

TEST_F(RecordInputTest, ASaveWithoutChangesIsLoggedWithEmptyValuesOnANetworkInstallation)
{
    const QStringList unchanged{"--business", "PartyMember", "--key", person, "--set", "A01", "A0101= 张三 "};
    ASSERT_EQ(SaveRecord(db(), admin::ParseRecord(unchanged), ui), person); // stand-alone: nothing logged
    EXPECT_EQ(text("SELECT COUNT(*) FROM LOGINFO"), "0");
    ASSERT_EQ(SaveRecord(db(), admin::ParseRecord(unchanged), ui, TVersionType::vtNetWorkClient), person);
    EXPECT_EQ(text("SELECT string_agg(LOGACTION || '/' || LOGTABLE || '/' || COALESCE(LOGOLDVALUE, '') || '/' || "
                   "COALESCE(LOGNEWVALUE, ''), ';') FROM LOGINFO"),
              QStringLiteral("修改记录/A01//"));
    EXPECT_EQ(text("SELECT A0101 FROM A01 WHERE A0000 = :K"), QStringLiteral("张三"));
}

} // namespace
