// The member sheet offscreen, driven through its controls by object name.
#include "support/RecordsFixture.h"

#include "metadata/CustomStructure.h"
#include "metadata/DBTable.h"
#include "query/SQLManager.h"
#include "forms/RecordListModel.h"
#include "forms/RecordSet.h"
#include "forms/ui/BasicInfoMain.h"
#include "forms/ui/InformationList.h"
#include "forms/ui/SubSet.h"

#include "codes/ui/FastTreeView.h"
#include "codes/ui/FmCodeName.h"
#include "codes/ui/LookupComboBox.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QPushButton>
#include <QTabWidget>

class SheetWindowTest : public RecordsTest {
protected:
    // Shows the member screen at a fixed size and loads the member list through the stored list
    // builder; the first listed member becomes the shown record.
    std::unique_ptr<TFmBasicInfoMain> openMemberScreen()
    {
        auto screen = std::make_unique<TFmBasicInfoMain>(context(), View(QStringLiteral("PartyMember")));
        screen->resize(1200, 760);
        screen->show();
        query::TSQLDBManager manager(db(), run.Views());
        screen->SetSQLBuilder(manager.GetListBuilder(QStringLiteral("PartyMember")));
        return screen;
    }
    // The tab control has one page per set of the view.
    QTabWidget *tabs(QWidget &w) { return w.findChild<QTabWidget *>(QStringLiteral("PgCtrlTable")); }
    void press(QWidget &w, const QString &name) { w.findChild<QPushButton *>(name)->click(); }
    void showSet(TFmBasicInfoMain &w, const QString &set)
    {
        // Turns a set name into a tab index through the sheet data, which assumes the tabs are in
        // the data's set order.
        tabs(w)->setCurrentIndex(w.Sheet()->Data()->IndexOf(set));
    }
    // The key of the record the sheet is showing, used to check the tables directly.
    QString shownKey(TFmBasicInfoMain &w) { return w.Sheet()->Data()->Key(); }

    TSheetContext context() { return {db(), ui, *codeTables, {}}; }
};

// The tab count, captions and upper-case table names must all follow the view's tables, in the
// same order.
TEST_F(SheetWindowTest, AMembersSheetHasOneTabPerSetOfTheView)
{
    auto screen = openMemberScreen();
    const auto &view = View(QStringLiteral("PartyMember"));
    ASSERT_EQ(tabs(*screen)->count(), view.TableCount());
    for (int i = 0; i < view.TableCount(); ++i) {
        EXPECT_EQ(tabs(*screen)->tabText(i), view.Table(i)->Table->Caption);
        EXPECT_EQ(tabs(*screen)->tabToolTip(i), view.Table(i)->Table->Name.toUpper());
    }
    // A non-empty list ensures a record is shown, so its key and the controls below can be read.
    ASSERT_GT(screen->QryInfoList()->rowCount(), 0);
    const QString key = shownKey(*screen);
    auto *name = screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_A0101"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), db().scalar(QStringLiteral("SELECT A0101 FROM A01 WHERE A0000 = :K"),
                                        {{QStringLiteral(":K"), key}}).toString());
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("DBEdit_A0104")), nullptr); // coded: a combo box
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("DBEdit_A0160")), nullptr); // managed: no control
    // Insert is hidden while A01 is shown and appears once the A08 set is shown, so it depends on
    // the current set.
    EXPECT_TRUE(screen->findChild<QPushButton *>(QStringLiteral("DataSetInsert"))->isHidden());

    showSet(*screen, QStringLiteral("A08"));
    auto *grid = screen->findChild<TInformationList *>(QStringLiteral("Grid_A08"));
    ASSERT_NE(grid, nullptr);
    // The coded A0801 has a visible LookUp_ column and a hidden code column, as the GridColumns
    // test lays out.
    EXPECT_GE(grid->ColumnOf(QStringLiteral("LookUp_A0801")), 0);
    EXPECT_TRUE(grid->isColumnHidden(grid->ColumnOf(QStringLiteral("A0801"))));
    EXPECT_FALSE(screen->findChild<QPushButton *>(QStringLiteral("DataSetInsert"))->isHidden());
    // The grid shows every stored A08 row of the key.
    EXPECT_EQ(grid->model()->rowCount(), RowCount(QStringLiteral("A08"), QStringLiteral("A0000"), key));

    // For looking at the sheet: docs/records.md gives the command.
    if (const QString path = qEnvironmentVariable("TESSALY_SHEET_SCREENSHOT"); !path.isEmpty()) {
        showSet(*screen, QStringLiteral("A01"));
        EXPECT_TRUE(screen->grab().save(path));
    }
}

