// The values derived before a person record is saved, saved for real through
// the editor with the standard rules (so the derived values must also satisfy
// the checks that run after them), and the closing of the previous work post.
#include "support/RecordsFixture.h"

#include "metadata/CustomStructure.h"
#include "forms/RecordCheck.h"
#include "forms/RecordEditor.h"
#include "forms/RecordSet.h"
#include "membership/StandardHooks.h"

using namespace records;

namespace {

const QString Null = QStringLiteral("(null)");

class PersonPostValuesTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        hooks = std::make_unique<TStandardHooks>(db());
    }
    TRecordSet open(const QString &table, const QString &key)
    {
        TRecordSet set(*run.Structure()->FindTable(table), QStringLiteral("A0000"));
        set.Open(db(), key);
        return set;
    }
    bool post(TRecordSet &set)
    {
        const auto &view = *View(QStringLiteral("PartyMember")).FindTable(set.TableName());
        return TRecordEditor(db(), ui, hooks->Hooks()).Post(set, view);
    }
    // The stored value, "(null)" for NULL.
    QString stored(const QString &table, const QString &item, const QString &key)
    {
        const QVariant v = db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE A0000 = :K").arg(item, table),
                                       {{QStringLiteral(":K"), key}});
        return v.isNull() ? Null : v.toString().trimmed();
    }
    std::unique_ptr<TStandardHooks> hooks;
};

TEST_F(PersonPostValuesTest, DerivedItemsAreStoredWithTheRecord)
{
    struct Case {
        const char *set;
        // "ITEM=VALUE" set on a new row (multi-record sets, after all rows of
        // the person were removed) or on the person's row.
        QStringList given;
        // "ITEM=VALUE" as stored; "(null)" for NULL.
        QStringList expected;
        // A stored value before the edit ("ITEM=VALUE").
        QStringList before = {};
    };
    const Case cases[] = {
        // Birth date from a 15- and an 18-character identity number; the
        // required birth date would refuse the save if it came after the check.
        {"A01", {"A0107A=", "A0184=110101850307123"}, {"A0107A=19850307", "A0107=19850307"}},
        {"A01", {"A0107A=", "A0184=11010119900307123X"}, {"A0107A=19900307", "A0107=19900307"}},
        {"A01", {"A0107A=198504", "A0184=11010119900307123X"}, {"A0107A=198504", "A0107=19850415"}},
        {"A01", {"A0107A=19800101", "A0184=11010119900307123X"}, {"A0107A=19800101", "A0107=19800101"}},
        {"A14", {"A1404=1111", "A1414=1", "A1407A=201803"}, {"A1407A=201803", "A1407=20180315"}},
        {"A14", {"A1404=1111", "A1414=1", "A1407A=20180302"}, {"A1407=20180302"}},
        {"C02", {"C0201A=199907", "C0217=20000801"}, {"C0201=19990715", "C0221=(null)"}, {"C0221=(null)", "C0221A=(null)"}},
        {"C02", {"C0201A=19990712", "C0217=20000801"}, {"C0201=19990712"}},
        {"A08", {"A0801=9", "A0804=", "A0807=19980701"}, {"A0804=<无>"}},
        {"A08", {"A0801=9", "A0804=19950901", "A0807=19980701"}, {"A0804=19950901"}},
        {"A08", {"A0801=21", "A0837=1", "A0804=", "A0807=19980701"}, {"A0804=(null)"}},
        {"A06", {"A0601=1", "A0604=20050101", "A0624=999", "A0631="}, {"A0631=<无>"}},
        {"A06", {"A0601=1", "A0604=20050101", "A0624=999", "A0631=20100101"}, {"A0631=<无>"}},
        {"C09", {"C0921="}, {"C0921=(null)"}, {"C0921=1"}},
        // Last: leaving the party makes the person a historical one.
        {"C02", {"C0221A=202005", "C0231=211"}, {"C0221A=202005", "C0221=20200515"}},
    };
    const QString key = Member(QStringLiteral("C02"));
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.set);
        SCOPED_TRACE(table.toStdString() + " " + c.given.join(QLatin1Char(' ')).toStdString());
        for (const QString &assignment : c.before) {
            const QString item = assignment.section(QLatin1Char('='), 0, 0);
            const QString value = assignment.section(QLatin1Char('='), 1);
            if (!db().scalar(QStringLiteral("SELECT 1 FROM %1 WHERE A0000 = :K").arg(table), {{":K", key}}).isValid())
                db::Query(db(), QStringLiteral("INSERT INTO %1(A0000) VALUES(:K)").arg(table)).bind(":K", key).exec();
            db::Query(db(), QStringLiteral("UPDATE %1 SET %2 = :V WHERE A0000 = :K").arg(table, item))
                .bind({{":K", key}, {":V", value == Null ? QVariant() : QVariant(value)}})
                .exec();
        }
        TRecordSet set = open(table, key);
        if (!set.Table().IsSingleRecord) {
            db::Query(db(), QStringLiteral("DELETE FROM %1 WHERE A0000 = :K").arg(table)).bind(":K", key).exec();
            set.Open(db(), key);
            set.Insert();
        }
        for (const QString &assignment : c.given)
            set.SetValue(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
        const int messages = ui.texts().size();
        ASSERT_TRUE(post(set)) << ui.texts().mid(messages).join(QLatin1Char(' ')).toStdString();
        for (const QString &assignment : c.expected) {
            const QString item = assignment.section(QLatin1Char('='), 0, 0);
            EXPECT_EQ(stored(table, item, key), assignment.section(QLatin1Char('='), 1)) << item.toStdString();
        }
    }
}

