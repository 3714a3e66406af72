// The drawn sub-table's store: what a save writes, what a load rebuilds,
// and that a failing save leaves every table as it was.
#include "DrawnTableSamples.h"
#include "reports/SubTableStore.h"
#include "reports/TemplateStore.h"
#include "sheet/WorkbookFile.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace reports;
using samples::Grouped;
using samples::HandItem;
using samples::Measure;

namespace {

const QString kRptId = QStringLiteral("31000100");

class SubTableStoreTest : public samples::SubTableTest {
protected:
    // Every row a save writes, in a stable order.
    QStringList everything()
    {
        // Dumps every table a save writes, as text rows, so two dumps compare equal only if
        // nothing changed. ORDER BY 1, 2, 3 sorts by column position. RPTTEMPLATE_DEFINES is
        // ordered by SEQ but SEQ itself is not compared.
        QStringList all;
        for (const char *table : {"RPTTEMPLATE", "RPTTEMPLATE_ATTRIBUTE", "RPTVARIABLE", "RPTBLOCK"})
            all << rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(table));
        all << rows("SELECT RPTID, CONID, LEVELNUM, CONDITIONTYPE, SEQNUM, NOVISIBLE, ISNEWLINE, USERNUM, SQLSEG, "
                    "SQLMUTI, LINKSEG, LINKMUTI, PARAMETER, NEWNAME, NOTE, ISCALCULATE FROM RPTTEMPLATE_DEFINES "
                    "ORDER BY SEQ");
        all << rows("SELECT * FROM RPTSQL ORDER BY RPTID, SQLID");
        return all;
    }

    // Rows: 男 (with 男青年 below it) and 女 under a group, a hand item
    // with a nested measure; columns:
    // two measures, the second with a parameter; one table condition.
    TDrawnSubTable sample()
    {
        // Apostrophes in names, a note, a condition caption and the title check quoting on save.
        // 男青年 below 男 gives three levels.
        TDrawnSubTable t;
        t.RptId = kRptId;
        t.RowItems = {
            Grouped(HandItem("性别",
                {Measure("男", "A01.A0104 = '1'", "A01", {Measure("男青年", "A01.A0107A >= '19900101'", "A01")}),
                    Measure("女", "A01.A0104 = '2'", "A01")})),
            HandItem("O'Brien", {Measure("正式", "A01.A0159 = '5'", "A01")}),
        };
        // The second row item starts a new line and shows as ISNEWLINE 1 in its stored row.
        t.RowItems[1].ISNEWLINE = kYes;
        t.RowItems[1].NOTE = "说明'引号";
        t.ColumnItems = {
            Measure("党员", " (A01.A0159 = '4' OR A01.A0159 = '5') ", "A01"),
            Measure("本期转入", "C03.C0304 >= :RptDurationBegin", "C03"),
        };
        TTableCondition c;
        c.Caption = "在册'条件";
        c.CONID = "{C0000000-0000-0000-0000-000000000001}";
        c.SQLSEG = "A01.A0107A <= :RptDurationEnd";
        c.LINKSEG = "A01";
        c.NOTE = "表条件";
        t.Conditions = {c};
        t.Params.Title = "O'Brien's 表";
        t.Params.Label = "第1表";
        t.Params.TitleSize = 18;
        t.Params.DataColumnWidth = 300;
        t.Params.AutoFit = true;
        t.Params.Landscape = false;
        t.Book.SetCellText(1, 1, 0, "O'Brien's 表");
        // The "&T" note marks the title cell. The "&D" note at column 4, row 2 marks the period
        // cell that PeriodColumn names.
        t.Book.SetCellNote(1, 1, 0, "&T");
        t.Book.SetCellNote(4, 2, 0, "&D");
        t.Period = TPeriodChoice::End;
        t.PeriodColumn = 4;
        samples::OneBlock(t);
        return t;
    }

    TSubTableStore store() { return TSubTableStore(db()); }
};

