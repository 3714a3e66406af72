// The roster templates' job: its arguments, and the template window's
// changes made through it against the server (a refused change writes
// nothing).
#include "main/admin/commands/RosterTemplateCommand.h"
#include "platform/Database.h"
#include "rosters/RosterStatements.h"
#include "rosters/RosterTemplateStore.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

namespace {

using rosters::TRosterTemplateAction;

// An accepted case must not throw, and a refused one must throw UsageError with exactly the
// expected text. "copy" is not an action. --column used with list is refused, and --one-sheet
// takes only yes or no.
TEST(RosterTemplateJobArguments, AreCheckedBeforeAnythingRuns)
{
    const struct {
        QStringList args;
        QString error; // empty: accepted
    } cases[] = {
        {{"--kind", "PartyMember", "list"}, {}},
        {{"--kind", "PartyMember", "rename", "a", "b"}, {}},
        {{"--kind", "PartyMember", "save", "a", "--column", "姓名=A01.A0101*", "--one-sheet", "yes"}, {}},
        {{"--kind", "Nobody", "list"}, "roster-template needs --kind, the kind of roster"},
        {{"--kind", "PartyMember", "show"}, "roster-template show needs NAME"},
        {{"--kind", "PartyMember", "rename", "a"}, "roster-template rename needs NAME NEW"},
        {{"--kind", "PartyMember", "list", "--column", "x=A01.A0101"},
            "--column, --one-sheet and --descending go with save"},
        {{"--kind", "PartyMember", "save", "a", "--one-sheet", "maybe"}, "--one-sheet is yes or no"},
        {{"--kind", "PartyMember", "copy"}, "roster-template needs list, show, add, rename, save or delete"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        try {
            admin::ParseRosterTemplate(c.args);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const admin::UsageError &error) {
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
}

class RosterTemplateJobTest : public DatabaseTest {
protected:
    // Kind is always PartyMember. The lines RunRosterTemplate prints through the callback are
    // collected and returned. When the action is refused it throws, and the lines collected so far
    // are dropped with it.
    QStringList run(TRosterTemplateAction action, const QString &name = {}, const QString &newName = {},
        const QStringList &columns = {}, std::optional<bool> oneSheet = {})
    {
        rosters::TRosterTemplateRequest request;
        request.Action = action;
        request.Kind = QStringLiteral("PartyMember");
        request.Name = name;
        request.NewName = newName;
        request.Columns = columns;
        request.OneSheet = oneSheet;
        QStringList printed;
        rosters::RunRosterTemplate(db(), request, [&printed](const QString &line) { printed << line; });
        return printed;
    }
    // The caption, table, field and order flag of every pt_standardcol row are joined in stddclass
    // and sortid order. Comparing two such strings therefore catches a change to any template's
    // columns.
    QString columnRows()
    {
        return db().scalar(QStringLiteral("SELECT string_agg(caption || tablename || fieldname || orderby, ',' "
                                          "ORDER BY stddclass, sortid) FROM pt_standardcol")).toString();
    }
};

TEST_F(RosterTemplateJobTest, TheWindowsChangesRunThroughTheJob)
{
    // Add prints the new template's name as its first line.
    const QString added = run(TRosterTemplateAction::Add).value(0);
    ASSERT_TRUE(added.startsWith(QStringLiteral("新模板"))) << added.toStdString();
    // The trailing "*" marks the sort column. The lower-case "a01.a0107" comes back upper-case
    // from Show, and oneSheet true shows as 是.
    run(TRosterTemplateAction::Save, added, {}, {"姓名=A01.A0101", "出生日期=a01.a0107*"}, true);
    EXPECT_EQ(run(TRosterTemplateAction::Show, added),
        (QStringList{"名称\t" + added, "按支部分页\t是", "排序\t升序", "姓名=A01.A0101", "出生日期=A01.A0107*"}));

    // A name containing a quote mark has to come through rename and list unchanged.
    run(TRosterTemplateAction::Rename, added, QStringLiteral("O'Brien名册"));
    const QStringList listed = run(TRosterTemplateAction::List);
    // A list line holds the name, the column count and the one-sheet flag, separated by tabs.
    EXPECT_TRUE(listed.contains(QStringLiteral("O'Brien名册\t2列\t按支部分页"))) << listed.join('\n').toStdString();

    // Refused changes write nothing.
    const QString before = columnRows();
    EXPECT_THROWN_MESSAGE(run(TRosterTemplateAction::Save, QStringLiteral("O'Brien名册"), {}, {"姓名=A01.A0101", "坏列"}),
        "不是“标题=信息集.信息项”形式的列：坏列");
    EXPECT_THROWN_MESSAGE(run(TRosterTemplateAction::Delete, QStringLiteral("无此模板")), "没有名为“无此模板”的名册模板");
    EXPECT_THROWN_MESSAGE(run(TRosterTemplateAction::Rename, QStringLiteral("O'Brien名册"), QStringLiteral(" ")),
        "名册模板的名称不能为空");
    EXPECT_EQ(columnRows(), before);

    // A delete takes the template's columns with it.
    run(TRosterTemplateAction::Delete, QStringLiteral("O'Brien名册"));
    EXPECT_FALSE(run(TRosterTemplateAction::List).join('\n').contains(QStringLiteral("O'Brien")));
    // No column row may remain whose stddclass lacks a template row, so the deleted template's
    // columns went with it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM pt_standardcol c WHERE NOT EXISTS "
                                         "(SELECT 1 FROM pt_standard t WHERE t.stddclass = c.stddclass)"))
                  .toInt(),
        0);
}

// The store refuses, for the job as for the window, a name another template
// of the kind has, an item the metadata lacks and a second column sorted
// first, with its message and writing nothing: the shipped "党员基本名册"
// keeps its name and columns.
TEST_F(RosterTemplateJobTest, TakenNamesUnknownItemsAndTwoSortColumnsAreRefusedAndChangeNothing)
{
    const QString mine = run(TRosterTemplateAction::Add).value(0);
    // In a fresh database the first added template is named 新模板1.
    ASSERT_EQ(mine, QStringLiteral("新模板1"));
    run(TRosterTemplateAction::Save, mine, {}, {"姓名=A01.A0101*", "性别=A01.A0104"});
    const auto count = [&](const char *sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); };
    const auto columnsOf = [&](const QString &id) {
        return db()
            .scalar(QStringLiteral("SELECT string_agg(caption || tablename || fieldname || orderby, ',' "
                                   "ORDER BY sortid) FROM pt_standardcol WHERE stddclass = :ID"),
                {{QStringLiteral(":ID"), id}})
            .toString();
    };
    const QString shippedId = QStringLiteral("5B0F6A3E-0001-4C1A-9E10-000000000003");
    // The template is found through remarks, which hold its name.
    const QString mineId = db().scalar(QStringLiteral("SELECT stddclass FROM pt_standard WHERE remarks = :N"),
                                   {{QStringLiteral(":N"), mine}})
                               .toString();

