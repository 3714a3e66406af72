// The management screens offscreen against a demo population: what a unit
// lists on each screen, the commands' guards, the menus from the function
// table and the sheet below the list.
#include "ManageFixture.h"

#include "codes/ui/FastTreeView.h"
#include "forms/RecordListModel.h"
#include "manage/ManageLists.h"
#include "manage/ui/ManageModule.h"
#include "forms/ui/InformationList.h"
#include "manage/ui/SearchResults.h"
#include "platform/GridExport.h"
#include "query/SQLManager.h"
#include "sheet/Workbook.h"
#include "sheet/ui/Cell.h"
#include "statistics/ui/StatListWindow.h"
#include "rosters/RosterStatements.h"
#include "rosters/ui/TFPt_main.h"
#include "units/ui/OrgRegCard.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTemporaryDir>

using records::TManageKind;

// Helpers compare what a screen lists with keys taken straight from the database.
class ManageScreensTest : public ManageFixture {
protected:
    // FetchAll loads every row before counting, because the model may hold only a first batch. The
    // keys are sorted so the order of the list does not matter.
    static QStringList ListedKeys(TfmManageScreen &screen)
    {
        records::TRecordListModel &rows = *screen.QryInfoList();
        rows.FetchAll();
        QStringList keys;
        for (int r = 0; r < rows.rowCount(); ++r)
            keys << rows.KeyAt(r);
        keys.sort();
        return keys;
    }
    // Binds the unit to :U and trims each key, so the result compares equal to ListedKeys.
    QStringList Keys(const QString &sql, const QString &unit)
    {
        db::Query query(db(), sql);
        query.bind(QStringLiteral(":U"), unit).exec();
        QStringList keys;
        while (query.next())
            keys << query.value(0).toString().trimmed();
        keys.sort();
        return keys;
    }
    QString Label(QWidget &screen, const QString &name)
    {
        return screen.findChild<QLabel *>(name)->text();
    }
};

// Opens each screen kind on a branch and on the top unit and compares its list, count label and
// unit label with direct queries.
TEST_F(ManageScreensTest, AUnitListsExactlyThePersonsEachScreenShows)
{
    const QString branch = UnitWhere(QStringLiteral("D0121 IN ('631','632','799')"));
    const QString committee = TopUnit();
    ASSERT_FALSE(branch.isEmpty());
    // Only persons whose unit is exactly the given one.
    const QString own = QStringLiteral("SELECT A0000 FROM A01 WHERE A0160 = :U AND A0159 IN (%1)");
    // Prefix match, so the units whose codes begin with the given code are included too; a unit X
    // also covers X.001.
    const QString below = QStringLiteral("SELECT A0000 FROM A01 WHERE A0160 LIKE :U || '%' AND A0159 IN (%1)");
    const struct {
        TManageKind kind;
        QString unit;
        QString sql;
    } cases[] = {
        {TManageKind::Member, branch, own.arg(QStringLiteral("'4','5','7'"))},
        {TManageKind::Member, committee, below.arg(QStringLiteral("'4','5','7'"))},
        {TManageKind::Applicant, branch, own.arg(QStringLiteral("'1','2','3'"))},
        {TManageKind::Applicant, committee, below.arg(QStringLiteral("'1','2','3'"))},
        {TManageKind::History, committee, own.arg(QStringLiteral("'6'"))},
        {TManageKind::History, branch, own.arg(QStringLiteral("'6'"))},
    };
    // Someone who left, so the historical screen has a row to show.
    db().exec(QStringLiteral("UPDATE A01 SET A0159 = '6' WHERE A0000 = (SELECT MIN(A0000) FROM A01 WHERE A0160 = '%1')")
                  .arg(branch));
    for (const auto &c : cases) {
        SCOPED_TRACE(records::ManageScreen(c.kind).className.toStdString() + " " + c.unit.toStdString());
        // Open already checks that Prepare succeeds for the unit.
        auto screen = Open(c.kind, c.unit);
        ASSERT_TRUE(screen->SelectedUnit());
        EXPECT_EQ(screen->SelectedUnit()->code, c.unit);
        const QStringList expected = Keys(c.sql, c.unit);
        EXPECT_EQ(ListedKeys(*screen), expected);
        // The total may be counted apart from the fetched rows, so it is awaited before
        // ListedCount is read.
        screen->QryInfoList()->WaitForCount();
        EXPECT_EQ(screen->ListedCount(), expected.size());
        // The label shows the same total as the query.
        EXPECT_EQ(Label(*screen, QStringLiteral("CurrentCount")), QStringLiteral("当前人数：%1").arg(expected.size()));
        // The unit label starts with the unit code followed by "--".
        EXPECT_TRUE(Label(*screen, QStringLiteral("CurrentUnit")).startsWith(QStringLiteral("当前组织：%1--").arg(c.unit)));
    }
}