// Compares the two item trees field by field, recursing into Children. A size mismatch ends only
// the current level.
void expectSameTree(const std::vector<TDrawItem> &loaded, const std::vector<TDrawItem> &saved)
{
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        const TDrawItem &l = loaded[i];
        const TDrawItem &s = saved[i];
        SCOPED_TRACE(s.NEWNAME.toStdString());
        EXPECT_EQ(l.CONID, s.CONID);
        EXPECT_EQ(l.NEWNAME, s.NEWNAME);
        EXPECT_EQ(l.SEQNUM, s.SEQNUM);
        EXPECT_EQ(l.USERNUM, s.USERNUM);
        EXPECT_EQ(l.NOVISIBLE, s.NOVISIBLE);
        EXPECT_EQ(l.ISNEWLINE, s.ISNEWLINE);
        EXPECT_EQ(l.ISCALCULATE, s.ISCALCULATE);
        EXPECT_EQ(l.SQLSEG, s.SQLSEG);
        EXPECT_EQ(l.SQLMUTI, s.SQLMUTI);
        EXPECT_EQ(l.LINKSEG, s.LINKSEG);
        EXPECT_EQ(l.LINKMUTI, s.LINKMUTI);
        EXPECT_EQ(l.PARAMETER, s.PARAMETER);
        EXPECT_EQ(l.NOTE, s.NOTE);
        EXPECT_EQ(l.CONDITIONTYPE, s.CONDITIONTYPE);
        expectSameTree(l.Children, s.Children);
    }
}

TEST_F(SubTableStoreTest, ASavedTableLoadsAsItWasDrawn)
{
    TDrawnSubTable saved = sample();
    store().Save(saved);
    // Save clears the book's modified flag.
    EXPECT_FALSE(saved.Book.IsModified());

    const TDrawnSubTable loaded = store().Load(kRptId);
    expectSameTree(loaded.RowItems, saved.RowItems);
    expectSameTree(loaded.ColumnItems, saved.ColumnItems);
    ASSERT_EQ(loaded.Conditions.size(), 1u);
    EXPECT_EQ(loaded.Conditions[0].Caption, "在册'条件");
    // Named marks become "?" inside parentheses, and PARAMETER lists the names in mark order:
    // ":RptDurationEnd" gives "(A01.A0107A <= ?)" and "RptDurationEnd".
    EXPECT_EQ(loaded.Conditions[0].SQLMUTI, "(A01.A0107A <= ?)");
    EXPECT_EQ(loaded.Conditions[0].PARAMETER, "RptDurationEnd");
    EXPECT_EQ(loaded.Conditions[0].NOTE, "表条件");
    EXPECT_EQ(loaded.Params.Title, "O'Brien's 表");
    EXPECT_EQ(loaded.Params.Label, "第1表");
    EXPECT_EQ(loaded.Params.TitleSize, 18);
    EXPECT_EQ(loaded.Params.DataColumnWidth, 300);
    EXPECT_TRUE(loaded.Params.AutoFit);
    EXPECT_FALSE(loaded.Params.Landscape);
    EXPECT_EQ(loaded.Blocks, saved.Blocks);
    EXPECT_EQ(loaded.Period, TPeriodChoice::End);
    EXPECT_EQ(loaded.PeriodColumn, 4);
    EXPECT_EQ(loaded.Book.CellText(1, 1, 0), "O'Brien's 表");
    EXPECT_EQ(loaded.Book.CellNote(4, 2, 0), "&D");
    EXPECT_FALSE(loaded.Book.IsModified());

    // The stored rows themselves, as the report program reads them.
    EXPECT_EQ(rows("SELECT TITLESIZE, BINBIGSIZE, TITLE, SORTNAME, AUTOFITWIDTH, PRINTACROSS, TEMPTYPE, DATASOURCE "
                   "FROM RPTTEMPLATE_ATTRIBUTE"),
        QStringList({"18|300|O'Brien's 表|第1表|1|1|0|0"}));
    // LEVELNUM is the depth. CONDITIONTYPE is 1 for rows, 2 for columns and 0 for the table
    // condition, whose LEVELNUM is -1. SEQNUM runs 1–6 over the rows in pre-order and restarts at
    // 1 for the columns. The hidden group item 性别 has NOVISIBLE 1 and USERNUM 0. Hand items have
    // ISCALCULATE 0 and an empty LINKMUTI.
    EXPECT_EQ(rows("SELECT NEWNAME, LEVELNUM, CONDITIONTYPE, SEQNUM, USERNUM, NOVISIBLE, ISNEWLINE, ISCALCULATE, "
                   "LINKMUTI FROM RPTTEMPLATE_DEFINES ORDER BY SEQ"),
        QStringList({"性别|1|1|1|0|1|0|0|", "男|2|1|2|1|0|0|1|A01", "男青年|3|1|3|2|0|0|1|A01", "女|2|1|4|3|0|0|1|A01",
            "O'Brien|1|1|5|4|0|1|0|", "正式|2|1|6|5|0|0|1|A01", "党员|1|2|1|1|0|0|1|A01", "本期转入|1|2|2|2|0|0|1|C03",
            "在册'条件|-1|0|0|0|0|0||A01"}));
    // UnitName sits at row 2, column 1. Period End stores RptDurationEnd at column 4.
    EXPECT_EQ(rows("SELECT ID, TROW, TCOLUMN, TNAME FROM RPTVARIABLE ORDER BY ID"),
        QStringList({"1|2|1|UnitName", "2|2|4|RptDurationEnd"}));
    EXPECT_EQ(rows("SELECT BLOCKID, BLOCKNAME, STARTROW, STARTCOLUMN, ENDROW, ENDCOLUMN, REMARKS, RPTTOP, RPTLEFT, "
                   "RPTBOTTOM, RPTRIGHT, COLORINDEX FROM RPTBLOCK"),
        QStringList({"1|k1|6|3|10|4||1|1|5|2|1"}));
}

