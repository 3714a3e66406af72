// The record job of the administration tool saves through the sheet's path:
// a refused save shows the rule's message and writes nothing; a good one is
// stored with its derived values.
#include "platform/Database.h"
#include "main/admin/commands/RecordCommand.h"
#include "manage/RecordJob.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

using namespace records;

namespace {

class RulesRecordJobTest : public DatabaseTest {
protected:
    // The arguments are parsed with admin::ParseRecord and saved through SaveRecord with the
    // scripted UI. The default kind is a stand-alone installation. The record key comes back, or
    // an empty string when a rule refused the save; the rule's message then goes to ui.
    QString save(const QStringList &args, TVersionType kind = TVersionType::vtSingle)
    {
        return SaveRecord(db(), admin::ParseRecord(args), ui, kind);
    }
    QString newMember()
    {
        // --new creates the A01 record, and the key returned is the new person's A0000.
        return save({"--business", "PartyMember", "--set", "A01", "--new", "A0101=张三", "A0104=1",
                     "A0107A=19800101", "A0111=110000", "A0117=01"});
    }
    qint64 count(const QString &sql) { return db().scalar(sql).toLongLong(); }
    // The person sets a refused job could touch, in a fixed order.
    QString tableDump()
    {
        // Each table's rows are rendered as text and sorted, and the tables are joined in a fixed
        // order. Equal dumps before and after therefore show that no row was added, removed or
        // changed.
        QString dump;
        for (const char *table : {"A01", "A08", "C01", "LOGINFO"})
            dump += db().scalar(QStringLiteral("SELECT string_agg(t::text, E'\\n' ORDER BY t::text) FROM %1 t").arg(QLatin1String(table)))
                        .toString();
        return dump;
    }
    ScriptedUi ui;
};

TEST_F(RulesRecordJobTest, NewPersonGetsAKeyAndTheNameInitials)
{
    const QString key = newMember();
    ASSERT_FALSE(key.isEmpty()) << ui.texts().join('\n').toStdString();
    // The name 张三 is stored with the initials ZS in AKKY, compared upper-case.
    EXPECT_EQ(db().scalar("SELECT upper(AKKY) FROM A01 WHERE A0000 = :K", {{":K", key}}).toString(), QStringLiteral("ZS"));
}

TEST_F(RulesRecordJobTest, RefusedSaveShowsTheMessageAndWritesNothing)
{
    // Each refused case must return an empty key, add exactly one UI message with the rule's text
    // and leave no C02 row. The last save shows the accepted case: C0217 one year after C0201A.
    const QString key = newMember();
    ASSERT_FALSE(key.isEmpty());
    const struct {
        QStringList values;
        const char *message;
    } cases[] = {
        {{"C0201A=20000101", "C0211=111", "C0217=20020102"}, "转正日期必须大于加入中共组织日期一年以上,小于两年以下！"},
        {{"C0201A=19200101", "C0211=111"}, "“加入中共组织日期”格式不正确!"},
        {{"C0201A=20000101"}, "必须填写\"加入中共组织日期\"和\"加入中共组织类型\"！"},
    };
    for (const auto &c : cases) {
        // The message count is taken before each save so that exactly one new message can be
        // required.
        const int shown = int(ui.messages().size());
        EXPECT_TRUE(save(QStringList{"--business", "PartyMember", "--key", key, "--set", "C02"} + c.values).isEmpty());
        ASSERT_EQ(int(ui.messages().size()), shown + 1);
        EXPECT_EQ(ui.messages().last().text.toUtf8().toStdString(), c.message);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM C02 WHERE A0000 = '%1'").arg(key)), 0);
    }
    EXPECT_EQ(save({"--business", "PartyMember", "--key", key, "--set", "C02", "C0201A=20000101", "C0211=111",
                    "C0217=20010101"}),
              key);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM C02 WHERE A0000 = '%1' AND C0217 = '20010101'").arg(key)), 1);
}

TEST_F(RulesRecordJobTest, NetworkInstallationsLogTheSaveButNotARefusal)
{
    const QString key = newMember();
    const QStringList c02{"--business", "PartyMember", "--key", key, "--set", "C02", "C0211=111"};
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOGINFO"), 0); // stand-alone: nothing logged
    // A network client's refused save writes no log row, and its accepted save writes one row for
    // user admin and table C02.
    EXPECT_TRUE(save(c02 + QStringList{"C0201A=19200101"}, TVersionType::vtNetWorkClient).isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOGINFO"), 0);
    EXPECT_EQ(save(c02 + QStringList{"C0201A=20000101"}, TVersionType::vtNetWorkClient), key);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOGINFO WHERE LOGUSER = 'admin' AND upper(LOGTABLE) = 'C02'"), 1);
}

TEST_F(RulesRecordJobTest, RequestsTheViewCannotServeAreErrors)
{
    // These requests throw instead of showing a UI message. The dump taken before must equal the
    // one taken after, so nothing was written in any of the four tables.
    const QString key = newMember();
    const struct {
        QStringList args;
        const char *message;
    } bad[] = {
        {{"--business", "PartyMember", "--key", key, "--set", "A01", "A0159=5"}, "A0159 is not an item of A01 that can be edited"}, // managed by the program
        {{"--business", "PartyMember", "--key", key, "--set", "A01", "D0101=x"}, "D0101 is not an item of A01 that can be edited"}, // not an item of the set
        {{"--business", "PartyMember", "--key", key, "--set", "C01", "C0101=20200101"}, "C01 is not an information set of PartyMember"}, // not in the view
        {{"--business", "PartyMember", "--key", key, "--set", "A01", "--new", "A0101=x"}, "exists already"},
        {{"--business", "PartyMember", "--key", "nobody", "--set", "A01", "A0101=x"}, "no record nobody; create it with --new"},
        {{"--business", "PartyMember", "--key", key, "--set", "A08", "--row", "3", "A0801=31"}, "A08 has 0 row(s) for"},
    };
    const QString before = tableDump();
    for (const auto &c : bad) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_THROWN_MESSAGE(save(c.args), c.message);
    }
    EXPECT_EQ(tableDump(), before);
}

// These arguments fail inside ParseRecord itself, before any database work, each with its own
// message.
TEST_F(RulesRecordJobTest, ArgumentErrors)
{
    const struct {
        QStringList args;
        const char *message;
    } bad[] = {
        {{"--business", "Other", "--key", "k", "--set", "A01", "A0101=x"}, "--business needs PartyMember, ApplyPartyMember or PartyOrg"},
        {{"--business", "PartyOrg", "--new", "--set", "D01", "D0101=x"}, "--key is needed"},
        {{"--business", "PartyMember", "--key", "k", "--set", "A01"}, "give at least one ITEM=VALUE"},
        {{"--business", "PartyMember", "--key", "k", "--set", "A01", "A0101"}, "not ITEM=VALUE: A0101"},
        {{"--business", "PartyMember", "--key", "k", "--set", "A08", "--row", "0", "A0801=1"}, "--row needs a row number from 1"},
        {{"--business", "PartyMember", "--key", "k", "--set", "A08", "--row", "1", "--new", "A0801=1"}, "--new and --row cannot be combined"},
        {{"--business", "PartyMember", "--key", "k", "--set", "A01", "--colour", "A0101=x"}, "Unknown option 'colour'"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_THROWN_MESSAGE(admin::ParseRecord(c.args), c.message);
    }
}

} // namespace
