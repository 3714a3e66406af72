// Rosters from a generated database: the sheets a roster makes, their
// labels and records, the limits, stopping and the errors of a run.
#include "rosters/RosterFixture.h"

#include "platform/Database.h"
#include "rosters/RosterRun.h"
#include "rosters/RosterSheetWriter.h"
#include "rosters/threadFoundCell.h"
#include "sheet/TextMeasure.h"
#include "sheet/Workbook.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace rosters;

namespace {

// Turns QString into std::string for gtest trace and failure messages.
std::string utf8(const QString &text) { return text.toStdString(); }

struct Built {
    TRosterOutcome outcome;
    sheet::Workbook book;
};

// Without limits given, the defaults of TRosterLimits apply.
Built build(db::Connection &connection, const TRosterWork &work, TRosterLimits limits = {})
{
    Built built;
    built.outcome = BuildRosterWorkbook(connection, work, limits, built.book);
    return built;
}

QStringList labels(const sheet::Workbook &book)
{
    QStringList found;
    for (int s = 0; s < book.SheetCount(); ++s)
        found << book.SheetLabel(s);
    return found;
}

// Column 2 of the data rows of a sheet.
QStringList firstColumn(const sheet::Workbook &book, int sheet, int column = 2)
{
    QStringList values;
    for (int row = 3; row <= book.RowCount(sheet) - 1; ++row)
        values << book.CellText(column, row, sheet);
    return values;
}

TEST_F(RosterTest, PerBranchRostersMakeASheetForEveryBranchWithItsMembersInOrBelowIt)
{
    const auto branches = BranchesWithMembers();
    ASSERT_GE(branches.size(), 2u);
    // A branch whose members all sit in a party group below it, and a unit
    // without an organisation outside every branch.
    const QString emptied = branches.front().first;
    // All of the first branch's members move into a new 711 group below it. The branch must keep a
    // sheet with them, while the group gets none.
    const QString group = AddUnit(emptied, QStringLiteral("900"), QStringLiteral("711"), QStringLiteral("第九党小组"));
    MovePersons(emptied, group);
    const QString top = db().scalar(QStringLiteral("SELECT min(D0107) FROM D01")).toString();
    // A 799 unit directly below the top unit takes 3 members of the second branch. It lies in no
    // branch, so it gets its own sheet at its code's position.
    const QString loose =
        AddUnit(top, QStringLiteral("900"), QStringLiteral("799"), QStringLiteral("某 公司[未建]:党组织"));
    const QString second = branches[1].first;
    MovePersons(second, loose, 3);

    const TRosterWork work = Work(QStringLiteral("PartyMember"), NameAndSex(), true);
    const Built built = build(db(), work);
    ASSERT_TRUE(built.outcome.Error.isEmpty()) << utf8(built.outcome.Error);

    // Expected: the branches by code plus the loose unit at its place, with
    // the members counted straight from the tables.
    const std::vector<std::pair<QString, qint64>> expected = BranchesWithMembers(true);
    ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [&](auto &e) { return e.first == loose; }));
    ASSERT_FALSE(std::any_of(expected.begin(), expected.end(), [&](auto &e) { return e.first == group; }));
    ASSERT_EQ(int(work.Sheets.size()), int(expected.size()));
    ASSERT_EQ(built.book.SheetCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(utf8(expected[i].first));
        EXPECT_EQ(work.Sheets[i].Code, expected[i].first);
        EXPECT_EQ(built.outcome.Codes.value(int(i)), expected[i].first);
        // Labels are numbered from 1 by position, so the first sheet is "No.1_".
        EXPECT_TRUE(built.book.SheetLabel(int(i)).startsWith(QStringLiteral("No.%1_").arg(i + 1)));
        EXPECT_EQ(built.book.RowCount(int(i)), expected[i].second + 3);
    }
    const int emptiedAt = int(
        std::find_if(expected.begin(), expected.end(), [&](auto &e) { return e.first == emptied; }) - expected.begin());
    EXPECT_GT(built.book.RowCount(emptiedAt), 3);
    const int looseAt = int(
        std::find_if(expected.begin(), expected.end(), [&](auto &e) { return e.first == loose; }) - expected.begin());
    // The label drops the spaces, brackets and colon of the unit name, while the title keeps the
    // name as it is, followed by " 名册".
    EXPECT_EQ(built.book.SheetLabel(looseAt), QStringLiteral("No.%1_某公司未建党组织").arg(looseAt + 1));
    EXPECT_EQ(built.book.CellText(1, 1, looseAt), QStringLiteral("某 公司[未建]:党组织 名册"));
    // Every member of the tree is on exactly one sheet.
    qint64 rows = 0;
    for (int s = 0; s < built.book.SheetCount(); ++s)
        rows += built.book.RowCount(s) - 3;
    // The records over all sheets equal the matching A01 rows, so nobody is lost or listed twice.
    EXPECT_EQ(rows, Count(QStringLiteral("SELECT count(*) FROM A01 WHERE A0159 IN ('4','5')")));
}

