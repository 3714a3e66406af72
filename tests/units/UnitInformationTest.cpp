// The units of an organisation (D16) as the card's unit dialog edits them:
// checks in their order, dependent items, names unique within the
// organisation, rows found by their values, SORTID numbering and moving.
#include "support/RecordsFixture.h"

#include "rules/RuleValues.h"
#include "units/UnitInformation.h"

using namespace records;

namespace {

class UnitInformationTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // The highest-coded organisation, emptied of units so SORTIDs start at 1 in each test.
        organisation = db().scalar("SELECT D0107 FROM D01 ORDER BY D0107 DESC LIMIT 1").toString();
        db::Query(db(), "DELETE FROM D16 WHERE D0107 = :O").bind(":O", organisation).exec();
        // Messages the dialog shows go to ui, so ui.texts() holds them in order.
        units = std::make_unique<TUnitInformation>(db(), *run.Structure(), ui);
        units->Open(organisation);
    }
    static QVariantMap unit(const QString &name, QVariantMap more = {})
    {
        // The defaults pass every check (nature 31 with relation 10, trade A01), and keys in more
        // replace them. For example, unit("u", {{"D1634", "A"}}) keeps everything except the
        // trade, which becomes A.
        QVariantMap values{{"D1601A", name}, {"D1631", "31"}, {"D1624", "10"}, {"D1634", "A01"}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            values.insert(it.key(), it.value());
        return values;
    }
    QStringList stored()
    {
        QStringList rows;
        // Each row as name/SORTID/staff count, with a NULL count spelled NULL, e.g. "乙厂/2/NULL".
        for (const QStringList &row : db::rowsAsText(db(),
                 "SELECT D1601A, SORTID, COALESCE(CAST(D1691 AS text), 'NULL') FROM D16 WHERE D0107 = :O "
                 "ORDER BY SORTID, D1601A",
                 {{":O", organisation}}))
            rows << row.join('/');
        return rows;
    }
    QString organisation;
    std::unique_ptr<TUnitInformation> units;
};

// A save takes the codes the dialog's boxes offer, as every form does: a
// grouping code is refused and nothing is stored; a grouping code kept from
// before is not checked again when another item changes.
TEST_F(UnitInformationTest, CodesAreThoseTheBoxesOffer)
{
    const struct {
        const char *what;
        QVariantMap values;
        const char *message;
    } refused[] = {
        {"a grouping trade", unit("u", {{"D1634", "A"}}), "“单位所属行业”不能选择代码“A”!"},
        {"a grouping nature", unit("u", {{"D1631", "3"}, {"D1624", ""}}), "“单位性质类别”不能选择代码“3”!"},
        {"a trade the table lacks", unit("u", {{"D1634", "ZZ"}}), "“单位所属行业”的代码“ZZ”不存在!"},
    };
    // Each refused add shows its own message and leaves the table empty.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(units->Add(c.values));
        EXPECT_EQ(ui.texts().last(), QString::fromUtf8(c.message));
        EXPECT_EQ(stored(), QStringList());
    }
    ASSERT_TRUE(units->Add(unit("甲厂")));
    // The grouping code is written straight to the table, and the dialog is reopened so its copy
    // of the row matches the stored one. Otherwise the update would find the row changed, as the
    // uniqueness test shows.
    db::Query(db(), "UPDATE D16 SET D1634 = 'A' WHERE D0107 = :O").bind(":O", organisation).exec();
    units->Open(organisation);
    // Changing only the staff count keeps the stored "A", and the save succeeds.
    EXPECT_TRUE(units->Update(0, unit("甲厂", {{"D1634", "A"}, {"D1691", "120"}})));
    EXPECT_EQ(stored(), QStringList({"甲厂/1/120"}));
}

