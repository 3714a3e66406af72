// The organisation sheet's extra buttons offscreen: which tab shows which,
// a move changing the order shown, and taking leaders through the list.
#include "support/RecordsFixture.h"

#include "forms/RecordSet.h"
#include "forms/ui/InforAggregateSheet.h"
#include "forms/ui/InformationList.h"
#include "units/ui/OrgSheetExtras.h"

#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Each test sees the last unit by code with exactly three D30 rows, in a shown sheet that has the
// extras attached and the unit loaded.
class OrgSheetExtrasTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        unit = db().scalar(QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107 DESC LIMIT 1")).toString();
        // The unit's old D30 rows are deleted first, so only the three rows below exist, and their
        // SORTID values 1, 2 and 3 set their order.
        db::Query(db(), QStringLiteral("DELETE FROM D30 WHERE D0107 = :U")).bind(":U", unit).exec();
        // 张三 appears twice with different D3011 values, so rows are told apart by title. 李四 is the
        // person a later extraction finds already present.
        for (const auto &[name, title, sort] : std::vector<std::tuple<QString, QString, int>>{
                 {"张三", "书记甲", 1}, {"张三", "书记乙", 2}, {"李四", "委员", 3}})
            db::Query(db(), QStringLiteral("INSERT INTO D30(D0107, D3004, D3007, D3011, SORTID) VALUES(:U, :N, 'H01', :T, :S)"))
                .bind({{":U", unit}, {":N", name}, {":T", title}, {":S", sort}})
                .exec();
        sheet = std::make_unique<TfmInforAggregateSheet>(TSheetContext{db(), ui, *codeTables, {}});
        sheet->resize(1100, 480);
        sheet->SetBusiness(View(QStringLiteral("PartyOrg")));
        // The extras are attached after the business view is set and before the unit is loaded.
        extras = new TOrgSheetExtras(*sheet, db(), ui);
        sheet->show();
        sheet->LoadRecord(unit);
    }
    void showSet(const QString &set)
    {
        // A tab is chosen by the data set's index in the sheet's data; for example, D30 shows the
        // leaders' list.
        sheet->findChild<QTabWidget *>(QStringLiteral("PgCtrlTable"))->setCurrentIndex(sheet->Data()->IndexOf(set));
    }
    QPushButton *button(const QString &name) { return sheet->findChild<QPushButton *>(name); }
    // Returns the values of one column in the order the grid's model shows them, with the column
    // found through ColumnOf.
    QStringList shown(const QString &column)
    {
        auto *grid = sheet->findChild<TInformationList *>(QStringLiteral("Grid_D30"));
        QStringList values;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            values << grid->model()->index(r, grid->ColumnOf(column)).data().toString();
        return values;
    }
    void screenshot(QWidget &window, const QString &file)
    {
        if (const QString folder = qEnvironmentVariable("TESSALY_EXTRAS_SCREENSHOTS"); !folder.isEmpty())
            EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + file));
    }

    QString unit;
    std::unique_ptr<TfmInforAggregateSheet> sheet;
    TOrgSheetExtras *extras = nullptr; // owned by the sheet
};

TEST_F(OrgSheetExtrasTest, EachTabShowsItsButtons)
{
    const struct {
        const char *set;
        bool extract, moves;
    } cases[] = {{"D01", false, false}, {"D30", true, true}, {"D16", false, true}, {"D01", false, false}};
    for (const auto &c : cases) {
        showSet(QString::fromLatin1(c.set));
        EXPECT_EQ(button("BtnExtractMembers")->isVisible(), c.extract) << c.set;
        EXPECT_EQ(button("BtnMoveUp")->isVisible(), c.moves) << c.set;
        EXPECT_EQ(button("BtnMoveDown")->isVisible(), c.moves) << c.set;
    }
    EXPECT_EQ(button("BtnExtractMembers")->text(), QStringLiteral("提取成员"));
    EXPECT_EQ(button("BtnMoveUp")->text(), QStringLiteral("上  移"));
    EXPECT_EQ(button("BtnMoveDown")->text(), QStringLiteral("下  移"));

    showSet(QStringLiteral("D30"));
    // Insert on D30 leaves the set unmodified and the list at three rows.
    button("DataSetInsert")->click();
    EXPECT_FALSE(sheet->CurrentSet()->IsModified()) << "leaders are not added as empty rows";
    EXPECT_EQ(shown("D3011").size(), 3);
}