    const QString taken = QStringLiteral("名册模板“党员基本名册”已经存在，不能重名");
    const struct {
        TRosterTemplateAction action;
        QString name;
        QString newName;
        QStringList columns;
        QString message;
    } cases[] = {
        {TRosterTemplateAction::Rename, mine, QStringLiteral("党员基本名册"), {}, taken},
        {TRosterTemplateAction::Rename, mine, QStringLiteral(" 党员基本名册 "), {}, taken},
        {TRosterTemplateAction::Rename, mine, QStringLiteral(" "), {}, QStringLiteral("名册模板的名称不能为空")},
        {TRosterTemplateAction::Save, mine, {}, {"姓名=A01.A0101", "籍贯=A01.XX99"},
            QStringLiteral("信息项A01.XX99不存在，不能保存名册模板")},
        {TRosterTemplateAction::Save, mine, {}, {"姓名=ZZ9.A0101"},
            QStringLiteral("信息项ZZ9.A0101不存在，不能保存名册模板")},
        {TRosterTemplateAction::Save, mine, {}, {"姓名=A01.A0101*", "性别=A01.A0104*"},
            QStringLiteral("只能有一列作为排序列：姓名、性别")},
        {TRosterTemplateAction::Save, QStringLiteral("党员基本名册"), {}, {"民族=A01.A0117*", "性别=A01.A0104*"},
            QStringLiteral("只能有一列作为排序列：民族、性别")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.name + u' ' + c.newName + u' ' + c.columns.join(u' ')).toStdString());
        // ThrownMessage runs the call and returns the message of the TRosterRefused it throws.
        EXPECT_EQ(QString::fromStdString(
                      ThrownMessage<rosters::TRosterRefused>([&] { run(c.action, c.name, c.newName, c.columns); })),
            c.message);
    }
    // The window's caption and save go to the same store.
    rosters::TRosterTemplateStore store(db());
    // The store is called directly with the title set to a taken name and refuses with the same
    // message as the job.
    rosters::TRosterTemplate renamed = store.FindByName(QStringLiteral("PartyMember"), mine);
    renamed.Title = QStringLiteral("党员基本名册");
    EXPECT_EQ(QString::fromStdString(ThrownMessage<rosters::TRosterRefused>([&] {
        store.Save(renamed, {{"姓名", "A01", "A0101", false}});
    })),
        taken);

    // Counts written by hand: six shipped templates with 39 columns, and mine with 2.
    EXPECT_EQ(count("SELECT count(*) FROM pt_standard"), 7);
    EXPECT_EQ(count("SELECT count(*) FROM pt_standardcol"), 41);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(remarks, ',' ORDER BY sortid) FROM pt_standard "
                                         "WHERE type = 'PartyMember'"))
                  .toString(),
        QStringLiteral("党员基本名册,新模板1"));
    // Each column string joins caption, table, field and order flag, so "姓名A01A01011" means column
    // 姓名 from A01.A0101 with flag 1, set by the "*" in the earlier save. The shipped columns all
    // keep flag 0.
    EXPECT_EQ(columnsOf(shippedId),
        QStringLiteral("姓名A01A01010,性别A01A01040,出生日期A01A0107A0,民族A01A01170,"
                       "籍贯A01A01110,人员状态A01A01590,家庭住址A01A01210"));
    EXPECT_EQ(columnsOf(mineId), QStringLiteral("姓名A01A01011,性别A01A01040"));

    // A name is unique within its kind only; a new template skips a taken one.
    EXPECT_EQ(run(TRosterTemplateAction::Rename, mine, QStringLiteral(" 新模板2 ")), QStringList{"新模板2"});
    EXPECT_EQ(run(TRosterTemplateAction::Add), QStringList{"新模板3"});
    // 申请人基本名册 is accepted for PartyMember, the kind run() always uses.
    EXPECT_EQ(run(TRosterTemplateAction::Rename, QStringLiteral("新模板2"), QStringLiteral("申请人基本名册")),
        QStringList{"申请人基本名册"});
}

} // namespace