TEST_F(SheetWindowTest, SavingWritesTheEditAndUndoRestoresTheStoredValues)
{
    auto screen = openMemberScreen();
    const QString key = shownKey(*screen);
    const QStringList before = RowText(QStringLiteral("A01"), QStringLiteral("A0000"), key);
    auto *phone = screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_A0124"));
    ASSERT_NE(phone, nullptr);

    phone->setText(QStringLiteral("010-5555"));
    // setText does not emit textEdited, so the test emits it by hand for the control to pass the
    // edit into the set.
    emit phone->textEdited(phone->text());
    press(*screen, QStringLiteral("DataSetPost"));
    QStringList expected = before;
    // Only the phone segment of the single A01 row changes; the regex replaces it up to the next
    // '|'.
    expected[0].replace(QRegularExpression(QStringLiteral("A0124=[^|]*")), QStringLiteral("A0124=010-5555"));
    EXPECT_EQ(RowText(QStringLiteral("A01"), QStringLiteral("A0000"), key), expected);

    phone->setText(QStringLiteral("999"));
    emit phone->textEdited(phone->text());
    // Cancel restores the stored value in both the control and the set; the table keeps the saved
    // text.
    press(*screen, QStringLiteral("DataSetCancel"));
    EXPECT_EQ(phone->text(), QStringLiteral("010-5555"));
    EXPECT_FALSE(screen->Sheet()->CurrentSet()->IsModified());
    EXPECT_EQ(RowText(QStringLiteral("A01"), QStringLiteral("A0000"), key), expected);
}

TEST_F(SheetWindowTest, AnEmptyRequiredItemIsRefusedAndNothingIsWritten)
{
    auto screen = openMemberScreen();
    const QString key = shownKey(*screen);
    const QStringList before = RowText(QStringLiteral("A01"), QStringLiteral("A0000"), key);
    auto *name = screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_A0101"));
    name->clear();
    // The emitted empty text clears the required name in the set, which Post then refuses.
    emit name->textEdited(QString());
    press(*screen, QStringLiteral("DataSetPost"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("“姓名”不能为空!"));
    EXPECT_EQ(RowText(QStringLiteral("A01"), QStringLiteral("A0000"), key), before);
    // The refused input stays in the set, so the user can correct it.
    EXPECT_TRUE(screen->Sheet()->CurrentSet()->IsModified());
}

TEST_F(SheetWindowTest, DeletingTheLastGridRowLeavesThePlaceholderRow)
{
    auto screen = openMemberScreen();
    const QString key = shownKey(*screen);
    // Replaces the key's A08 rows with one row after the screen has opened; the grid shows one row
    // once the tab is shown.
    db().exec(QStringLiteral("DELETE FROM A08 WHERE A0000 = '%1'").arg(key));
    db::Query(db(), QStringLiteral("INSERT INTO A08(A0000,A0804,A0807) VALUES(:K,'19950901','19990701')"))
        .bind(QStringLiteral(":K"), key).exec();
    showSet(*screen, QStringLiteral("A08"));
    auto *grid = screen->findChild<TInformationList *>(QStringLiteral("Grid_A08"));
    ASSERT_EQ(grid->model()->rowCount(), 1);

    // Sets the answer in advance, so the delete confirmation is accepted.
    ui.answer(IUiService::Answer::Ok);
    press(*screen, QStringLiteral("DataSetDelete"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("确定要删除吗？"));
    EXPECT_EQ(RowText(QStringLiteral("A08"), QStringLiteral("A0000"), key).size(), 1);
    // The placeholder keeps A0804 as an empty string, not null, while A0807 becomes null.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT A0804 IS NOT NULL AND A0804 = '' AND A0807 IS NULL FROM A08 WHERE A0000 = :K"),
                          {{QStringLiteral(":K"), key}}).toBool(), true);
    // The grid still shows one row, the placeholder.
    EXPECT_EQ(grid->model()->rowCount(), 1);
}

