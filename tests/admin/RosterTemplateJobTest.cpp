// The roster templates' job: its arguments, and the template window's
// changes made through it against the server (a refused change writes
// nothing).
#include "main/admin/commands/RosterTemplateCommand.h"
#include "platform/Database.h"
#include "rosters/RosterStatements.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <gtest/gtest.h>

namespace {

using rosters::TRosterTemplateAction;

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
    QString columnRows()
    {
        return db().scalar(QStringLiteral("SELECT string_agg(caption || tablename || fieldname || orderby, ',' "
                                          "ORDER BY stddclass, sortid) FROM pt_standardcol")).toString();
    }
};

TEST_F(RosterTemplateJobTest, TheWindowsChangesRunThroughTheJob)
{
    const QString added = run(TRosterTemplateAction::Add).value(0);
    ASSERT_TRUE(added.startsWith(QStringLiteral("新模板"))) << added.toStdString();
    run(TRosterTemplateAction::Save, added, {}, {"姓名=A01.A0101", "出生日期=a01.a0107*"}, true);
    EXPECT_EQ(run(TRosterTemplateAction::Show, added),
        (QStringList{"名称\t" + added, "按支部分页\t是", "排序\t升序", "姓名=A01.A0101", "出生日期=A01.A0107*"}));

    run(TRosterTemplateAction::Rename, added, QStringLiteral("O'Brien名册"));
    const QStringList listed = run(TRosterTemplateAction::List);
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
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM pt_standardcol c WHERE NOT EXISTS "
                                         "(SELECT 1 FROM pt_standard t WHERE t.stddclass = c.stddclass)"))
                  .toInt(),
        0);
}

} // namespace