TEST_F(PersonPostValuesTest, SpellingInitialsAreStoredInUpperCase)
{
    const QString key = Member();
    TRecordSet set = open(QStringLiteral("A01"), key);
    set.SetValue(QStringLiteral("A0101"), QStringLiteral("欧阳修"));
    ASSERT_TRUE(UpdateNameInitials(set, codeTables->Dictionary()));
    ASSERT_TRUE(post(set));
    EXPECT_EQ(stored(QStringLiteral("A01"), QStringLiteral("AKKY"), key), QStringLiteral("OYX"));
    EXPECT_FALSE(UpdateNameInitials(set, codeTables->Dictionary())) << "unchanged name, unchanged initials";
}

TEST_F(PersonPostValuesTest, SavingAWorkPostClosesThePreviousOne)
{
    struct Case {
        const char *name;
        QStringList stored; // A9801 of the stored rows; "(null)" for NULL
        const char *posted; // A9801 of the new row
        // A9804 of each row by A9801 after the save ("(null)" when open).
        QStringList expected;
    };
    const Case cases[] = {
        {"the previous post gets the new start date",
         {"20100101", "20150301"},
         "20200601",
         {"20100101=(null)", "20150301=20200601", "20200601=(null)"}},
        {"a new row that is not the latest is itself the previous post",
         {"20100101", "20200601"},
         "20150301",
         {"20100101=(null)", "20150301=20200601", "20200601=(null)"}},
        {"empty and absent dates are neither latest nor previous",
         {"20150301", "<无>", "", "(null)"},
         "20200601",
         {"20150301=20200601", "<无>=(null)", "=(null)", "(null)=(null)", "20200601=(null)"}},
        {"a post without date closes nothing",
         {"20150301", "20200601"},
         "<无>",
         {"20150301=20200601", "20200601=(null)", "<无>=(null)"}},
        {"a single dated post stays open", {"<无>"}, "20200601", {"<无>=(null)", "20200601=(null)"}},
    };
    const QString key = Member();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::Query(db(), QStringLiteral("DELETE FROM A98 WHERE A0000 = :K")).bind(":K", key).exec();
        for (const QString &start : c.stored)
            db::Query(db(), QStringLiteral("INSERT INTO A98(A0000, A9801, A9811) VALUES(:K, :S, '11')"))
                .bind({{":K", key}, {":S", start == Null ? QVariant() : QVariant(start)}})
                .exec();
        TRecordSet set = open(QStringLiteral("A98"), key);
        set.Insert();
        set.SetValue(QStringLiteral("A9801"), QString::fromUtf8(c.posted));
        set.SetValue(QStringLiteral("A9811"), QStringLiteral("11"));
        const int messages = ui.texts().size();
        ASSERT_TRUE(post(set)) << ui.texts().mid(messages).join(QLatin1Char(' ')).toStdString();

        QStringList rows;
        for (const QStringList &row : db::rowsAsText(db(),
                 QStringLiteral("SELECT COALESCE(A9801, '(null)'), COALESCE(A9804, '(null)') FROM A98 WHERE A0000 = :K"),
                 {{":K", key}}))
            rows << row.join(QLatin1Char('='));
        QStringList expected = c.expected;
        rows.sort();
        expected.sort();
        EXPECT_EQ(rows, expected);
        // The screen's rows are read again: they hold what is stored, and
        // the saved row is still the current one.
        ASSERT_EQ(set.RowCount(), rows.size());
        EXPECT_EQ(set.Text(QStringLiteral("A9801")), QString::fromUtf8(c.posted));
        EXPECT_FALSE(set.IsModified());
    }
}

} // namespace