TEST_F(OrgSheetExtrasTest, AMoveChangesTheOrderShownAndKeepsTheRowCurrent)
{
    showSet(QStringLiteral("D30"));
    auto *grid = sheet->findChild<TInformationList *>(QStringLiteral("Grid_D30"));
    ASSERT_EQ(shown("D3011"), (QStringList{"书记甲", "书记乙", "委员"}));
    // Row 1, 书记乙, is made current.
    grid->setCurrentIndex(grid->model()->index(1, grid->ColumnOf("D3011")));

    // Moving up swaps rows 0 and 1, and the current row follows to 0.
    button("BtnMoveUp")->click();
    EXPECT_EQ(shown("D3011"), (QStringList{"书记乙", "书记甲", "委员"}));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    button("BtnMoveUp")->click(); // the first row stays
    // Two moves down carry 书记乙 from row 0 to row 2.
    button("BtnMoveDown")->click();
    button("BtnMoveDown")->click();
    EXPECT_EQ(shown("D3011"), (QStringList{"书记甲", "委员", "书记乙"}));
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // The new SORTID order is already in D30, with no save step and no message.
    EXPECT_EQ(db::rowsAsText(db(), QStringLiteral("SELECT D3011 FROM D30 WHERE D0107 = :U ORDER BY SORTID"), {{":U", unit}}),
              (std::vector<QStringList>{{"书记甲"}, {"委员"}, {"书记乙"}}));
    EXPECT_TRUE(ui.texts().isEmpty());
    screenshot(*sheet, QStringLiteral("OrgSheetD30.png"));
}

TEST_F(OrgSheetExtrasTest, ExtractedMembersJoinTheListShown)
{
    for (const auto &[key, name, post] : std::vector<std::tuple<QString, QString, QString>>{
             {"T1", "王书记", "H01"}, {"T2", "李四", "H01"}}) {
        // Two persons of the unit with A0159 5, each with one A02 post; its A0217 becomes the
        // leader's D3011.
        db::Query(db(), QStringLiteral("INSERT INTO A01(A0000, A0101, A0159, A0160) VALUES(:K, :N, '5', :U)"))
            .bind({{":K", key}, {":N", name}, {":U", unit}})
            .exec();
        db::Query(db(), QStringLiteral("INSERT INTO A02(A0000, A0203, A0215, A0217) VALUES(:K, :U, :P, '党支部书记')"))
            .bind({{":K", key}, {":U", unit}, {":P", post}})
            .exec();
    }
    showSet(QStringLiteral("D30"));
    // The callback checks the leader list that the extract button opens, ticks both persons and
    // confirms.
    ui.driveWindows([&](QObject &window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("frmLeaderList"));
        EXPECT_EQ(window.property("windowTitle").toString(), QStringLiteral("班子成员列表"));
        auto *list = window.findChild<QTreeWidget *>(QStringLiteral("lvLeader"));
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("人员姓名"));
        EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("职务名称"));
        EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("职务级别"));
        EXPECT_EQ(list->topLevelItemCount(), 2);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setCheckState(0, Qt::Checked);
        screenshot(static_cast<QWidget &>(window), QStringLiteral("LeaderList.png"));
        window.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        return int(QDialog::Accepted);
    });
    button("BtnExtractMembers")->click();
    // One message per person: 王书记 is added, while 李四 already has a D30 row.
    EXPECT_EQ(ui.texts(), (QStringList{"信息添加成功!", "信息已经存在,请勿重复添加!"}));
    // The added leader follows the three existing rows.
    EXPECT_EQ(shown("D3004"), (QStringList{"张三", "张三", "李四", "王书记"}));
    EXPECT_EQ(shown("D3011").last(), QStringLiteral("党支部书记"));
}

} // namespace