TEST_F(RosterTest, SheetsShowHeadingsNumbersAndCodedItemsAsNames)
{
    const QString unit = BranchesWithMembers().front().first;
    const TRosterWork work = Work(QStringLiteral("PartyMember"), NameAndSex(), false, unit);
    ASSERT_EQ(work.Sheets.size(), 1u);
    EXPECT_EQ(work.Headings, QStringList({"姓名", "性别"}));
    const Built built = build(db(), work);
    const sheet::Workbook &book = built.book;
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.SheetLabel(0), QStringLiteral("No.1_测试名册"));
    EXPECT_EQ(book.CellText(1, 1, 0), QStringLiteral("测试名册"));
    // The title spans columns 1 to 3: the sequence-number column plus the two headings.
    EXPECT_EQ(book.MergedRange(1, 1, 0), (sheet::CellRange{1, 1, 3, 1}));
    EXPECT_EQ(book.CellFontSize(1, 1, 0), 16);
    EXPECT_EQ(book.CellText(1, 2, 0), QStringLiteral("序号"));
    EXPECT_EQ(book.CellText(3, 2, 0), QStringLiteral("性别"));
    EXPECT_EQ(book.CellWrap(2, 2, 0), sheet::WrapOn);
    EXPECT_EQ(book.CellBorder(3, 2, 0, sheet::EdgeTop), sheet::LineThin);

    const qint64 members =
        Count(QStringLiteral("SELECT count(*) FROM A01 WHERE A0160 LIKE :U || '%' AND A0159 IN ('4','5')"),
            {{QStringLiteral(":U"), unit}});
    ASSERT_EQ(book.RowCount(0), members + 3);
    EXPECT_EQ(book.CellNumber(1, 3, 0), 1.0);
    EXPECT_EQ(book.CellNumber(1, int(members) + 2, 0), double(members));
    // Sorted by sex first (the checked column, by its code: 1 male, 2
    // female), then by name; sex shown by its name.
    const QStringList sexes = firstColumn(book, 0, 3);
    ASSERT_TRUE(sexes.contains(QStringLiteral("男")) && sexes.contains(QStringLiteral("女")));
    // The last man comes directly before the first woman, so each sex forms one block.
    EXPECT_EQ(sexes.lastIndexOf(QStringLiteral("男")) + 1, sexes.indexOf(QStringLiteral("女")))
        << utf8(sexes.join(u','));
    EXPECT_EQ(sexes.count(QStringLiteral("男")) + sexes.count(QStringLiteral("女")), sexes.size());
    const QStringList names = firstColumn(book, 0, 2);
    const QStringList men = names.mid(0, sexes.count(QStringLiteral("男")));
    EXPECT_TRUE(std::is_sorted(men.begin(), men.end())) << utf8(men.join(u','));
    EXPECT_EQ(book.CellNumberFormat(2, 3, 0), sheet::NumberFormat::Text);
    EXPECT_LE(book.ColumnWidth(1, 2, 0), kRosterColumnWidthCap + 2);
}