// A branch is retyped with D0121 '711', and one of its members is moved into a new unit beneath
// it. The list must still take in that unit.
TEST_F(ManageScreensTest, APartyGroupListsThePersonsOfTheUnitsBelowIt)
{
    const QString group = UnitWhere(QStringLiteral("D0121 = '631'"));
    // A code that begins with the group's code, so prefix matches reach it.
    const QString sub = group + QStringLiteral(".001");
    db().exec(QStringLiteral("UPDATE D01 SET D0121 = '711' WHERE D0107 = '%1'").arg(group));
    db().exec(QStringLiteral("INSERT INTO D01 (D0107, D0127, D0101, D0121) VALUES ('%1', '%2', '小组甲', '631')")
                  .arg(sub, group));
    db().exec(QStringLiteral("UPDATE A01 SET A0160 = '%1' WHERE A0000 = (SELECT MIN(A0000) FROM A01 WHERE A0160 = '%2'"
                             " AND A0159 IN ('4','5'))")
                  .arg(sub, group));
    auto screen = Open(TManageKind::Member, group);
    const QStringList listed = ListedKeys(*screen);
    EXPECT_EQ(listed, Keys(QStringLiteral("SELECT A0000 FROM A01 WHERE A0160 LIKE :U || '%' AND A0159 IN ('4','5','7')"),
                           group));
    // Confirms the move happened, so the listed keys must include someone not directly in the
    // group.
    EXPECT_EQ(Keys(QStringLiteral("SELECT A0000 FROM A01 WHERE A0160 = :U"), sub).size(), 1);
}

TEST_F(ManageScreensTest, TheNameSearchTakesLowerCaseInitialsAndTypedPatternCharactersLiterally)
{
    const QString top = TopUnit();
    // Needs a person with stored initials to search by.
    db::Query person(db(), QStringLiteral("SELECT A0000, AKKY FROM A01 WHERE A0159 IN ('4','5') AND AKKY <> '' "
                                          "ORDER BY A0000 LIMIT 1"));
    person.exec();
    ASSERT_TRUE(person.next());
    const QString key = person.value(0).toString();
    const QString initials = person.value(1).toString();
    auto screen = Open(TManageKind::Member, top);

    // Initials are passed in lower case, so the search must match them regardless of case.
    screen->SearchByName(initials.toLower());
    EXPECT_TRUE(ListedKeys(*screen).contains(key));
    EXPECT_TRUE(screen->findChild<QPushButton *>(QStringLiteral("BtnLocate"))->isVisible());

    // A "%" typed by the user is matched as itself. As a pattern it would list every person.
    screen->SearchByName(QStringLiteral("%"));
    EXPECT_EQ(screen->QryInfoList()->rowCount(), 0);
    // Blank input gives a prompt rather than a search.
    screen->SearchByName(QStringLiteral("  "));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("请先输入姓名或姓名简拼!"));
}