TEST_F(SubTableStoreTest, ThePeriodChoiceIsAVariableCell)
{
    struct Case {
        TPeriodChoice period;
        int column;
        QStringList variables;
        TPeriodChoice loaded;
    };
    // BeginEnd stores RptTimeBeginEnd, End stores RptDurationEnd, and None stores no period
    // variable.
    const std::vector<Case> cases = {
        {TPeriodChoice::End, 4, {"1|2|1|UnitName", "2|2|4|RptDurationEnd"}, TPeriodChoice::End},
        {TPeriodChoice::BeginEnd, 4, {"1|2|1|UnitName", "2|2|4|RptTimeBeginEnd"}, TPeriodChoice::BeginEnd},
        {TPeriodChoice::None, 4, {"1|2|1|UnitName"}, TPeriodChoice::None},
        // Without a drawn period cell there is no period variable.
        {TPeriodChoice::BeginEnd, 0, {"1|2|1|UnitName"}, TPeriodChoice::None},
    };
    for (const Case &c : cases) {
        // Gives each case a distinct number, for example BeginEnd with column 4.
        SCOPED_TRACE(int(c.period) * 10 + c.column);
        TDrawnSubTable t = sample();
        t.Period = c.period;
        t.PeriodColumn = c.column;
        if (c.column == 0)
            t.Book.SetCellNote(4, 2, 0, "");
        store().Save(t);
        EXPECT_EQ(rows("SELECT ID, TROW, TCOLUMN, TNAME FROM RPTVARIABLE ORDER BY ID"), c.variables);
        const TDrawnSubTable loaded = store().Load(kRptId);
        EXPECT_EQ(loaded.Period, c.loaded);
        // The drawn cell stays known, so the window can offer the choice again.
        EXPECT_EQ(loaded.PeriodColumn, c.column);
    }
}

