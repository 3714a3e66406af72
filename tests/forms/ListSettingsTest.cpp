// The list-column choice behind the list settings window.
#include "support/RecordsFixture.h"

#include "query/SQLField.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "forms/ListSettings.h"

#include <functional>

// Fixture whose startList builds the starting person list from which every settings object in
// these tests is made.
class ListSettingsTest : public RecordsTest {
protected:
    // A person list of the fixed items, the name, the sex and the birth date.
    query::TSQLBuilder startList()
    {
        query::TSQLBuilder builder(run.Views(), QStringLiteral("PartyMember"));
        // Fixed items come first, then three chosen ones. Each name is split at the dot into table
        // and field, so "A01.A0104" adds field A0104 of table A01.
        for (const QString &name : records::TListSettings::FixedItems(QStringLiteral("PartyMember")) +
                                       QStringList{"A01.A0101", "A01.A0104", "A01.A0107"})
            builder.AddFieldByName(name.section('.', 0, 0), name.section('.', 1));
        return builder;
    }
};

TEST_F(ListSettingsTest, FixedAndKeptItemsPerBusiness)
{
    // Person lists fix three items and organisation lists fix one. The kept item is a single
    // TABLE.FIELD name per business.
    EXPECT_EQ(records::TListSettings::FixedItems(QStringLiteral("PartyMember")),
              (QStringList{"A01.A0000", "A01.SORTID", "A01.A0160"}));
    EXPECT_EQ(records::TListSettings::FixedItems(QStringLiteral("PartyOrg")), QStringList{"D01.D0107"});
    EXPECT_EQ(records::TListSettings::KeptItem(QStringLiteral("ApplyPartyMember")), QStringLiteral("A01.A0101"));
    EXPECT_EQ(records::TListSettings::KeptItem(QStringLiteral("PartyOrg")), QStringLiteral("D01.D0101"));
}

TEST_F(ListSettingsTest, OperationsChangeTheSelectionAsExpected)
{
    using Op = std::function<bool(records::TListSettings &)>;
    struct Case {
        const char *name;
        Op op;
        bool accepted;
        QStringList selection;
    };
    // Selection holds only the chosen items and never the fixed ones, so this is the starting
    // selection in every case.
    const QStringList start{"A01.A0101", "A01.A0104", "A01.A0107"};
    // Each case gives an operation, whether it should be accepted, and the selection expected
    // afterwards. A refused operation must leave the start untouched. Add reports success with an
    // empty message, and the others report it with true.
    const std::vector<Case> cases = {
        {"add a new item", [](auto &s) { return s.Add("A01", "A0124").isEmpty(); }, true,
         {"A01.A0101", "A01.A0104", "A01.A0107", "A01.A0124"}},
        {"add a chosen item", [](auto &s) { return s.Add("A01", "A0104").isEmpty(); }, false, start},
        {"remove the middle", [](auto &s) { return s.Remove(1); }, true, {"A01.A0101", "A01.A0107"}},
        {"remove the name", [](auto &s) { return s.Remove(0); }, false, start},
        {"remove past the end", [](auto &s) { return s.Remove(3); }, false, start},
        {"move up", [](auto &s) { return s.MoveUp(2); }, true, {"A01.A0101", "A01.A0107", "A01.A0104"}},
        {"move the first up", [](auto &s) { return s.MoveUp(0); }, false, start},
        {"move down", [](auto &s) { return s.MoveDown(0); }, true, {"A01.A0104", "A01.A0101", "A01.A0107"}},
        {"move the last down", [](auto &s) { return s.MoveDown(2); }, false, start},
    };
    const query::TSQLBuilder builder = startList();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh settings object from the same builder, so no case sees another
        // case's changes.
        records::TListSettings settings(*run.Views(), QStringLiteral("PartyMember"), builder);
        ASSERT_EQ(settings.Selection(), start);
        EXPECT_EQ(c.op(settings), c.accepted);
        EXPECT_EQ(settings.Selection(), c.selection);
        // The builder must always hold the fixed items followed by the selection, in the same
        // order.
        EXPECT_EQ(ColumnsOf(settings.Builder()),
                  records::TListSettings::FixedItems(QStringLiteral("PartyMember")) + c.selection);
    }
}

TEST_F(ListSettingsTest, AddingAChosenItemNamesIt)
{
    records::TListSettings settings(*run.Views(), QStringLiteral("PartyMember"), startList());
    const QString caption = run.Views()->Structure->FindField(QStringLiteral("A01"), QStringLiteral("A0104"))->Caption;
    // Adding an item that is already chosen is refused with a message quoting the item's caption
    // from the structure.
    EXPECT_EQ(settings.Add(QStringLiteral("A01"), QStringLiteral("A0104")),
              QStringLiteral("“%1”已经添加!").arg(caption));
}
