// The member and applicant screens open the person cards: "add" a new
// person of the selected branch, "modify" the current row with the list's
// position in the card's panels; the list then shows what the card saved.
#include "ManageFixture.h"

#include "codes/ui/CodeComboBox.h"
#include "forms/RecordListModel.h"
#include "forms/ui/InformationList.h"
#include "manage/ui/SearchResults.h"
#include "membership/ui/PersonRegCard.h"
#include "query/SQLManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using records::TManageKind;

namespace {

// Types the text as a user does (Chinese too), so the edit reports it as edited.
void typeText(QWidget *control, const QString &text)
{
    // Each character goes as a KeyPress with key code 0 and the character as its text. QLineEdit
    // inserts the event text, so Chinese characters go in with no input method.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(control, &press);
    }
}

class PersonCardOpeningTest : public ManageFixture {
protected:
    // Select-all and Delete clear the old value through key input, so both the removal and the new
    // text count as user edits. An ASSERT in a void helper only returns from the helper, leaving
    // the test marked as failed.
    static void typeInto(QWidget &window, const QString &name, const QString &value)
    {
        auto *edit = window.findChild<QLineEdit *>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, value);
    }
    static void pick(QWidget &window, const QString &name, const QVariant &code)
    {
        auto *combo = window.findChild<TCodeComboBox *>(name);
        ASSERT_NE(combo, nullptr) << name.toStdString();
        // The code is trimmed before it is set, as values read back from the tables are trimmed
        // throughout these tests.
        combo->SetKeyValue(code.toString().trimmed());
    }
    static void click(QWidget &window, const QString &name) { window.findChild<QPushButton *>(name)->click(); }
    QString currentKey(TfmManageScreen &screen)
    {
        // The list view's current row is mapped to a record key through the query model, so the
        // tests can follow selection by key rather than by row.
        return screen.QryInfoList()->KeyAt(screen.InformationList()->currentIndex().row());
    }
};

TEST_F(PersonCardOpeningTest, ModifyOpensTheCurrentMemberAndTheListShowsTheSave)
{
    // The branch (D0121 '631') has more than two people with A0159 '4' or '5', so the member list
    // surely has a row 1 to select.
    const QString branch = UnitWhere("D0121 = '631' AND (SELECT COUNT(*) FROM A01 WHERE A0160 = D0107 AND A0159 IN "
                                     "('4','5')) > 2");
    ASSERT_FALSE(branch.isEmpty());
    auto screen = Open(TManageKind::Member, branch);
    // Row 1 is the second row. The card's position label counts from 1, hence "当前 2" below.
    screen->SelectRow(1);
    const QString key = currentKey(*screen);
    QStringList seen;
    // The callback stands in for the modal card. It edits the address, saves and closes, and its
    // return value serves as the dialog result.
    ui.driveWindows([&](QObject &object) {
        auto &card = dynamic_cast<TFmPersonRegCard &>(object);
        seen << card.objectName() << card.findChild<QLabel *>("PanelPosition")->text() << card.Card().Key();
        typeInto(card, "DBEdit_A01_A0121", "卡片新住址");
        click(card, "BtnSave");
        click(card, "BtnClose");
        return 1;
    });
    screen->Dispatch(23373);
    ASSERT_EQ(seen, (QStringList{"FmPMRegCard", "当前 2", key})) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.texts().contains("保存成功！")) << ui.texts().join("\n").toStdString();
    EXPECT_EQ(db().scalar("SELECT A0121 FROM A01 WHERE A0000 = :K", {{":K", key}}).toString().trimmed(), "卡片新住址");
    // After the save the list is shown again and its selection stays on the same person.
    EXPECT_EQ(currentKey(*screen), key);
}