TEST_F(UnitInformationTest, ChecksComeInTheirOrderAndCompareCountsAsNumbers)
{
    struct Case {
        const char *what;
        QVariantMap values;
        const char *message;
    };
    // The checks run in order, and the first that fails gives the message: name, then relation
    // (required for nature 31 only), nature, trade, then the counts. Counts compare as numbers; as
    // text, "60" would sort after "100". Workers plus technicians must not exceed staff: 60 + 50 =
    // 110 > 100 is refused, while 60 + 40 = 100 passes. Without a staff count, nothing is
    // compared.
    const std::vector<Case> cases = {
        {"no name", unit(""), "单位名称不能为空!"},
        {"nature 31 without relation", unit("u", {{"D1624", ""}}), "单位隶属关系不能为空!"},
        {"other nature without relation", unit("u", {{"D1624", ""}, {"D1631", "11"}}), ""},
        {"no nature", unit("u", {{"D1631", ""}, {"D1624", "10"}}), "单位性质类别不能为空!"},
        {"no trade", unit("u", {{"D1634", ""}}), "单位所属行业不能为空!"},
        {"60 young of 100 is fewer, as numbers", unit("u", {{"D1691", "100"}, {"D1692", "60"}}), ""},
        {"more young than staff", unit("u", {{"D1691", "9"}, {"D1692", "10"}}),
            "35岁以下在岗职工数应该小于等于在岗职工数!"},
        {"more workers than staff", unit("u", {{"D1691", "9"}, {"D1694", "10"}}),
            "在岗职工中的工人数应该小于等于在岗职工数!"},
        {"more technicians than staff", unit("u", {{"D1691", "9"}, {"D1697", "10"}}),
            "在岗专业技术人员数应该小于等于在岗职工数!"},
        {"100 staff, 60 workers, 50 technicians", unit("u", {{"D1691", "100"}, {"D1694", "60"}, {"D1697", "50"}}),
            "在岗专业技术人员数和在岗职工中的工人数之和应该小于等于在岗职工数!"},
        {"100 staff, 60 workers, 40 technicians", unit("u", {{"D1691", "100"}, {"D1694", "60"}, {"D1697", "40"}}), ""},
        {"no staff count: nothing to compare", unit("u", {{"D1694", "60"}, {"D1697", "50"}}), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckUnit(TRuleValueMap(c.values)), QString::fromUtf8(c.message));
        // The dialog's save refuses with the same message and stores nothing.
        const int shown = ui.texts().size();
        // Add returns true exactly when CheckUnit returns an empty message.
        EXPECT_EQ(units->Add(c.values), *c.message == 0);
        EXPECT_EQ(ui.texts().value(shown), *c.message ? QString::fromUtf8(c.message) : QString("保存成功!"));
        // Each case starts with no units; a stored "u" would make the next passing case a
        // duplicate name.
        db::Query(db(), "DELETE FROM D16 WHERE D0107 = :O").bind(":O", organisation).exec();
        units->Open(organisation);
    }
}

TEST_F(UnitInformationTest, NatureAndLegalPersonFlagDisableAndClearTheirItems)
{
    // Nature 11 with the flag D1699 set to 1, and items of both groups filled.
    QVariantMap values = unit("u",
        {{"D1631", "11"}, {"D1660", "1"}, {"D1664", "2"}, {"D1661", "3"}, {"D1699", "1"}, {"D1671", "1"},
            {"D1689", "1"}});
    const auto enabled = [](const std::vector<TItemState> &states) {
        QStringList items;
        for (const TItemState &s : states)
            if (s.enabled)
                items << s.item;
        return items;
    };
    // ApplyUnitDependencies returns each item's state and clears the values of disabled items.
    // D1660, D1664 and D1661 are emptied, while the enabled D1671 keeps its 1.
    EXPECT_EQ(enabled(ApplyUnitDependencies(values)), QStringList({"D1671", "D1674", "D1677", "D1681", "D1689"}));
    for (const char *item : {"D1660", "D1664", "D1661"})
        EXPECT_EQ(values.value(item).toString(), "") << item;
    EXPECT_EQ(values.value("D1671").toString(), "1");

    // UnitItemStates only reports states; natures 21 and 41 leave D1660 disabled too.
    for (const char *nature : {"21", "41"}) {
        values.insert("D1631", nature);
        EXPECT_FALSE(enabled(UnitItemStates(TRuleValueMap(values))).contains("D1660")) << nature;
    }
    values.insert("D1631", "31");
    values.insert("D1660", "1");
    // With nature 31 and the flag 0 or empty, the other group is enabled instead: D1671 is cleared
    // and D1660 keeps its value.
    for (const char *flag : {"0", ""}) {
        values.insert("D1699", flag);
        values.insert("D1671", "1");
        EXPECT_EQ(enabled(ApplyUnitDependencies(values)), QStringList({"D1660", "D1664", "D1661"})) << flag;
        EXPECT_EQ(values.value("D1671").toString(), "") << flag;
        EXPECT_EQ(values.value("D1660").toString(), "1") << flag;
    }
}