TEST_F(SheetWindowTest, TheSetWindowSavesARowOfOneSet)
{
    const QString key = Member();
    const auto &view = *View(QStringLiteral("PartyMember")).FindTable(QStringLiteral("A14"));
    TFmSubSet window(context(), view);
    ASSERT_TRUE(window.Load(key));
    const int before = RowCount(QStringLiteral("A14"), QStringLiteral("A0000"), key);
    // When Insert is disabled, as for a set whose only row counts as empty, the date goes into the
    // existing row instead of a new one.
    if (!window.findChild<QPushButton *>(QStringLiteral("DataSetInsert"))->isEnabled()) {
        window.Set().SetValue(QStringLiteral("A1407A"), QStringLiteral("20180302"));
    } else {
        press(window, QStringLiteral("DataSetInsert"));
        window.Set().SetValue(QStringLiteral("A1407A"), QStringLiteral("20180302"));
    }
    press(window, QStringLiteral("DataSetPost"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("保存成功！"));
    // At least one row exists after the save, whether it was inserted or was the existing row
    // filled in.
    EXPECT_GE(RowCount(QStringLiteral("A14"), QStringLiteral("A0000"), key), std::max(before, 1));
    // A full date in A1407A is stored unchanged in A1407, unlike the year and month that the
    // insert test completes with day 15.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT A1407 FROM A14 WHERE A0000 = :K AND A1407A = '20180302'"),
                          {{QStringLiteral(":K"), key}}).toString(), QStringLiteral("20180302"));
}

// Every way out of the set window asks about a new row: Esc (which left
// without asking and lost the row), the close button and the title bar's
// close. No leaves without the row, Yes saves it and leaves.
TEST_F(SheetWindowTest, EveryWayOutOfTheSetWindowAsksAboutANewRow)
{
    enum class Way { Escape, CloseButton, TitleBar };
    const struct {
        Way way;
        IUiService::Answer answer;
    } cases[] = {{Way::Escape, IUiService::Answer::No}, {Way::Escape, IUiService::Answer::Yes},
        {Way::CloseButton, IUiService::Answer::No}, {Way::TitleBar, IUiService::Answer::No}};
    const QString key = Member();
    const auto &view = *View(QStringLiteral("PartyMember")).FindTable(QStringLiteral("A14"));
    for (const auto &c : cases) {
        // Labels each case with way * 10 + answer, so a failure names both.
        SCOPED_TRACE(int(c.way) * 10 + int(c.answer));
        const int before = RowCount(QStringLiteral("A14"), QStringLiteral("A0000"), key);
        TFmSubSet window(context(), view);
        ASSERT_TRUE(window.Load(key));
        window.show();
        // The window must be active for the key and mouse events below to reach it.
        QApplication::setActiveWindow(&window);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("DataSetInsert")), Qt::LeftButton);
        window.Set().SetValue(QStringLiteral("A1407A"), QStringLiteral("20180302"));
        ASSERT_TRUE(window.Set().IsModified());
        // Counting the question beforehand lets the check below require exactly one more question
        // per way out.
        const qsizetype asked = ui.texts().count(QStringLiteral("是否保存修改？"));
        ui.answer(c.answer);
        switch (c.way) {
        case Way::Escape:
            // Escape is sent to the focused grid, the route that must also ask.
            window.Grid()->setFocus();
            QTest::keyClick(window.Grid(), Qt::Key_Escape);
            break;
        case Way::CloseButton:
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("BtnClose")), Qt::LeftButton);
            break;
        case Way::TitleBar:
            window.close();
            break;
        }
        // Lets queued close handling run before the window's visibility and the row count are
        // checked.
        QApplication::processEvents();
        EXPECT_EQ(ui.texts().count(QStringLiteral("是否保存修改？")), asked + 1);
        EXPECT_FALSE(window.isVisible());
        // No discards the new row; Yes saves it, adding one row.
        EXPECT_EQ(RowCount(QStringLiteral("A14"), QStringLiteral("A0000"), key),
            before + (c.answer == IUiService::Answer::Yes ? 1 : 0));
    }
}

