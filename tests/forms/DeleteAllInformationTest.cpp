// Deleting everything of a person or a unit: every set of its family loses
// the record's rows, nobody else's, and a failure deletes nothing.
#include "support/RecordsFixture.h"

#include "forms/RecordEditor.h"

// The family of a record is passed in as a list of set names, and each set is queried on the key
// field.
class DeleteAllInformationTest : public RecordsTest {
protected:
    // Rows of the record in the sets of its family, and rows of others.
    std::pair<int, int> Rows(const QString &keyField, const QString &key, const QStringList &sets)
    {
        int own = 0;
        int others = 0;
        for (const QString &set : sets) {
            own += RowCount(set, keyField, key);
            // The rows of every other record are counted as well, so the tests can show the
            // deletion removes nobody else's rows; by SQL rules, rows whose key is NULL fall into
            // neither count.
            others += db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 <> :K").arg(set, keyField),
                                  {{QStringLiteral(":K"), key}})
                          .toInt();
        }
        return {own, others};
    }
};

TEST_F(DeleteAllInformationTest, EverySetOfTheFamilyLosesTheRecordsRows)
{
    const QString person = Member(QStringLiteral("A08"));
    // Picks the first unit whose D0107 code does not appear, trimmed, in any row's D0127.
    const QString unit = db().scalar(QStringLiteral("SELECT D0107 FROM D01 WHERE D0107 NOT IN (SELECT TRIM(D0127) FROM D01 "
                                                    "WHERE D0127 IS NOT NULL) ORDER BY D0107 LIMIT 1"))
                             .toString();
    const struct {
        QString business;
        QString keyField;
        QString key;
        QStringList sets;
    } cases[] = {
        {QStringLiteral("PartyMember"), QStringLiteral("A0000"), person,
         {"A01", "A02", "A06", "A08", "A14", "A98", "C01", "C02", "C03", "C06", "C09"}},
        {QStringLiteral("PartyOrg"), QStringLiteral("D0107"), unit, {"D01", "D16", "D30"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.business.toStdString());
        const auto [own, others] = Rows(c.keyField, c.key, c.sets);
        // The record must have rows to lose, or the later zero count would prove nothing.
        ASSERT_GT(own, 1);
        // This answers the confirmation prompt in advance, so the deletion goes ahead.
        ui.answer(IUiService::Answer::Ok);
        EXPECT_TRUE(records::TRecordEditor(db(), ui, {}).DeleteAllInformation(c.key, QStringLiteral("某"), c.business));
        EXPECT_EQ(ui.texts().last(), QStringLiteral("信息删除成功！"));
        // The record's own rows drop to zero while the other records' count stays exactly as
        // before.
        EXPECT_EQ(Rows(c.keyField, c.key, c.sets), std::make_pair(0, others));
    }
}

TEST_F(DeleteAllInformationTest, AFailedDeletionKeepsEveryRow)
{
    const QString person = Member(QStringLiteral("A08"));
    const QStringList sets = {"A01", "A08", "C02"};
    const auto before = Rows(QStringLiteral("A0000"), person, sets);
    // A set that refuses the deletion halfway through the family.
    db().exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN RAISE EXCEPTION 'kept'; END $$"));
    // The trigger raises on every row deleted from c02, so deleting C02 fails, and whatever was
    // deleted before it has to be undone.
    db().exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON c02 FOR EACH ROW EXECUTE FUNCTION refuse()"));
    ui.answer(IUiService::Answer::Ok);
    EXPECT_FALSE(records::TRecordEditor(db(), ui, {}).DeleteAllInformation(person, QStringLiteral("某"),
                                                                            QStringLiteral("PartyMember")));
    // Only the fixed prefix and its newline are compared; the text after them is not.
    EXPECT_TRUE(ui.texts().last().startsWith(QStringLiteral("删除信息出错，请检查数据是否正确！\n")))
        << ui.texts().last().toStdString();
    // Every row counted before the attempt is still there.
    EXPECT_EQ(Rows(QStringLiteral("A0000"), person, sets), before);
}
