// The arithmetic of the generated form, the label captions and the grid
// columns: pure functions, checked against values worked out by hand.
#include "metadata/DBField.h"
#include "forms/GridColumns.h"
#include "forms/LabelCaption.h"
#include "forms/PostErrors.h"
#include "forms/SheetLayout.h"

#include <gtest/gtest.h>

using namespace records;

TEST(SheetLayout, RowsPerColumnFollowTheClientHeight)
{
    // The cases fit (height - 15) div 36 with a minimum of one row: 411 gives 396 / 36 = 11, 410
    // gives 395 / 36 = 10, and 50 gives 0, which becomes 1.
    const struct { int height, rows; } cases[] = {
        {400, 10}, // (400 - 15) div 36
        {411, 11}, {410, 10}, {51, 1}, {50, 1}, {0, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RowsPerColumn(c.height), c.rows) << c.height;
}

TEST(SheetLayout, PairsFillAColumnThenTheNextToTheRight)
{
    // The cases fit column = k div rows and row = k mod rows, with labelLeft = 240 * column,
    // controlLeft = labelLeft + 87 and top = 13 + 36 * row. For example, k 12 with 5 rows gives
    // column 2, row 2, left 480 and 567, top 85.
    const struct { int k, rows, column, row, labelLeft, controlLeft, top; } cases[] = {
        {0, 5, 0, 0, 0, 87, 13},
        {1, 5, 0, 1, 0, 87, 49},
        {4, 5, 0, 4, 0, 87, 157},
        {5, 5, 1, 0, 240, 327, 13},
        {12, 5, 2, 2, 480, 567, 85},
        {3, 1, 3, 0, 720, 807, 13},
    };
    for (const auto &c : cases) {
        const TPairPlace p = PlacePair(c.k, c.rows);
        EXPECT_EQ(p.column, c.column) << c.k;
        EXPECT_EQ(p.row, c.row) << c.k;
        EXPECT_EQ(p.labelLeft, c.labelLeft) << c.k;
        EXPECT_EQ(p.controlLeft, c.controlLeft) << c.k;
        EXPECT_EQ(p.top, c.top) << c.k;
    }
}

TEST(LabelCaption, SpacesAndBreaksFollowTheCaptionLength)
{
    // Captions of two or three characters are spread with spaces, four characters stay as they
    // are, longer ones break with \r or \n\r, and the longest case stays unbroken. Some labels are
    // replaced per business, whatever their caption.
    const struct { const char *label, *caption, *business, *expected; } cases[] = {
        {"Label_A0101", "姓名", "PartyMember", "姓    名"},
        {"Label_X", "籍贯地", "PartyMember", "籍  贯  地"},
        {"Label_X", "ab姓名", "PartyMember", "ab  姓  名"},
        {"Label_X", "a姓名", "PartyMember", "a姓    名"}, // position 2 falls inside 姓
        {"Label_X", "出生日期", "PartyMember", "出生日期"},
        {"Label_X", "一二三四五六七", "PartyMember", "一二三四五\r六      七"},
        {"Label_X", "一二三四五六七八", "PartyMember", "一二三四\n\r五六七八"},
        {"Label_X", "一二三四五六七八九", "PartyMember", "一二三四五六\r七   八   九"},
        {"Label_X", "一二三四五六七八九十", "PartyMember", "一二三四五\n\r六七八九十"},
        {"Label_X", "一二三四五六七八九十甲乙丙", "PartyMember", "一二三四五六\n\r七八九十甲乙丙"},
        {"Label_X", "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子", "PartyMember",
         "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子"},
        {"Label_A0193", "月交纳党费金额(元)", "PartyMember", "月交纳党费\r金 额 (元)"},
        {"Label_A0162", "任意", "PartyMember", "组织关系\n\r所在单位"},
        {"Label_A0162", "任意", "ApplyPartyMember", "关系所在单位"},
        {"Label_D0123", "党组织所在单位情况", "PartyOrg", "党 组 织\n\r所在单位情况"},
        {"Label_A0144", "加入其他党团日期", "PartyMember", "加入其他\n\r党团日期"},
        {"Label_C0904", "一二三四五六七八", "ApplyPartyMember", "一二三四五六七八"},
        {"Label_C1201", "一二三四五六七", "ApplyPartyMember", "一二三四\r五六  七"},
        // A line never starts with a closing bracket.
        {"Label_C1201", "出国（境）事由", "PartyMember", "出国（境）\r事  由"},
        {"Label_X", "一二三（四）五六七", "PartyMember", "一二三（四）\r五   六   七"},
    };
    // The label name and the business are passed alongside the caption because some of the
    // expected texts depend on them, not only on the caption.
    for (const auto &c : cases)
        EXPECT_EQ(FormatLabelCaption(QString::fromUtf8(c.label), QString::fromUtf8(c.caption),
                                     QString::fromUtf8(c.business)),
                  QString::fromUtf8(c.expected))
            << c.label << " " << c.caption;
}

TEST(LabelCaption, LabelsShowEachBreakOnce)
{
    // Both "\n\r" and a lone "\r" become a single "\n" on the label.
    EXPECT_EQ(LabelDisplayText(QStringLiteral("一二\n\r三\r四")), QStringLiteral("一二\n三\n四"));
    // Two ASCII letters count one unit each and each of the two wide characters counts two, giving
    // 6.
    EXPECT_EQ(DisplayUnits(QStringLiteral("ab姓名")), 6);
}

TEST(GridColumns, CodedAndManagedItemsGetTheirColumns)
{
    // Four fields cover the cases of the builder: a plain nullable item, a coded required item, a
    // coded system-managed item and a nullable computed item with a long caption.
    meta::TDBField plain;
    plain.FieldName = QStringLiteral("A0804");
    plain.Caption = QStringLiteral("入学日期");
    plain.IsNullable = true;
    meta::TDBField coded;
    coded.FieldName = QStringLiteral("A0801");
    coded.Caption = QStringLiteral("学历");
    coded.IsNullable = false;
    coded.LookupInfo = std::make_unique<meta::TLookupInfo>();
    meta::TDBField managed;
    managed.FieldName = QStringLiteral("A0000");
    managed.Caption = QStringLiteral("外键");
    managed.IsSystemManaged = true;
    managed.LookupInfo = std::make_unique<meta::TLookupInfo>();
    meta::TComputeDBField computed;
    computed.FieldName = QStringLiteral("AGE");
    computed.Caption = QStringLiteral("年龄是一个很长的计算项目");
    computed.IsSystemManaged = true;
    computed.IsNullable = true;

    // With true, the coded item gets a hidden code column followed by a visible LookUp_ column
    // whose title carries the ▼ mark. The coded managed item gets only its hidden code column.
    const auto columns = BuildGridColumns({&plain, &coded, &managed, &computed}, true);
    // Width is 11 for the short captions; 24 fits the long caption's twelve wide characters at two
    // units each. Required follows a non-nullable or managed item, except for the nullable
    // computed one.
    const struct { const char *name, *title; int width; bool visible, lookup, required; } expected[] = {
        {"A0804", "入学日期", 11, true, false, false},
        {"A0801", "学历", 11, false, false, true},
        {"LookUp_A0801", "学历 ▼", 11, true, true, true},
        {"A0000", "外键", 11, false, false, true},
        {"AGE", "年龄是一个很长的计算项目", 24, true, false, false},
    };
    ASSERT_EQ(columns.size(), std::size(expected));
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(columns[i].title, QString::fromUtf8(expected[i].title)) << i;
        EXPECT_EQ(columns[i].displayWidth, expected[i].width) << i;
        EXPECT_EQ(columns[i].visible, expected[i].visible) << i;
        EXPECT_EQ(columns[i].lookup, expected[i].lookup) << i;
        EXPECT_EQ(columns[i].required, expected[i].required) << i;
    }
    // A list shows a coded system-managed item by its name.
    const auto listed = BuildGridColumns({&coded, &managed}, false);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[1].title, QStringLiteral("学历"));
    EXPECT_EQ(listed[3].name, QStringLiteral("LookUp_A0000"));
    EXPECT_TRUE(listed[3].visible);
    EXPECT_FALSE(listed[2].visible);
}

TEST(PostErrors, RefusalsAreWordedPerScreen)
{
    // The states are PostgreSQL SQLSTATE codes. Not-null violation (23502) is worded differently
    // on the host screen and the set window, unique violation (23505) the same on both, and any
    // other state gives an empty message.
    const struct { const char *state; TPostErrorTexts texts; const char *message; } cases[] = {
        {"23502", TPostErrorTexts::Host, "不能插入空行，请注意！"},
        {"23502", TPostErrorTexts::SubSet, "不能插入空值！"},
        {"23505", TPostErrorTexts::Host, "输入重复！"},
        {"23505", TPostErrorTexts::SubSet, "输入重复！"},
        {"22001", TPostErrorTexts::Host, ""},
        {"42P01", TPostErrorTexts::SubSet, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PostErrorMessage(QString::fromLatin1(c.state), c.texts), QString::fromUtf8(c.message)) << c.state;
}
