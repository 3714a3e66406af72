// A form's save written to the operation log through the log hook: one
// entry with the code names on a network installation, in the save's
// transaction; nothing on a stand-alone installation or when the save fails.
#include "rules/RecordLog.h"
#include "forms/RecordSet.h"
#include "forms/RecordWriter.h"
#include "support/RecordsFixture.h"

using namespace records;

namespace {

class RecordLogTest : public RecordsTest {
protected:
    int entries() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM LOGINFO")).toInt(); }

    // A person's sex changed from the stored code to the other one.
    void saveOtherSex(TVersionType kind, const QString &key)
    {
        TOperationLog log(kind, *run.Structure(), *codeTables);
        TOperationRecordLog hook(log, QStringLiteral("PartyMember"), QStringLiteral("admin"));
        TRecordSet set(*run.Structure()->FindTable(QStringLiteral("A01")), QStringLiteral("A0000"));
        set.Open(db(), key);
        set.SetValue(QStringLiteral("A0104"), set.Text(QStringLiteral("A0104")) == QLatin1String("1")
                                                   ? QStringLiteral("2")
                                                   : QStringLiteral("1"));
        TRecordHooks hooks;
        hooks.log = &hook;
        TRecordWriter(db(), hooks).Post(set);
    }
};

TEST_F(RecordLogTest, ANetworkSaveWritesOneEntryWithTheCodeNames)
{
    const QString key = Member();
    const QString before = db().scalar(QStringLiteral("SELECT g.CODE_ABR2 FROM A01 a JOIN KZ55 g ON g.CODE = a.A0104 "
                                                      "WHERE a.A0000 = :K"),
                                       {{QStringLiteral(":K"), key}})
                               .toString();
    saveOtherSex(TVersionType::vtNetWorkClient, key);
    ASSERT_EQ(entries(), 1);
    const QString oldValue = db().scalar(QStringLiteral("SELECT LOGOLDVALUE FROM LOGINFO")).toString();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(oldValue.contains(before)) << oldValue.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LOGUSER FROM LOGINFO")).toString(), QStringLiteral("admin"));
}

TEST_F(RecordLogTest, StandAloneOrFailedSavesWriteNothing)
{
    const QString key = Member();
    saveOtherSex(TVersionType::vtSingle, key);
    EXPECT_EQ(entries(), 0);

    // The save fails inside its transaction: the entry goes with it.
    db().exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
    db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON A01 FOR EACH ROW EXECUTE FUNCTION refuse()"));
    EXPECT_THROW(saveOtherSex(TVersionType::vtNetWorkClient, key), db::Error);
    EXPECT_EQ(entries(), 0);
}

} // namespace