TEST_F(RosterTest, RostersWithoutRecordsAreRefused)
{
    const struct {
        const char *kind;
        bool oneSheet;
        std::vector<TRosterColumn> columns;
        QString message;
    } cases[] = {
        {"PartyMember", true, NameAndSex(), kNoRosterData},
        {"PartyMember", false, NameAndSex(), kNoRosterData},
        {"ActiveMember", true, NameAndSex(), kNoRosterData},
        {"PartyOrg", false, {{"党组织名称", "D01", "D0101", false}}, kNoRosterData},
        {"PartyMember", false, {}, kNoRosterColumns},
        {"PartyMember", false, {{"无此项", "A01", "A0199", false}},
            QStringLiteral("信息项A01.A0199不存在，无法打印名册")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        try {
            // The unit code "999.999" matches no records in the generated data. The refusal is
            // thrown while the work is built, before any workbook exists.
            Work(QString::fromLatin1(c.kind), c.columns, c.oneSheet, QStringLiteral("999.999"));
            ADD_FAILURE() << "a roster without records was made";
        } catch (const TRosterRefused &refused) {
            EXPECT_EQ(refused.message(), c.message);
        }
    }
}

TEST_F(RosterTest, LeaderAndUnitRostersReadTheirOwnTables)
{
    const QString top = db().scalar(QStringLiteral("SELECT min(D0107) FROM D01")).toString();
    const TRosterWork units = Work(QStringLiteral("PartyOrg"),
        {{"党组织名称", "D01", "D0101", false}, {"组织类别", "D01", "D0121", false}}, true, top);
    // A unit roster gets one sheet even when per-branch sheets are asked for. With the smallest
    // code as the prefix, it covers every D01 row.
    ASSERT_EQ(units.Sheets.size(), 1u) << "no per-branch sheets for units";
    const Built unitBook = build(db(), units);
    EXPECT_EQ(unitBook.book.RowCount(0) - 3, Count(QStringLiteral("SELECT count(*) FROM D01")));
    EXPECT_EQ(unitBook.book.PaperOrientation(), 1);
    const TRosterWork leaders = Work(
        QStringLiteral("Leader"), {{"党组织名称", "D30", "D0107", false}, {"姓名", "D30", "D3004", true}}, false, top);
    const Built leaderBook = build(db(), leaders);
    EXPECT_EQ(leaderBook.book.RowCount(0) - 3, Count(QStringLiteral("SELECT count(*) FROM D30")));
    // The unit column shows the unit's name, not its code.
    EXPECT_EQ(leaderBook.book.CellText(2, 3, 0),
        db().scalar(
                QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = (SELECT D0107 FROM D30 ORDER BY D3004 LIMIT 1)"))
            .toString()
            .trimmed());
}

// Statements made by hand: an empty one keeps its position, limits cut.
TEST_F(RosterTest, RunsSkipEmptyPositionsAndReportWhatTheLimitsCut)
{
    const QString all = QStringLiteral("SELECT A0101 FROM A01 ORDER BY A0101");
    const QString none = QStringLiteral("SELECT A0101 FROM A01 WHERE false");
    const qint64 persons = Count(QStringLiteral("SELECT count(*) FROM A01"));
    // The work holds a kind, a title, headings and sheets written as (code, label, SQL). Sheet 2
    // returns nothing.
    TRosterWork work{QStringLiteral("PartyMember"), QStringLiteral("t"), {QStringLiteral("姓名")},
        {{"1", "甲", all}, {"2", "乙", none}, {"3", "丙:[x]", all}, {"4", "丁", all}}};

    const struct {
        const char *name;
        TRosterLimits limits;
        QStringList labels;
        int rowsPerSheet;
        QStringList truncated;
        int leftOut;
    } cases[] = {
        {"no limit reached", {}, {"No.1_甲", "No.3_丙x", "No.4_丁"}, int(persons), {}, 0},
        {"five records a sheet", {5, 255}, {"No.1_甲", "No.3_丙x", "No.4_丁"}, 5, {"No.1_甲", "No.3_丙x", "No.4_丁"},
            0},
        {"two sheets", {int(persons), 2}, {"No.1_甲", "No.3_丙x"}, int(persons), {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Built built = build(db(), work, c.limits);
        EXPECT_EQ(labels(built.book), c.labels);
        for (int s = 0; s < built.book.SheetCount(); ++s)
            EXPECT_EQ(built.book.RowCount(s), c.rowsPerSheet + 3);
        EXPECT_EQ(built.outcome.TruncatedLabels, c.truncated);
        EXPECT_EQ(built.outcome.LeftOut, c.leftOut);
        // There is one note for each truncated sheet and one more when sheets were left out.
        EXPECT_EQ(built.outcome.Notes(c.limits).size(), c.truncated.size() + (c.leftOut ? 1 : 0));
    }
    // The record after the limit is not written: the fifth is the fifth of the statement.
    const Built five = build(db(), work, {5, 255});
    // Row 7 is the fifth data row, which matches OFFSET 4 in the same ordering. Row 8 stays empty.
    EXPECT_EQ(five.book.CellText(2, 7, 0),
        db().scalar(QStringLiteral("SELECT A0101 FROM A01 ORDER BY A0101 OFFSET 4 LIMIT 1")).toString().trimmed());
    EXPECT_EQ(five.book.CellText(2, 8, 0), QString());
    EXPECT_EQ(five.outcome.Notes({5, 255}).first(), QStringLiteral("“No.1_甲”的记录超过5条，只列出了前5条"));
}

TEST_F(RosterTest, ADatabaseErrorEndsTheRunWithTheServersMessageAndKeepsTheSheetsMade)
{
    TRosterWork work{QStringLiteral("PartyMember"), QStringLiteral("t"), {QStringLiteral("姓名")},
        {{"1", "甲", QStringLiteral("SELECT A0101 FROM A01")}, {"2", "乙", QStringLiteral("SELECT NOSUCH FROM A01")},
            {"3", "丙", QStringLiteral("SELECT A0101 FROM A01")}}};
    // The second statement fails, so the third never runs. The sheet already made is kept.
    const Built built = build(db(), work);
    EXPECT_EQ(labels(built.book), QStringList({"No.1_甲"}));
    // The server reports the unquoted identifier in lower case.
    EXPECT_TRUE(built.outcome.Error.contains(QStringLiteral("nosuch"))) << utf8(built.outcome.Error);
    EXPECT_TRUE(built.outcome.Notes({}).last().startsWith(QStringLiteral("生成名册失败：")));
    // The connection is usable afterwards.
    EXPECT_GT(Count(QStringLiteral("SELECT count(*) FROM A01")), 0);
}

TEST_F(RosterTest, TheWorkerReadsOnItsOwnConnectionStopsWhenAskedAndReportsErrors)
{
    const QString all = QStringLiteral("SELECT A0101 FROM A01");
    TRosterWork work{QStringLiteral("PartyMember"), QStringLiteral("t"), {QStringLiteral("姓名")},
        {{"1", "甲", all}, {"2", "乙", all}, {"3", "丙", all}}};
    {
        threadFoundCell worker(TestCluster::instance().settings(databaseName()), work);
        // Stop as soon as the first sheet arrives, as the window's stop does.
        QObject::connect(
            &worker, &threadFoundCell::sheetRead, &worker, [&](auto) { worker.requestStop(); }, Qt::DirectConnection);
        QSignalSpy finished(&worker, &threadFoundCell::runFinished);
        QSignalSpy sheets(&worker, &threadFoundCell::sheetRead);
        worker.start();
        ASSERT_TRUE(finished.wait(30000));
        // runFinished carries a TRosterOutcome as its first argument.
        const auto outcome = finished.first().first().value<TRosterOutcome>();
        EXPECT_TRUE(outcome.Stopped);
        EXPECT_EQ(outcome.Sheets, 1);
        EXPECT_EQ(sheets.size(), 1);
    }
    {
        // The second statement fails when it runs, after the first sheet was read.
        work.Sheets[1].Sql = QStringLiteral("SELECT 1/0 FROM A01");
        threadFoundCell worker(TestCluster::instance().settings(databaseName()), work);
        QSignalSpy finished(&worker, &threadFoundCell::runFinished);
        worker.start();
        ASSERT_TRUE(finished.wait(30000));
        const auto outcome = finished.first().first().value<TRosterOutcome>();
        EXPECT_EQ(outcome.Sheets, 1);
        EXPECT_TRUE(outcome.Error.contains(QStringLiteral("division by zero"))) << utf8(outcome.Error);
    }
    {
        db::ConnectionSettings wrong = TestCluster::instance().settings(databaseName());
        // The connection itself fails, so the outcome carries an error without reading any sheet.
        wrong.password = QStringLiteral("wrong");
        threadFoundCell worker(wrong, work);
        QSignalSpy finished(&worker, &threadFoundCell::runFinished);
        worker.start();
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_FALSE(finished.first().first().value<TRosterOutcome>().Error.isEmpty());
    }
}

} // namespace