// The code-window button of a coded cell in the set window opens the code
// window, and the code picked there goes into the cell.
TEST_F(SheetWindowTest, TheCodeWindowOfACellInTheSetWindowFillsTheCell)
{
    const QString key = Member();
    const auto &view = *View(QStringLiteral("PartyMember")).FindTable(QStringLiteral("A08"));
    TFmSubSet window(context(), view);
    ASSERT_TRUE(window.Load(key));
    window.resize(900, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("DataSetInsert")), Qt::LeftButton);
    TInformationList *grid = window.Grid();
    const QModelIndex cell =
        grid->model()->index(window.Set().CurrentRow(), grid->ColumnOf(QStringLiteral("LookUp_A0837")));
    grid->scrollTo(cell);
    // The click selects the cell and the double-click opens its editor, the lookup combo that the
    // test looks for next.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    auto *combo = grid->findChild<TCustomDBLookUpCombox *>(QStringLiteral("MaskEdit_A0837"));
    ASSERT_NE(combo, nullptr) << "a double-click edits the cell";

    const QString code = QStringLiteral("2");
    // The callback runs when the code window is shown. It double-clicks the tree node of the code
    // to pick it and returns the window's result.
    ui.driveWindows([&](QObject &shown) {
        auto *picker = qobject_cast<TFmCodeName *>(&shown);
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return 0;
        TFastTreeView *tree = picker->Tree();
        const QModelIndex node = tree->FindNode(code);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
        return picker->result();
    });
    // Triggers the code-window button on the combo's line edit, which opens the window driven
    // above.
    combo->lineEdit()->findChild<QAction *>(QStringLiteral("CodeWindowButton"))->trigger();
    // Runs pending deletions and events, so the closed editor's value reaches the set before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    EXPECT_EQ(ui.windows().count(QStringLiteral("FmCodeName")), 1);
    EXPECT_EQ(window.Set().Text(QStringLiteral("A0837")), code);
    // The set holds the code, while the grid shows its text from the KZ32 code table.
    EXPECT_EQ(grid->model()->index(window.Set().CurrentRow(), cell.column()).data().toString(),
        codeTables->GetCodeDataSource(QStringLiteral("KZ32"))->TextOf(code));
    // Cancel drops the inserted row from the set, so nothing of it is saved.
    window.Set().Cancel();
}

// An empty number shows empty, not as 0: the sheet shows what is stored.
TEST_F(SheetWindowTest, AnEmptyNumberShowsEmpty)
{
    auto screen = openMemberScreen();
    const QString key = shownKey(*screen);
    const struct {
        const char *stored, *shown;
    } cases[] = {{"NULL", ""}, {"0", "0"}, {"12.5", "12.5"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // Writes the stored value straight to A01; LoadRecord then reads the record again for the
        // sheet.
        db().scalar(QStringLiteral("UPDATE A01 SET A0193 = %1 WHERE A0000 = :K").arg(QLatin1String(c.stored)),
            {{QStringLiteral(":K"), key}});
        screen->Sheet()->LoadRecord(key);
        auto *amount = screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_A0193"));
        ASSERT_NE(amount, nullptr);
        // Both checks are needed: an empty text and "0" both convert to 0.0, so only the isEmpty
        // check separates NULL from 0.
        EXPECT_EQ(amount->text().toDouble(), QString::fromLatin1(c.shown).toDouble());
        EXPECT_EQ(amount->text().isEmpty(), QString::fromLatin1(c.shown).isEmpty());
    }
}