TEST_F(ManageScreensTest, CommandsRefuseWithTheirMessages)
{
    const QString committee = TopUnit();
    // A branch that actually has persons, so deleting it hits the persons guard.
    const QString branch = UnitWhere(QStringLiteral("D0121 IN ('631','632') AND D0107 IN (SELECT A0160 FROM A01)"));
    const struct {
        TManageKind kind;
        QString unit;
        int number;
        QString message;
    } cases[] = {
        {TManageKind::Member, committee, 23331, QStringLiteral("请选择“党支部、联合支部、党小组或未建党组织”！")},
        {TManageKind::Applicant, committee, 23671, QStringLiteral("请选择“党支部、联合支部、党小组或未建党组织”！")},
        {TManageKind::Org, branch, 23173, QStringLiteral("该组织下有人员,不允许删除!")},
        {TManageKind::Org, committee, 23173, QStringLiteral("该组织下有下级组织,不允许删除!")},
        {TManageKind::Org, committee, 23184, QStringLiteral("已经存在组织信息，您不能使用组织树导入功能")},
        {TManageKind::Member, committee, 99999, QStringLiteral("此功能在测试版中暂未提供！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        auto screen = Open(c.kind, c.unit);
        // Exactly one new message per refused command, and its text is the expected one.
        const qsizetype before = ui.messages().size();
        screen->Dispatch(c.number);
        ASSERT_EQ(ui.messages().size(), before + 1);
        EXPECT_EQ(ui.texts().last(), c.message);
    }
    // Neither unit was deleted by the refused delete commands.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0107 IN ('%1','%2')").arg(committee, branch))
                  .toInt(),
              2);
}

TEST_F(ManageScreensTest, WithoutUnitsTheOrganisationScreenTakesOnlyTheFirstSteps)
{
    // Persons first, then units, leaving no unit to select.
    db().exec(QStringLiteral("DELETE FROM A01"));
    db().exec(QStringLiteral("DELETE FROM D01"));
    auto screen = Open(TManageKind::Org);
    // Each of these commands stops at the same message when no unit exists.
    for (int number : {23113, 23172, 23173, 23183, 23199}) {
        screen->Dispatch(number);
        EXPECT_EQ(ui.texts().last(), QStringLiteral("请先建立党组织!")) << number;
    }
    // The tree import's file dialog is answered with a cancel, so 23184 ends without reading a
    // file.
    ui.choosePath(std::nullopt); // the tree import's open dialog, cancelled
    // These commands run past the guard, so the last message is anything but the guard's.
    for (int number : {23163, 23165, 23184}) {
        screen->Dispatch(number);
        EXPECT_NE(ui.texts().last(), QStringLiteral("请先建立党组织!")) << number;
    }
    // "add" opens the card for the first unit; the tree shows what it saved.
    ui.driveWindows([](QObject &window) {
        auto *card = dynamic_cast<TFmOrgRegCard *>(&window);
        if (!card)
            return 0;
        card->findChild<QLineEdit *>(QStringLiteral("EditOrgCode"))->setText(QStringLiteral("001"));
        for (const auto &[item, value] : std::vector<std::pair<QString, QString>>{
                 {"D0101", "第一个党组织"}, {"D0121", "131"}, {"D0123", "1"}, {"D0174", "9"}})
            card->Card().Row().SetValue(item, value);
        card->findChild<QPushButton *>(QStringLiteral("BtnSave"))->click();
        card->findChild<QPushButton *>(QStringLiteral("BtnClose"))->click();
        return card->result();
    });
    // The add command opens the card driven above. After the save the new code must appear in the
    // tree.
    screen->Dispatch(23111);
    EXPECT_EQ(ui.windows().last(), QStringLiteral("FmOrgRegCard"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("保存成功！"));
    EXPECT_TRUE(screen->OrgTree()->FindNode(QStringLiteral("001")).isValid());
}

TEST_F(ManageScreensTest, AnEmptyUnitCanBeDeletedAndItsParentIsSelected)
{
    const QString parent = TopUnit();
    const QString code = parent + QStringLiteral(".999");
    // An empty unit under the top unit, so neither delete guard applies.
    db().exec(QStringLiteral("INSERT INTO D01 (D0107, D0127, D0101, D0121) VALUES ('%1', '%2', '空支部', '631')")
                  .arg(code, parent));
    auto screen = Open(TManageKind::Org, code);
    // Opening on the code makes its row current in the list.
    EXPECT_EQ(screen->QryInfoList()->KeyAt(screen->InformationList()->currentIndex().row()), code);
    // Confirms the delete prompt.
    ui.answer(IUiService::Answer::Ok);
    screen->Dispatch(23173);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM D01 WHERE D0107 = '%1'").arg(code)).toInt(), 0)
        << ui.texts().join(u'\n').toStdString();
    // The tree loses the node and its parent becomes the selected unit.
    EXPECT_FALSE(screen->OrgTree()->FindNode(code).isValid());
    ASSERT_TRUE(screen->SelectedUnit());
    EXPECT_EQ(screen->SelectedUnit()->code, parent);
}

TEST_F(ManageScreensTest, MenusHoldTheFunctionsWithRightsAndButtonsTriggerTheirActions)
{
    // With no rights row at all, neither action nor entry exists.
    db().exec(QStringLiteral("DELETE FROM T_Rights_Fun WHERE FunID = 23375"));
    // Hidden from the menu, yet the action remains.
    db().exec(QStringLiteral("UPDATE T_Function SET MenuVisible = 0 WHERE ID = 23333"));
    auto screen = Open(TManageKind::Member, TopUnit());
    EXPECT_EQ(screen->Action(23375), nullptr);
    EXPECT_EQ(screen->findChild<QObject *>(QStringLiteral("Menu23375")), nullptr);
    ASSERT_NE(screen->Action(23333), nullptr);
    EXPECT_EQ(screen->findChild<QObject *>(QStringLiteral("Menu23333")), nullptr);
    // 23373 keeps its rights here, unlike in FunctionMenuBarTest.
    EXPECT_NE(screen->findChild<QObject *>(QStringLiteral("Menu23373")), nullptr);
    // Stand-alone installations have no transfer register.
    ASSERT_NE(screen->Action(23344), nullptr);
    EXPECT_FALSE(screen->Action(23344)->isVisible());

    // The delete button reaches its action although the menu lacks it.
    const QString key = screen->QryInfoList()->KeyAt(0);
    // Cancels the confirmation, so the person must survive.
    ui.answer(IUiService::Answer::Cancel);
    // The button triggers action 23333, which the menu no longer shows.
    screen->findChild<QPushButton *>(QStringLiteral("BtnDelete"))->click();
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_TRUE(ui.texts().last().contains(QStringLiteral("删除")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0000 = '%1'").arg(key)).toInt(), 1);
}

TEST_F(ManageScreensTest, ASaveInTheSheetShowsInTheList)
{
    auto screen = Open(TManageKind::Member, TopUnit());
    // Selecting row 1 loads that person into the sheet below the list.
    screen->SelectRow(1);
    const QString key = screen->QryInfoList()->KeyAt(1);
    auto *name = screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_A0101"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("张新名"));
    // setText does not emit textEdited, so the signal is sent by hand as typing would.
    emit name->textEdited(name->text());
    screen->findChild<QPushButton *>(QStringLiteral("DataSetPost"))->click();
    // The row is found again by key, since saving may refresh the list and move it.
    const int row = screen->QryInfoList()->LocateKey(key);
    ASSERT_GE(row, 0);
    const int column = screen->QryInfoList()->ColumnOf(QStringLiteral("A0101"));
    EXPECT_EQ(screen->QryInfoList()->index(row, column).data().toString(), QStringLiteral("张新名"));
    // The saved person stays the current row.
    EXPECT_EQ(screen->QryInfoList()->KeyAt(screen->InformationList()->currentIndex().row()), key);

    // Screenshots are taken only when the folder variable is set.
    if (const QString folder = qEnvironmentVariable("TESSALY_MANAGE_SCREENSHOTS"); !folder.isEmpty()) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen->grab().save(folder + QStringLiteral("/member-screen.png")));
        auto org = Open(TManageKind::Org, TopUnit());
        QCoreApplication::processEvents();
        EXPECT_TRUE(org->grab().save(folder + QStringLiteral("/organisation-screen.png")));
    }
}

TEST_F(ManageScreensTest, ASearchResultOpensOnlyWithRowsAndSavesEveryRow)
{
    // The first read brings 3 rows, fewer than the members, so streaming the export is
    // distinguishable from saving the list.
    info.InitRecordCount = 3;
    info.Fetch = 2;
    query::TSQLDBManager manager(db(), run.Views());
    const query::TSQLBuilder members =
        records::ScreenList(manager.GetListBuilder(QStringLiteral("PartyMember")), TManageKind::Member);
    TManageContext context{{db(), ui, *codeTables, {}}, *run.Views(), info, QString()};

    TfmPMSearchResult empty(context);
    query::TSQLBuilder nobody = records::NameSearch(members, TManageKind::Member, TopUnit(), QStringLiteral("无此人"));
    // A search with no hits shows a message and never opens a window.
    EXPECT_EQ(empty.Open(nobody), QDialog::Rejected);
    EXPECT_EQ(ui.texts().last(), QStringLiteral("没有查到符合条件的信息！"));
    EXPECT_TRUE(ui.windows().isEmpty());

    TfmPMSearchResult found(context);
    ASSERT_TRUE(found.Prepare(members));
    const int total = db().scalar(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0159 IN ('4','5','7')")).toInt();
    // More members than the 3 first read, so a complete file proves every row was saved.
    ASSERT_GT(total, 3);
    found.QryInfoList()->WaitForCount();
    EXPECT_EQ(found.findChild<QLabel *>(QStringLiteral("RecordCount"))->text(), QString::number(total));
    // The list holds only the first InitRecordCount rows.
    EXPECT_EQ(found.QryInfoList()->rowCount(), 3);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("list.csv"));
    // The dialog cancelled: nothing is read or written.
    const size_t progressBefore = ui.progressLogs().size();
    // A cancelled file dialog opens no progress at all.
    ui.chooseFile(std::nullopt);
    found.findChild<QPushButton *>(QStringLiteral("BtnSaveAs"))->click();
    EXPECT_EQ(ui.progressLogs().size(), progressBefore);
    // Stopped while the rows stream into the file: no file is left.
    ui.chooseFile(svc::TChosenFile{file, int(svc::TExportFormat::Csv)});
    // Cancelled at the fourth step: the progress is cancellable, sized to the total, closed, and
    // the partial file is removed.
    ui.cancelProgressAt(4);
    found.findChild<QPushButton *>(QStringLiteral("BtnSaveAs"))->click();
    ASSERT_EQ(ui.progressLogs().size(), progressBefore + 1);
    EXPECT_TRUE(ui.progressLogs().back().cancellable);
    EXPECT_EQ(ui.progressLogs().back().maximum, total);
    EXPECT_TRUE(ui.progressLogs().back().closed);
    EXPECT_FALSE(QFile::exists(file));

    ui.chooseFile(svc::TChosenFile{file, int(svc::TExportFormat::Csv)});
    found.findChild<QPushButton *>(QStringLiteral("BtnSaveAs"))->click();
    // The last position reached equals the total.
    EXPECT_EQ(ui.progressLogs().back().positions.last(), total);
    // Streamed from the server: the list keeps only the rows it showed.
    EXPECT_EQ(found.QryInfoList()->RowsRead(), 3);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // 0x0077 covers the group and other permission bits of QFile::Permissions, so any of them set
    // fails.
    EXPECT_EQ(saved.permissions() & 0x0077, 0) << "open to others";
    const QString text = QString::fromUtf8(saved.readAll());
    // Sex is written by its name rather than its code.
    EXPECT_TRUE(text.contains(QStringLiteral(",男,")) || text.contains(QStringLiteral(",女,"))) << "codes not shown by name";
    // Splits on LF or CRLF and skips empty lines, so a trailing newline adds nothing to the count.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), total + 1); // the titles and every member
}

TEST_F(ManageScreensTest, TheStatusChangesOpenForTheCurrentMemberOrForAChoice)
{
    auto screen = Open(TManageKind::Member, TopUnit());
    const QString name =
        screen->QryInfoList()->index(0, screen->QryInfoList()->ColumnOf(QStringLiteral("A0101"))).data().toString();
    QStringList pages;
    QStringList headings;
    // Records the page and heading of each change window, then rejects it.
    ui.driveWindows([&](QObject &window) {
        pages << window.findChild<QStackedWidget *>(QStringLiteral("Pages"))->currentWidget()->objectName();
        headings << window.findChild<QLabel *>(QStringLiteral("LabelHeading"))->text();
        return int(QDialog::Rejected);
    });
    // The popup's entry takes the current member; the menu's lets the user choose.
    screen->findChild<QAction *>(QStringLiteral("Popup23324"))->trigger();
    screen->Dispatch(23323);
    EXPECT_EQ(ui.windows(), (QStringList{QStringLiteral("frmPartyMemberChange"), QStringLiteral("frmPartyMemberChange")}));
    EXPECT_EQ(pages, (QStringList{QStringLiteral("PageDeath"), QStringLiteral("PageChoose")}));
    ASSERT_FALSE(headings.isEmpty());
    // The heading ends with ':' and the name of the first listed member.
    EXPECT_TRUE(headings.first().endsWith(QLatin1Char(':') + name)) << headings.first().toStdString();
}

TEST_F(ManageScreensTest, MovingThroughTheTreeWithTheKeysListsEachUnitReached)
{
    const QString branch = UnitWhere(QStringLiteral("D0121 IN ('631','632','799')"));
    auto screen = Open(TManageKind::Member, TopUnit());
    // What the arrow keys do: the current node moves without a click.
    screen->OrgTree()->setCurrentIndex(screen->OrgTree()->FindNode(branch));
    ASSERT_TRUE(screen->SelectedUnit());
    EXPECT_EQ(screen->SelectedUnit()->code, branch);
    EXPECT_EQ(ListedKeys(*screen),
              Keys(QStringLiteral("SELECT A0000 FROM A01 WHERE A0160 = :U AND A0159 IN ('4','5','7')"), branch));
}

TEST_F(ManageScreensTest, TheOrganisationListShowsAUnitAmongItsSiblingsAlsoAfterASearch)
{
    const QString branch = UnitWhere(QStringLiteral("D0121 IN ('631','632','799')"));
    const QString parent =
        db().scalar(QStringLiteral("SELECT TRIM(D0127) FROM D01 WHERE D0107 = :U"), {{QStringLiteral(":U"), branch}})
            .toString();
    // The children of the branch's parent, the branch included.
    const QStringList siblings = Keys(QStringLiteral("SELECT D0107 FROM D01 WHERE TRIM(D0127) = :U"), parent);
    ASSERT_GT(siblings.size(), 1);
    auto screen = Open(TManageKind::Org, branch);
    // An organisation screen on a unit lists the unit's siblings.
    EXPECT_EQ(ListedKeys(*screen), siblings);
    EXPECT_EQ(screen->QryInfoList()->KeyAt(screen->InformationList()->currentIndex().row()), branch);

    const QString name = db().scalar(QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = '%1'").arg(branch)).toString();
    // Searching by the branch's name keeps it and narrows the list.
    screen->SearchByName(name);
    EXPECT_TRUE(ListedKeys(*screen).contains(branch));
    EXPECT_LT(ListedKeys(*screen).size(), siblings.size());
    // Selecting the unit again brings back the full list of siblings.
    screen->SelectUnit(branch);
    EXPECT_EQ(ListedKeys(*screen), siblings);
}

TEST_F(ManageScreensTest, ASavedUnitShowsItsNewNameInTheTreeAndIsSelected)
{
    const QString branch = UnitWhere(QStringLiteral("D0121 IN ('631','632','799')"));
    auto screen = Open(TManageKind::Org, branch);
    // Another unit of the list (a sibling of the tree's selection) is edited.
    const int row = screen->QryInfoList()->LocateKey(branch) == 0 ? 1 : 0;
    const QString sibling = screen->QryInfoList()->KeyAt(row);
    ASSERT_FALSE(sibling.isEmpty());
    screen->SelectRow(row);
    auto *name = screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_D0101"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("新名称支部"));
    emit name->textEdited(name->text());
    screen->findChild<QPushButton *>(QStringLiteral("DataSetPost"))->click();
    ASSERT_TRUE(screen->SelectedUnit());
    // After the save the tree selects the edited unit under its new name, and the list keeps it
    // current.
    EXPECT_EQ(screen->SelectedUnit()->code, sibling);
    EXPECT_EQ(screen->SelectedUnit()->name, QStringLiteral("新名称支部"));
    EXPECT_EQ(screen->OrgTree()->model()->data(screen->OrgTree()->FindNode(sibling)).toString(),
              QStringLiteral("新名称支部"));
    EXPECT_EQ(screen->QryInfoList()->KeyAt(screen->InformationList()->currentIndex().row()), sibling);
}

TEST_F(ManageScreensTest, TheInstallationKindHidesTheActionsItCannotServe)
{
    const struct {
        TVersionType version;
        TManageKind kind;
        int action;
        bool visible;
    } cases[] = {
        {TVersionType::vtSingle, TManageKind::Member, 23344, false},
        {TVersionType::vtArea, TManageKind::Member, 23344, false},
        {TVersionType::vtNetWorkClient, TManageKind::Member, 23344, true},
        {TVersionType::vtSingle, TManageKind::Org, 23183, true},
        {TVersionType::vtSingle, TManageKind::Org, 23184, true},
        {TVersionType::vtNetWorkServer, TManageKind::Org, 23183, false},
        {TVersionType::vtArea, TManageKind::Org, 23184, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // Set before Open, so the screen built next sees this installation kind.
        info.VersionType = c.version;
        auto screen = Open(c.kind, TopUnit());
        ASSERT_NE(screen->Action(c.action), nullptr);
        EXPECT_EQ(screen->Action(c.action)->isVisible(), c.visible) << versionTypeName(c.version).toStdString();
    }
}

TEST_F(ManageScreensTest, TheFormerMembersOfTheSelectedUnitOpenFromTheMemberScreen)
{
    const QString branch = UnitWhere(QStringLiteral("D0121 IN ('631','632','799')"));
    auto screen = Open(TManageKind::Member, branch);
    QString shownUnit;
    ui.driveWindows([&](QObject &window) {
        // A reference cast, so any window other than a management screen throws here.
        auto &former = dynamic_cast<TfmManageScreen &>(window);
        shownUnit = former.SelectedUnit() ? former.SelectedUnit()->code : QString();
        return int(QDialog::Rejected);
    });
    // 23384 opens the history screen on the unit the member screen had selected.
    screen->Dispatch(23384);
    EXPECT_EQ(ui.windows(), QStringList{QStringLiteral("fmHisPMManage")});
    EXPECT_EQ(shownUnit, branch);
}

TEST_F(ManageScreensTest, StatisticsCommandsOpenTheListOfTheirKind)
{
    const struct {
        TManageKind kind;
        int number;
        QString caption;
        QString firstTable; // the first shipped table of the kind
    } cases[] = {
        {TManageKind::Member, 233112, "一个党组织组合统计", "党员性别及出生年代构成"},
        {TManageKind::Member, 233113, "多个党组织组合统计", "各党组织党员性别及类别"},
        {TManageKind::Applicant, 236112, "一个党组织组合统计", "申请入党人阶段及性别构成"},
        {TManageKind::Applicant, 236113, "多个党组织组合统计", "各党组织申请入党人阶段"},
        {TManageKind::Org, 23156, "多个党组织组合统计", "党组织类别统计"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        auto screen = Open(c.kind, TopUnit());
        QString caption, first;
        // Records the title and the first table's name from column 1, then closes the list.
        ui.driveWindows([&](QObject &window) {
            auto *list = dynamic_cast<stats::TFrmStatReportList *>(&window);
            if (!list)
                return 0;
            caption = list->windowTitle();
            first = list->Grid()->rowCount() > 0 ? list->Grid()->item(0, 1)->text() : QString();
            list->close();
            return 0;
        });
        const qsizetype before = ui.messages().size();
        screen->Dispatch(c.number);
        // No extra message, so the command opened the list rather than declining.
        EXPECT_EQ(ui.messages().size(), before); // no "comes later" message
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(first, c.firstTable);
    }
}

TEST_F(ManageScreensTest, StatisticsOfTheMemberScreenCountItsMembersOfTheChosenUnits)
{
    auto screen = Open(TManageKind::Member, TopUnit());
    const QString top = TopUnit();
    QStringList shown;
    ui.driveWindows([&](QObject &window) {
        // Selects table 103 in the list and runs it.
        if (auto *list = dynamic_cast<stats::TFrmStatReportList *>(&window)) {
            // 103: per unit, men, women, full and probationary members.
            list->Grid()->selectRow(list->Grid()->findItems("103", Qt::MatchExactly).value(0)->row());
            list->RunTable();
            return 0;
        }
        // The unit chooser: ticks the top unit and confirms.
        if (window.objectName() == QStringLiteral("frmChoosePartyOrg")) {
            auto *tree = window.findChild<TFastTreeView *>(QStringLiteral("tvOrg"));
            tree->model()->setData(tree->FindNode(top), Qt::Checked, Qt::CheckStateRole);
            window.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            return int(QDialog::Accepted);
        }
        // Any other window is taken as the report. Its row 2 is read across every column of sheet
        // 0.
        auto *grid = window.findChild<sheet::TCell *>(QStringLiteral("CellReport"));
        EXPECT_NE(grid, nullptr) << window.objectName().toStdString();
        for (int col = 1; grid && col <= grid->workbook().ColumnCount(0); ++col)
            shown << grid->workbook().CellText(col, 2, 0);
        return 1;
    });
    screen->Dispatch(233113);
    // The screen's own condition: the statuses its list shows.
    const QString listed = records::ListedStatuses(TManageKind::Member).join("','");
    auto count = [&](const QString &condition) {
        return db()
            .scalar("SELECT COUNT(*) FROM A01 WHERE A0160 LIKE '" + top + "%' AND A0159 IN ('" + listed + "') AND "
                + condition)
            .toString();
    };
    // Expected row 2: the unit name, then four counts in the report's column order.
    EXPECT_EQ(shown,
        QStringList({db().scalar("SELECT TRIM(D0101) FROM D01 WHERE D0107 = '" + top + "'").toString(),
            count("A0104 = '1'"), count("A0104 = '2'"), count("A0159 = '5'"), count("A0159 = '4'")}));
    // Applicants are there but not counted.
    EXPECT_GT(db().scalar("SELECT COUNT(*) FROM A01 WHERE A0159 IN ('1','2','3')").toInt(), 0);
}
namespace {

TEST_F(ManageScreensTest, RosterCommandsOpenTheTemplateWindowOnTheScreensRecords)
{
    const struct {
        TManageKind kind;
        int number;
        QString caption;
        QString records; // the records of the unit's tree the roster lists
    } cases[] = {
        {TManageKind::Org, 23121, "打印党组织名册--选择信息项", "SELECT count(*) FROM D01 WHERE D0107 LIKE :U || '%'"},
        {TManageKind::Org, 23122, "打印班子成员名册--选择信息项", "SELECT count(*) FROM D30 WHERE D0107 LIKE :U || '%'"},
        {TManageKind::Applicant, 23691, "打印申请人名册--选择信息项",
            "SELECT count(*) FROM A01 WHERE A0160 LIKE :U || '%' AND A0159 IN ('1','2','3')"},
        {TManageKind::Applicant, 23692, "打印积极分子名册--选择信息项",
            "SELECT count(*) FROM A01 WHERE A0160 LIKE :U || '%' AND A0159 = '2'"},
        {TManageKind::Applicant, 23693, "打印发展对象名册--选择信息项",
            "SELECT count(*) FROM A01 WHERE A0160 LIKE :U || '%' AND A0159 = '3'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        auto screen = Open(c.kind, TopUnit());
        QString caption;
        qint64 listed = -1;
        ui.driveWindows([&](QObject &window) {
            // Only the template window is driven; other windows get 0.
            auto *templates = dynamic_cast<rosters::TFPt_main *>(&window);
            if (!templates)
                return 0;
            caption = templates->windowTitle();
            // One sheet for the whole roster, so its rows are the records.
            templates->findChild<QCheckBox *>(QStringLiteral("chkOneSheet"))->setChecked(false);
            // Replaces the preview with a count of the first sheet's SQL run as a subquery.
            templates->SetPreviewOpener([&](const rosters::TRosterWork &work) {
                listed = db().scalar(QStringLiteral("SELECT count(*) FROM (%1) q").arg(work.Sheets.front().Sql))
                             .toLongLong();
            });
            templates->Preview();
            return 0;
        });
        const qsizetype before = ui.messages().size();
        screen->Dispatch(c.number);
        EXPECT_EQ(ui.messages().size(), before) << ui.texts().join(u'\n').toStdString();
        EXPECT_EQ(caption, c.caption);
        // Counts the records under the top unit by code prefix.
        const qint64 expected = db().scalar(c.records, {{QStringLiteral(":U"), TopUnit()}}).toLongLong();
        ASSERT_GT(expected, 0);
        // listed starts at -1, so a preview that never ran fails here.
        EXPECT_EQ(listed, expected);
    }
}

} // namespace