TEST_F(UnitInformationTest, NamesAreUniqueWithinTheOrganisationAndRowsAreFoundByTheirValues)
{
    ASSERT_TRUE(units->Add(unit("甲厂", {{"D1691", "100"}})));
    ASSERT_TRUE(units->Add(unit("乙厂")));
    // SORTIDs follow the order in which the units were added.
    EXPECT_EQ(stored(), QStringList({"甲厂/1/100", "乙厂/2/NULL"}));

    EXPECT_FALSE(units->Add(unit("甲厂")));
    EXPECT_EQ(ui.texts().last(), "该单位信息已经存在!");
    // Editing checks the name too, against the other units only.
    EXPECT_FALSE(units->Update(1, unit("甲厂")));
    EXPECT_EQ(ui.texts().last(), "该单位信息已经存在!");
    // Row 0 may keep its own name, and an update reports 修改成功 rather than the add's message.
    ASSERT_TRUE(units->Update(0, unit("甲厂", {{"D1691", "120"}})));
    EXPECT_EQ(ui.texts().last(), "修改成功");
    // A name holding quotes is a value like any other.
    ASSERT_TRUE(units->Update(1, unit("乙'厂\"")));
    EXPECT_EQ(stored(), QStringList({"甲厂/1/120", "乙'厂\"/2/NULL"}));

    // Another user changed the row meanwhile: it is no longer found.
    db::Query(db(), "UPDATE D16 SET D1634 = 'B' WHERE D0107 = :O AND D1601A = '甲厂'").bind(":O", organisation).exec();
    // An update looks up its row by every value the dialog loaded. The changed D1634 no longer
    // matches, so the update is refused and the stored rows stay as they were.
    EXPECT_FALSE(units->Update(0, unit("甲厂", {{"D1691", "130"}})));
    EXPECT_EQ(ui.texts().last(), "其它用户已改变了这条记录的值，请先刷新，再修改！");
    EXPECT_EQ(stored(), QStringList({"甲厂/1/120", "乙'厂\"/2/NULL"}));

    // Move returns the new position 0, and the two rows swap SORTIDs.
    EXPECT_EQ(units->Move(1, -1), 0);
    EXPECT_EQ(stored(), QStringList({"乙'厂\"/1/NULL", "甲厂/2/120"}));

    // Remove asks first: Cancel leaves the row, Ok removes it, and the question names the unit.
    ui.answer(IUiService::Answer::Cancel);
    EXPECT_FALSE(units->Remove(0));
    ui.answer(IUiService::Answer::Ok);
    EXPECT_TRUE(units->Remove(0));
    EXPECT_EQ(ui.texts().last(), "确定要删除 “乙'厂\"” 的所有信息吗？");
    // Removing does not renumber: the remaining row keeps SORTID 2.
    EXPECT_EQ(stored(), QStringList({"甲厂/2/120"}));
}

} // namespace