TEST_F(PersonCardOpeningTest, AddOpensANewPersonOfTheBranchAndTheListSelectsIt)
{
    const QString branch = UnitWhere("D0121 = '631' AND EXISTS (SELECT 1 FROM A01 WHERE A0160 = D0107)");
    ASSERT_FALSE(branch.isEmpty());
    // An existing member supplies valid values for the coded fields the new card requires.
    const QString demo = Member("C03");
    const auto value = [&](const char *sql) { return db().scalar(sql, {{":K", demo}}); };
    const struct {
        TManageKind kind;
        int command;
        const char *window;
    } cases[] = {{TManageKind::Member, 23331, "FmPMRegCard"}, {TManageKind::Applicant, 23671, "FmApplyPMRegCard"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        auto screen = Open(c.kind, branch);
        QString saved;
        ui.driveWindows([&](QObject &object) {
            auto &card = dynamic_cast<TFmPersonRegCard &>(object);
            EXPECT_EQ(card.objectName(), c.window);
            EXPECT_EQ(card.Card().Unit(), branch);
            typeInto(card, "DBEdit_A01_A0101", "新来者");
            pick(card, "DBEdit_A01_A0104", value("SELECT A0104 FROM A01 WHERE A0000 = :K"));
            pick(card, "DBEdit_A01_A0117", value("SELECT A0117 FROM A01 WHERE A0000 = :K"));
            pick(card, "DBEdit_A01_A0111", value("SELECT A0111 FROM A01 WHERE A0000 = :K"));
            typeInto(card, "DBEdit_A01_A0107A", "19900101");
            pick(card, "DBEdit_A08_A0801", value("SELECT A0801 FROM A08 WHERE A0801 <> '9' LIMIT 1"));
            typeInto(card, "DBEdit_A08_A0804", "20080901");
            pick(card, "DBEdit_A98_A9811", "011");
            // A member card also needs its C02 and C03 entries; an applicant card needs a C01 date
            // instead.
            if (c.kind == TManageKind::Member) {
                typeInto(card, "DBEdit_C02_C0201A", "20200101");
                pick(card, "DBEdit_C02_C0211", value("SELECT C0211 FROM C02 WHERE A0000 = :K"));
                typeInto(card, "DBEdit_C03_C0304", "20200101");
                pick(card, "DBEdit_C03_C0307", "001");
            } else {
                typeInto(card, "DBEdit_C01_C0101", "20210101");
            }
            click(card, "BtnSave");
            // The key is read after the save; it stays empty if saving failed, which the assertion
            // after the dispatch reports.
            saved = card.Card().Key();
            click(card, "BtnClose");
            return 1;
        });
        screen->Dispatch(c.command);
        ASSERT_FALSE(saved.isEmpty()) << ui.texts().join("\n").toStdString();
        EXPECT_EQ(db().scalar("SELECT A0160 FROM A01 WHERE A0000 = :K", {{":K", saved}}).toString().trimmed(), branch);
        EXPECT_EQ(currentKey(*screen), saved);
    }
}

TEST_F(PersonCardOpeningTest, TheHistoryScreenOpensTheMemberCardOfTheCurrentRow)
{
    const QString branch = UnitWhere("D0121 = '631' AND EXISTS (SELECT 1 FROM A01 WHERE A0160 = D0107)");
    // The lowest-keyed active person of the branch gets A0159 '6', which takes them off the member
    // list and onto the history screen.
    const QString gone =
        db().scalar("SELECT MIN(A0000) FROM A01 WHERE A0160 = :U AND A0159 IN ('4','5')", {{":U", branch}})
            .toString()
            .trimmed();
    db().exec(QString("UPDATE A01 SET A0159 = '6' WHERE A0000 = '%1'").arg(gone));
    auto screen = Open(TManageKind::History, branch);
    screen->SelectRow(screen->QryInfoList()->LocateKey(gone));
    QStringList seen;
    ui.driveWindows([&](QObject &object) {
        auto &card = dynamic_cast<TFmPersonRegCard &>(object);
        seen << card.objectName() << card.Card().Key();
        click(card, "BtnClose");
        // Returning 0 stands for a card that is closed without saving.
        return 0;
    });
    screen->Dispatch(23473);
    EXPECT_EQ(seen, (QStringList{"FmPMRegCard", gone}));
}

TEST_F(PersonCardOpeningTest, ASearchResultOpensTheCardAndMovesBeyondTheRowsRead)
{
    // Only three rows are read at first and two more per fetch, so the card can move past what the
    // list has read.
    info.InitRecordCount = 3;
    info.Fetch = 2;
    query::TSQLDBManager manager(db(), run.Views());
    const query::TSQLBuilder members =
        records::ScreenList(manager.GetListBuilder(QStringLiteral("PartyMember")), TManageKind::Member);
    TManageContext context{{db(), ui, *codeTables, {}}, *run.Views(), info, QString()};
    TfmPMSearchResult found(context);
    ASSERT_TRUE(found.Prepare(members));
    ASSERT_EQ(found.QryInfoList()->rowCount(), 3);
    found.SelectRow(2); // the last row read
    // The total counts statuses 4, 5 and 7, the people the member list covers, and the card must
    // show that, not the rows read.
    const int total = db().scalar("SELECT COUNT(*) FROM A01 WHERE A0159 IN ('4','5','7')").toInt();
    QStringList seen;
    ui.driveWindows([&](QObject &object) {
        auto &card = dynamic_cast<TFmPersonRegCard &>(object);
        seen << card.findChild<QLabel *>("PanelCount")->text();
        // From the last row read (position 3), Next goes to position 4, a record the list had not
        // yet read.
        click(card, "BtnNext");
        seen << card.findChild<QLabel *>("PanelPosition")->text() << card.Card().Key();
        typeInto(card, "DBEdit_A01_A0121", "结果中改的住址");
        click(card, "BtnSave");
        click(card, "BtnClose");
        return 1;
    });
    found.findChild<QPushButton *>("BtnModify")->click();
    ASSERT_EQ(seen.size(), 3) << ui.texts().join("\n").toStdString();
    EXPECT_EQ(seen[0], QString("总数 %1").arg(total));
    EXPECT_EQ(seen[1], "当前 4");
    const QString moved = seen[2];
    EXPECT_EQ(
        db().scalar("SELECT A0121 FROM A01 WHERE A0000 = :K", {{":K", moved}}).toString().trimmed(), "结果中改的住址");
    // The result list follows the card: its current row is now the record reached by Next and
    // edited there.
    EXPECT_EQ(found.QryInfoList()->KeyAt(found.InformationList()->currentIndex().row()), moved);
}

} // namespace