TEST_F(SubTableStoreTest, AMissingAttributeRowIsAddedAndDefaultsApplyUntilThen)
{
    // With no attribute row, Load falls back to default parameters and an empty table.
    db().exec("DELETE FROM RPTTEMPLATE_ATTRIBUTE");
    const TDrawnSubTable fresh = store().Load(kRptId);
    EXPECT_EQ(fresh.Params.Title, "空名表");
    EXPECT_EQ(fresh.Params.LastHeadingWidth, 250);
    EXPECT_EQ(fresh.Params.HeadingNodeWidth, 60);
    EXPECT_EQ(fresh.Params.RowNumberWidth, 80);
    EXPECT_TRUE(fresh.Params.Landscape);
    EXPECT_FALSE(fresh.Params.AutoFit);
    EXPECT_TRUE(fresh.RowItems.empty());
    EXPECT_TRUE(fresh.Blocks.empty());
    EXPECT_EQ(fresh.Period, TPeriodChoice::None);

    TDrawnSubTable t = sample();
    t.DataSource = TDataSource::Units;
    store().Save(t);
    // The save writes the row again with VERSION 1 and DATASOURCE 3 for TDataSource::Units.
    EXPECT_EQ(rows("SELECT RPTID, VERSION, TEMPTYPE, DATASOURCE, TITLE FROM RPTTEMPLATE_ATTRIBUTE"),
        QStringList({"31000100|1|0|3|O'Brien's 表"}));
    EXPECT_EQ(store().Load(kRptId).DataSource, TDataSource::Units);
}

TEST_F(SubTableStoreTest, ATableWithoutItemsIsRefusedAndNothingWritten)
{
    TDrawnSubTable saved = sample();
    store().Save(saved);
    const QStringList before = everything();

    TDrawnSubTable empty = sample();
    empty.RowItems.clear();
    empty.ColumnItems.clear();
    empty.Params.Title = "改过";
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store().Save(empty); }),
        "主栏和宾栏都还没有项目，模板没有保存！请先增加项目。");
    // Nothing is written at all: the new title is refused along with the missing items.
    EXPECT_EQ(everything(), before);

    // Column items alone are a table (a roster has no row items).
    TDrawnSubTable columnsOnly = sample();
    columnsOnly.RowItems.clear();
    store().Save(columnsOnly);
    // No row items leaves no CONDITIONTYPE '1' rows.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM RPTTEMPLATE_DEFINES WHERE CONDITIONTYPE = '1'"), QStringList({"0"}));
}

TEST_F(SubTableStoreTest, AMissingOrUnreadableSubTableIsReported)
{
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store().Load("31009900"); }), "子表31009900不存在！");
    TDrawnSubTable other = sample();
    other.RptId = "31009900";
    const QStringList before = everything();
    // Saving under an unknown id is refused too, and every table stays as it was.
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store().Save(other); }), "子表31009900不存在！");
    EXPECT_EQ(everything(), before);

    // A CONTENT that is not a workbook makes Load report the sub-table's sample as unreadable.
    db().exec("UPDATE RPTTEMPLATE SET CONTENT = 'not a workbook'::bytea");
    EXPECT_THROWN_MESSAGE(store().Load(kRptId), "子表31000100的表样无法读取");
}

TEST_F(SubTableStoreTest, AFailingSaveRollsEverythingBack)
{
    TDrawnSubTable first = sample();
    store().Save(first);
    const QStringList before = everything();
    ASSERT_FALSE(before.isEmpty());

    // Each table in turn refuses its rows, after the statements before it ran.
    for (const char *table : {"RPTTEMPLATE_DEFINES", "RPTVARIABLE", "RPTBLOCK", "RPTSQL"}) {
        SCOPED_TRACE(table);
        db().exec("CREATE OR REPLACE FUNCTION test_fail() RETURNS trigger LANGUAGE plpgsql AS "
                  "$$ BEGIN RAISE EXCEPTION 'forced failure'; END $$");
        db().exec(QStringLiteral("CREATE TRIGGER test_fail BEFORE INSERT ON %1 FOR EACH ROW "
                                 "EXECUTE FUNCTION test_fail()")
                      .arg(table));
        // The changed table differs in title, columns, book text, period and block, so any partly
        // written row would show in the dump.
        TDrawnSubTable changed = sample();
        changed.Params.Title = "新标题";
        changed.ColumnItems.pop_back();
        changed.Book.SetCellText(1, 1, 0, "新标题");
        changed.Period = TPeriodChoice::BeginEnd;
        samples::OneBlock(changed, 7, 4);
        EXPECT_THROWN_MESSAGE(store().Save(changed), "forced failure");
        EXPECT_EQ(everything(), before);
        // Drops the trigger, so the next pass fails only at its own table.
        db().exec(QStringLiteral("DROP TRIGGER test_fail ON %1").arg(table));
    }
}

} // namespace
