// The management screens used as a clerk uses them, offscreen through the
// real widgets with Qt Test's mouse and keys: the code picker of a grid cell,
// successive drop-down picks, leaving an edited record, typed text in a
// coded field, and the tree and list following each other.
#include "ManageFixture.h"

#include "codes/ui/FastTreeView.h"
#include "codes/ui/FmCodeName.h"
#include "codes/ui/LookupComboBox.h"
#include "forms/RecordListModel.h"
#include "forms/RecordSet.h"
#include "forms/ui/InformationList.h"
#include "support/WindowControls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using records::TManageKind;

namespace {

// Converts a QString to UTF-8 for gtest messages, so Chinese texts print readably.
std::string utf8(const QString &text) { return text.toStdString(); }

// Saves a picture of the window into the folder TESSALY_CLERK_SCREENSHOTS
// names, when it names one (docs/screens.md).
void screenshot(QWidget &window, const char *file)
{
    const QString folder = qEnvironmentVariable("TESSALY_CLERK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    // Lets pending layout and paint events run first, so the picture shows the widgets' current
    // state.
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + QLatin1String(file)));
}

// Collects the Qt warnings of a test: an item view told about an editor it
// does not own is the sign of the grid losing its editor under the user.
class WarningLog {
public:
    // The constructor points the single static s_log at this object and keeps the handler it
    // replaces; the destructor puts that handler back. Only one log can be live at a time: a
    // second one takes s_log, and either destructor clears it.
    WarningLog() { s_log = this; m_previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() { qInstallMessageHandler(m_previous); s_log = nullptr; }
    const QStringList &warnings() const { return m_warnings; }

private:
    // Keeps every message above debug and info level. Messages are not passed on to the previous
    // handler. Criticals and fatals are therefore written to stderr here, so they still show in
    // the test output.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (s_log && type != QtDebugMsg && type != QtInfoMsg)
            s_log->m_warnings << text;
        if (type == QtFatalMsg || type == QtCriticalMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    }
    // The log the static handler writes to, or null when no WarningLog exists.
    static inline WarningLog *s_log = nullptr;
    QtMessageHandler m_previous;
    QStringList m_warnings;
};

// Types text key by key; Qt Test's own typing takes Latin-1 only.
void typeText(QWidget *target, const QString &text)
{
    // Each character goes out as a press and release with Key_unknown and the character as the
    // event text, so a widget that reads the text receives any script. sendEvent delivers the
    // events at once and to target itself, whichever widget has the focus.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

} // namespace

class ClerkScreensTest : public ManageFixture {
protected:
    // Makes the new screen the active window and lets activation settle before any clicks, keys or
    // focus checks are aimed at it.
    std::unique_ptr<TfmManageScreen> OpenActive(TManageKind kind, const QString &unit = {})
    {
        auto screen = Open(kind, unit);
        QApplication::setActiveWindow(screen.get());
        QApplication::processEvents();
        return screen;
    }
    static QTabWidget *Tabs(TfmManageScreen &screen)
    {
        // Looks the sheet's tab widget up by object name; the callers below assume it exists.
        return screen.findChild<QTabWidget *>(QStringLiteral("PgCtrlTable"));
    }
    static void ShowSet(TfmManageScreen &screen, const QString &set)
    {
        // Switches to the tab at the set's index in the sheet's data. processEvents lets the tab
        // change's handlers run before the caller goes on, including a save question such as the
        // one the tab-question test expects.
        Tabs(screen)->setCurrentIndex(screen.Sheet()->Data()->IndexOf(set));
        QApplication::processEvents();
    }
    // The key of the record the sheet has loaded, which may differ from the row highlighted in the
    // list.
    static QString ShownKey(TfmManageScreen &screen) { return screen.Sheet()->Data()->Key(); }
    // Binds key to ":K" in sql and returns the first value as trimmed text, so callers compare
    // codes and names without padding.
    QString Stored(const QString &sql, const QString &key)
    {
        return db().scalar(sql, {{QStringLiteral(":K"), key}}).toString().trimmed();
    }
    // Counts how often the save question appears among the texts ui has recorded. Tests read this
    // count before and after an action to see that exactly one more question came.
    int Questions() const { return int(ui.texts().count(QStringLiteral("是否保存修改？"))); }
    // Types into the name field as the user does.
    static void TypeName(TfmManageScreen &screen, const QString &text)
    {
        // selectAll comes first so the typing replaces the whole name. An empty text is entered
        // with Delete, because typing no characters would leave the old name in place.
        auto *name = screen.findChild<QLineEdit *>(QStringLiteral("DBEdit_A0101"));
        name->setFocus();
        name->selectAll();
        if (text.isEmpty())
            QTest::keyClick(name, Qt::Key_Delete);
        else
            typeText(name, text);
    }
};

// The code picker opened from a grid cell's editor hands its code to the
// cell; the editor is closed under the picker, the grid goes on editing and
// the new row is saved with the code.
TEST_F(ClerkScreensTest, TheGridPickerHandsItsCodeToTheCellAndTheGridKeepsWorking)
{
    enum class Way { DoubleClick, DownAndReturn };
    const struct {
        Way way;
        const char *code;
    } cases[] = {{Way::DoubleClick, "2"}, {Way::DownAndReturn, "3"}};
    for (const auto &c : cases) {
        const QString code = QString::fromLatin1(c.code);
        WarningLog warnings;
        auto screen = OpenActive(TManageKind::Member, TopUnit());
        const QString key = ShownKey(*screen);
        ASSERT_FALSE(key.isEmpty());
        // Counts the person's A08 rows that hold the code. After the save this count must be
        // exactly one higher, which shows the new row was stored with the code.
        const QString withCode = QStringLiteral("SELECT COUNT(*) FROM A08 WHERE A0000 = :K AND A0837 = '%1'").arg(code);
        const int before = Stored(withCode, key).toInt();
        ShowSet(*screen, QStringLiteral("A08"));
        // After ShowSet the current set is A08, so Insert adds a new row to it.
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("DataSetInsert")), Qt::LeftButton);
        records::TRecordSet *set = screen->Sheet()->CurrentSet();
        ASSERT_EQ(set->State(), records::TRecordState::Insert);
        auto *grid = screen->findChild<TInformationList *>(QStringLiteral("Grid_A08"));
        // The A0837 lookup cell of the row being inserted.
        const QModelIndex cell = grid->model()->index(set->CurrentRow(), grid->ColumnOf(QStringLiteral("LookUp_A0837")));
        // Scrolling comes first so visualRect gives an on-screen spot. The click makes the cell
        // current, and the double-click then opens its editor.
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        auto *combo = grid->findChild<TCustomDBLookUpCombox *>(QStringLiteral("MaskEdit_A0837"));
        ASSERT_NE(combo, nullptr) << "a double-click edits the cell";

        // The picker count before the pick, so that exactly one new picker window can be checked
        // afterwards.
        const auto pickers = ui.windows().count(QStringLiteral("FmCodeName"));
        // Set up before the picker is opened at the trigger below. The lambda works in the window
        // it is given and returns 0 when that window is not a code picker. Otherwise it returns
        // the picker's own result after the pick.
        ui.driveWindows([&](QObject &window) {
            auto *picker = qobject_cast<TFmCodeName *>(&window);
            EXPECT_NE(picker, nullptr);
            if (!picker)
                return 0;
            TFastTreeView *tree = picker->Tree();
            if (c.way == Way::DoubleClick) {
                // The search box finds a code by its name, and the picker is
                // looked at with it.
                auto *search = picker->findChild<QLineEdit *>(QStringLiteral("SearchBox"));
                // Types the code's name from table KZ32, not the code itself, so the selection
                // must come from a match on the name.
                typeText(search, codeTables->GetCodeDataSource(QStringLiteral("KZ32"))->TextOf(code));
                EXPECT_EQ(tree->SelectedId(), code);
                screenshot(*picker, "code-picker.png");
            }
            const QModelIndex node = tree->FindNode(code);
            if (c.way == Way::DoubleClick) {
                QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
            } else {
                tree->setFocus();
                // Presses Down until the selection reaches the code, at most ten times. A code
                // further down stays unselected, and the checks after the pick then fail.
                for (int i = 0; i < 10 && tree->SelectedId() != code; ++i)
                    QTest::keyClick(tree, Qt::Key_Down);
                QTest::keyClick(tree, Qt::Key_Return);
            }
            return picker->result();
        });
        // Triggering the line edit's CodeWindowButton action opens the picker that the lambda
        // above drives.
        combo->lineEdit()->findChild<QAction *>(QStringLiteral("CodeWindowButton"))->trigger();
        // Destroys objects scheduled with deleteLater during the pick before any checks run, so
        // the grid is checked against what is really left of it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The picker held activation. Giving it back lets the later focus and Tab checks work on
        // the screen.
        QApplication::setActiveWindow(screen.get()); // the picker had it
        QApplication::processEvents();

        EXPECT_EQ(ui.windows().count(QStringLiteral("FmCodeName")), pickers + 1);
        // After the pick the set holds the code, and the cell shows the code's KZ32 name rather
        // than the code.
        EXPECT_EQ(set->Text(QStringLiteral("A0837")), code);
        EXPECT_EQ(set->State(), records::TRecordState::Insert) << "the new row is kept";
        EXPECT_EQ(grid->model()->index(set->CurrentRow(), cell.column()).data().toString(),
                  codeTables->GetCodeDataSource(QStringLiteral("KZ32"))->TextOf(code));

        if (c.way == Way::DoubleClick)
            screenshot(*screen, "subset-grid-picked.png");

        // The grid goes on: a coded cell edited with F2 and a text cell by
        // typing, each committed with Enter.
        const QModelIndex degree = grid->model()->index(set->CurrentRow(), grid->ColumnOf(QStringLiteral("LookUp_A0801")));
        grid->setCurrentIndex(degree);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        auto *degreeBox = grid->findChild<TCustomDBLookUpCombox *>(QStringLiteral("MaskEdit_A0801"));
        ASSERT_NE(degreeBox, nullptr);
        // Takes the first entry of the degree box's list, so the typed code is one the box offers.
        const QString degreeCode = degreeBox->CodeList().At(0).Code;
        typeText(degreeBox, degreeCode);
        QTest::keyClick(degreeBox, Qt::Key_Return);
        QApplication::processEvents(); // the view commits after the editor has seen the key
        EXPECT_EQ(set->Text(QStringLiteral("A0801")), degreeCode);
        const QModelIndex graduated = grid->model()->index(set->CurrentRow(), grid->ColumnOf(QStringLiteral("A0807")));
        grid->setCurrentIndex(graduated);
        grid->setFocus();
        // The 2 that starts the editor is also the first digit: "2" followed by "0100701" gives
        // 20100701.
        QTest::keyClick(grid, Qt::Key_2); // typing starts editing the cell
        QWidget *dateEditor = grid->indexWidget(graduated);
        ASSERT_NE(dateEditor, nullptr);
        QTest::keyClicks(dateEditor, QStringLiteral("0100701"));
        QTest::keyClick(dateEditor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(set->Text(QStringLiteral("A0807")), QStringLiteral("20100701")) << "no typed key is lost";
        // Tab moves on to the next shown cell within the grid.
        QApplication::setActiveWindow(screen.get());
        grid->setCurrentIndex(graduated);
        grid->setFocus();
        ASSERT_TRUE(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_EQ(grid->currentIndex().row(), graduated.row());
        EXPECT_GT(grid->currentIndex().column(), graduated.column());
        EXPECT_FALSE(grid->isColumnHidden(grid->currentIndex().column()));
        EXPECT_TRUE(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget())) << "the focus stays in the grid";

        // Posting the row must add exactly one A08 row with the code. The texts ui recorded are
        // printed if it does not.
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("DataSetPost")), Qt::LeftButton);
        EXPECT_EQ(Stored(withCode, key).toInt(), before + 1) << utf8(ui.texts().join('\n'));
        // Any warning saying that an editor does not belong to the view fails the round.
        for (const QString &warning : warnings.warnings())
            EXPECT_FALSE(warning.contains(QStringLiteral("does not belong to this view"))) << utf8(warning);
    }
}

// A second pick from a drop-down keeps its value: the box's list is not
// replaced while the drop-down hands over its pick.
TEST_F(ClerkScreensTest, TwoSuccessiveDropDownPicksKeepTheSecondValue)
{
    enum class Way { Mouse, DownAndEnter };
    // The codes picked, second from the candidates one that differs from
    // the stored value and that the save rules take; none given: the
    // second and third entries.
    const struct {
        TManageKind screen;
        const char *item, *table, *keyField, *first;
        std::vector<const char *> second;
    } items[] = {{TManageKind::Member, "A0111", "A01", "A0000", nullptr, {}},
                 {TManageKind::Member, "A0141", "A01", "A0000", "05", {"12"}},
                 {TManageKind::Org, "D0174", "D01", "D0107", "9", {"1", "2"}}};
    for (const auto &item : items)
        for (const Way way : {Way::Mouse, Way::DownAndEnter}) {
            const QString name = QString::fromLatin1(item.item);
            SCOPED_TRACE(utf8(name) + (way == Way::Mouse ? " mouse" : " keys"));
            auto screen = OpenActive(item.screen, TopUnit());
            auto *combo = screen->findChild<TCustomDBLookUpCombox *>(QStringLiteral("DBEdit_") + name);
            ASSERT_NE(combo, nullptr);
            QTest::mouseClick(combo->lineEdit(), Qt::LeftButton); // entering the box narrows its list
            ASSERT_TRUE(combo->hasFocus());
            // At least three entries are needed, since the default picks use list entries 1 and 2.
            ASSERT_GE(combo->count(), 3);
            const QString key = ShownKey(*screen);
            const QString stored = Stored(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :K").arg(name, item.table, item.keyField), key);
            // Without given codes, entries 1 and 2 of the box's list are used. For the D0174 item,
            // a stored "1" makes the second pick "2", and any other stored value makes it "1".
            QString first = item.first ? QString::fromLatin1(item.first) : combo->CodeList().At(1).Code;
            QString second = item.second.empty() ? combo->CodeList().At(2).Code : QString::fromLatin1(item.second.front());
            for (const char *candidate : item.second)
                if (QString::fromLatin1(candidate) != stored) {
                    second = QString::fromLatin1(candidate);
                    break;
                }
            // Finds the code's row in the box's code list and then uses the same row in the
            // popup's model, so the two must keep the same order. After the click or keys,
            // processEvents lets the box hand the pick on to the set.
            const auto pick = [&](const QString &code) {
                const int row = combo->CodeList().IndexOf(code);
                EXPECT_GE(row, 0) << utf8(code);
                combo->showPopup();
                QAbstractItemView *view = combo->view();
                const QModelIndex entry = view->model()->index(row, combo->modelColumn());
                if (way == Way::Mouse) {
                    QTest::qWait(QApplication::doubleClickInterval() + 50); // not the click that opened it
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
                } else {
                    // From the entry above with Down, or from below with Up.
                    view->setCurrentIndex(view->model()->index(row > 0 ? row - 1 : row + 1, combo->modelColumn()));
                    QTest::keyClick(view, row > 0 ? Qt::Key_Down : Qt::Key_Up);
                    QTest::keyClick(view, Qt::Key_Return);
                }
                QApplication::processEvents();
            };
            pick(first);
            EXPECT_EQ(screen->Sheet()->CurrentSet()->Text(name), first);
            // Equal picks would prove nothing about the second one, so the round stops here when
            // they are equal.
            ASSERT_NE(first, second);
            pick(second);
            // The second pick must show in all three places: the box's key, its shown text and the
            // set's value.
            EXPECT_EQ(combo->KeyValue(), second);
            EXPECT_EQ(combo->currentText(), combo->CodeList().TextOf(second));
            EXPECT_EQ(screen->Sheet()->CurrentSet()->Text(name), second);
            QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("DataSetPost")), Qt::LeftButton);
            // An unmodified set after Post means the save went through. If it did not, the texts
            // ui recorded explain why.
            EXPECT_FALSE(screen->Sheet()->CurrentSet()->IsModified()) << utf8(ui.texts().join('\n'));
            // The saved value is read back from the database, so the pick must have reached
            // storage.
            EXPECT_EQ(Stored(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :K").arg(name, item.table, item.keyField), key),
                      second);
        }
}

// Every way of leaving an edited record asks "是否保存修改？": No drops the
// edit and leaves, Yes saves and leaves, a Yes whose save fails stays.
TEST_F(ClerkScreensTest, EveryWayOfLeavingAnEditedRecordAsks)
{
    enum class Way { OtherRow, OtherUnit, Escape, Close };
    enum class Answer { No, Yes, YesButRefused };
    for (const Way way : {Way::OtherRow, Way::OtherUnit, Way::Escape, Way::Close})
        for (const Answer answer : {Answer::No, Answer::Yes, Answer::YesButRefused}) {
            // Names each case by a number, e.g. Escape (2) answered YesButRefused (2) traces as
            // 22.
            SCOPED_TRACE(int(way) * 10 + int(answer));
            auto screen = OpenActive(TManageKind::Member, TopUnit());
            // At least two rows are needed so that OtherRow has a second row to click.
            ASSERT_GE(screen->QryInfoList()->rowCount(), 2);
            const QString key = ShownKey(*screen);
            const QString unit = screen->SelectedUnit()->code;
            const QString stored = Stored(QStringLiteral("SELECT A0101 FROM A01 WHERE A0000 = :K"), key);
            // YesButRefused clears the name. The checks below expect the save of that empty name
            // to fail and the screen to stay.
            const QString typed = answer == Answer::YesButRefused ? QString() : QStringLiteral("李新名");
            TypeName(*screen, typed);
            ASSERT_TRUE(screen->Sheet()->CurrentSet()->IsModified());
            const int asked = Questions();
            // The answer is set before the leaving action, because the question comes during that
            // action.
            ui.answer(answer == Answer::No ? IUiService::Answer::No : IUiService::Answer::Yes);

            switch (way) {
            case Way::OtherRow: {
                TInformationList *list = screen->InformationList();
                // Clicks row 1 of the list, in the name column.
                const QModelIndex other = list->model()->index(1, list->ColumnOf(QStringLiteral("A0101")));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(other).center());
                break;
            }
            case Way::OtherUnit: {
                TFastTreeView *tree = screen->OrgTree();
                tree->expandAll();
                // expandAll comes first so that IdAt(1) is a visible node that can be clicked.
                const QModelIndex other = tree->FindNode(tree->IdAt(1));
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(other).center());
                break;
            }
            case Way::Escape:
                QTest::keyClick(screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_A0101")), Qt::Key_Escape);
                break;
            case Way::Close:
                screen->close();
                break;
            }
            QApplication::processEvents();
            // Each attempt to leave asks exactly once, whatever the answer.
            EXPECT_EQ(Questions(), asked + 1);
            const QString now = Stored(QStringLiteral("SELECT A0101 FROM A01 WHERE A0000 = :K"), key);
            // Only Yes stores the typed name. No and the refused save both leave the stored name
            // unchanged.
            EXPECT_EQ(now, answer == Answer::Yes ? typed : stored);
            const bool left = answer != Answer::YesButRefused;
            switch (way) {
            case Way::OtherRow:
                // The sheet's key changes only when the screen was left. In either case the
                // current list row and the one highlighted row must be the record the sheet shows.
                EXPECT_EQ(ShownKey(*screen) != key, left);
                EXPECT_EQ(screen->QryInfoList()->KeyAt(screen->InformationList()->currentIndex().row()),
                          ShownKey(*screen)) << "the list shows the record the sheet shows";
                {
                    QSet<int> highlighted;
                    for (const QModelIndex &index : screen->InformationList()->selectionModel()->selectedIndexes())
                        highlighted.insert(index.row());
                    ASSERT_EQ(highlighted.size(), 1);
                    EXPECT_EQ(screen->QryInfoList()->KeyAt(*highlighted.begin()), ShownKey(*screen))
                        << "the highlighted row is the record the sheet shows";
                }
                break;
            case Way::OtherUnit:
                // The unit changes only when the screen was left, and the tree's selection follows
                // the screen's unit.
                EXPECT_EQ(screen->SelectedUnit()->code != unit, left);
                EXPECT_EQ(screen->OrgTree()->SelectedId(), screen->SelectedUnit()->code);
                break;
            case Way::Escape:
            case Way::Close:
                // Escape and Close hide the screen only when it was left.
                EXPECT_EQ(screen->isVisible(), !left);
                break;
            }
            if (!left)
                EXPECT_TRUE(screen->Sheet()->CurrentSet()->IsModified()) << "the edit is kept";
            // Drops whatever edit is still pending, so nothing of this round is carried into the
            // next one.
            screen->Sheet()->CurrentSet()->Cancel();
        }
}

// Typed text in a coded field must mean one code: text that means none is
// refused and the value stays, text that means several opens a list of
// those to choose from.
TEST_F(ClerkScreensTest, TypedTextInACodedFieldMustMeanOneCode)
{
    const struct {
        const char *typed;
        const char *stays; // the value after leaving the box; null: the list opens
        std::vector<const char *> offered;
    } cases[] = {{"xyzq", "", {}}, {"hz", nullptr, {"01", "03"}}, {"回族", "03", {}}, {"03", "03", {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        auto screen = OpenActive(TManageKind::Member, TopUnit());
        auto *combo = screen->findChild<TCustomDBLookUpCombox *>(QStringLiteral("DBEdit_A0117"));
        ASSERT_NE(combo, nullptr);
        const QString before = screen->Sheet()->CurrentSet()->Text(QStringLiteral("A0117"));
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        combo->lineEdit()->selectAll();
        typeText(combo, QString::fromUtf8(c.typed));
        // The message count is taken just before Tab, so only a message from leaving the box is
        // counted.
        const int told = int(ui.messages().size());
        QTest::keyClick(combo, Qt::Key_Tab);
        QApplication::processEvents();
        const QString value = screen->Sheet()->CurrentSet()->Text(QStringLiteral("A0117"));
        if (c.stays) {
            // An empty stays means the value from before typing, as in the "xyzq" case.
            const QString expected = *c.stays ? QString::fromLatin1(c.stays) : before;
            EXPECT_EQ(value, expected);
            EXPECT_EQ(combo->KeyValue(), expected);
            EXPECT_EQ(combo->currentText(), combo->CodeList().TextOf(expected)) << "the box shows the value again";
            EXPECT_EQ(int(ui.messages().size()), told + (*c.stays ? 0 : 1)) << "a refusal is told";
            EXPECT_FALSE(combo->view()->isVisible());
            continue;
        }
        EXPECT_EQ(value, before) << "nothing is chosen for the user";
        ASSERT_TRUE(combo->view()->isVisible()) << "the list of the codes meant opens";
        QStringList offered;
        // Reads the narrowed list in its order; it must be exactly the offered codes.
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->CodeList().At(i).Code;
        QStringList expected;
        for (const char *code : c.offered)
            expected << QString::fromLatin1(code);
        EXPECT_EQ(offered, expected);
        QAbstractItemView *view = combo->view();
        // From entry 0, Down then Return picks entry 1, which is the last offered code, 03 for
        // "hz".
        view->setCurrentIndex(view->model()->index(0, combo->modelColumn()));
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(screen->Sheet()->CurrentSet()->Text(QStringLiteral("A0117")), expected.last());
        // After the pick the box's list must be longer than the narrowed one again.
        EXPECT_GT(combo->count(), expected.size()) << "the full list comes back";
        EXPECT_EQ(combo->KeyValue(), expected.last());
    }
}

// After the tab question's Yes the list shows the saved value.
TEST_F(ClerkScreensTest, ASaveThroughTheTabQuestionRefreshesTheList)
{
    auto screen = OpenActive(TManageKind::Member, TopUnit());
    const QString key = ShownKey(*screen);
    TypeName(*screen, QStringLiteral("王换页"));
    // Yes is set before the tab change, because ShowSet triggers the question.
    ui.answer(IUiService::Answer::Yes);
    ShowSet(*screen, QStringLiteral("A08"));
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(Stored(QStringLiteral("SELECT A0101 FROM A01 WHERE A0000 = :K"), key), QStringLiteral("王换页"));
    // The list row for the key must show the new name. It is read through the model rather than
    // the database, so the list itself must have been refreshed.
    const int row = screen->QryInfoList()->RowOfKey(key);
    ASSERT_GE(row, 0);
    EXPECT_EQ(screen->QryInfoList()->index(row, screen->QryInfoList()->ColumnOf(QStringLiteral("A0101"))).data().toString(),
              QStringLiteral("王换页"));
    EXPECT_EQ(ShownKey(*screen), key);
}

// "定位党组织" opens the unit of the person found and keeps the person selected.
TEST_F(ClerkScreensTest, LocatingTheUnitOfAPersonFoundSelectsThatPerson)
{
    // A person who is not the first of their unit's list.
    const QString key = db().scalar(QStringLiteral(
        "SELECT A0000 FROM A01 p WHERE A0159 IN ('4','5') AND EXISTS (SELECT 1 FROM A01 q WHERE q.A0160 = p.A0160 "
        "AND q.A0159 IN ('4','5') AND q.A0000 <> p.A0000) ORDER BY A0000 DESC LIMIT 1")).toString().trimmed();
    ASSERT_FALSE(key.isEmpty());
    const QString name = Stored(QStringLiteral("SELECT A0101 FROM A01 WHERE A0000 = :K"), key);
    const QString unit = Stored(QStringLiteral("SELECT A0160 FROM A01 WHERE A0000 = :K"), key);
    auto screen = OpenActive(TManageKind::Member, TopUnit());
    auto *nameBox = screen->findChild<QLineEdit *>(QStringLiteral("NameEdit"));
    // Return in the name box runs the search, so the found person must be in the list before
    // SelectRow.
    nameBox->setText(name);
    QTest::keyClick(nameBox, Qt::Key_Return);
    const int found = screen->QryInfoList()->RowOfKey(key);
    ASSERT_GE(found, 0);
    screen->SelectRow(found);
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("BtnLocate")), Qt::LeftButton);
    // After the locate the screen's unit is the person's A0160. The current list row and the sheet
    // are both that person, and the unit's other members are listed as well.
    EXPECT_EQ(screen->SelectedUnit()->code, unit);
    EXPECT_EQ(screen->QryInfoList()->KeyAt(screen->InformationList()->currentIndex().row()), key);
    EXPECT_EQ(ShownKey(*screen), key);
    EXPECT_GT(screen->QryInfoList()->rowCount(), 1) << "the whole unit is listed";
}

// A right-click on a unit lists it, as a click does.
TEST_F(ClerkScreensTest, ARightClickOnAUnitListsIt)
{
    auto screen = OpenActive(TManageKind::Member, TopUnit());
    TFastTreeView *tree = screen->OrgTree();
    tree->expandAll();
    const QString other = tree->IdAt(1);
    // The node must differ from the unit already selected; otherwise the test would prove nothing.
    ASSERT_NE(other, screen->SelectedUnit()->code);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(tree->FindNode(other)).center());
    QApplication::processEvents();
    EXPECT_EQ(tree->SelectedId(), other);
    EXPECT_EQ(screen->SelectedUnit()->code, other);
    EXPECT_TRUE(screen->findChild<QLabel *>(QStringLiteral("CurrentUnit"))->text().contains(other));
    // Every listed person's A0160 must begin with the clicked unit's code. The check is by prefix,
    // so people of units whose codes extend that code pass as well.
    for (int r = 0; r < screen->QryInfoList()->rowCount(); ++r)
        EXPECT_TRUE(Stored(QStringLiteral("SELECT A0160 FROM A01 WHERE A0000 = :K"), screen->QryInfoList()->KeyAt(r))
                        .startsWith(other));
}

// The identity number and a long name show from their first character.
TEST_F(ClerkScreensTest, TextFieldsShowTheirValueFromTheStart)
{
    auto screen = OpenActive(TManageKind::Member, TopUnit());
    const QString key = ShownKey(*screen);
    // Writes the 18-character value straight to the database. Refresh and LoadRecord then make the
    // sheet read it back the way a newly opened record is read.
    db().exec(QStringLiteral("UPDATE A01 SET A0184 = '110101198001011234' WHERE A0000 = '%1'").arg(key));
    screen->Refresh();
    screen->Sheet()->LoadRecord(key);
    auto *identity = screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_A0184"));
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->text(), QStringLiteral("110101198001011234"));
    // Cursor position 0 means the field is scrolled to its start, so the first character shows.
    EXPECT_EQ(identity->cursorPosition(), 0);
    const QFontMetrics metrics(identity->font());
    // The text must fit the width less 8 pixels left for the field's frame and margins.
    EXPECT_LE(metrics.horizontalAdvance(identity->text()), identity->width() - 8)
        << "all 18 characters fit the field";
    screenshot(*screen, "member-sheet-identity.png");
}

// "列表设置" with the person's status: it shows by name, and moving it up
// keeps every column under its own title.
TEST_F(ClerkScreensTest, TheListSettingsShowTheStatusAndMovingItKeepsTheColumns)
{
    auto screen = OpenActive(TManageKind::Member, TopUnit());
    // Walks the header in visual order, mapping each position to its logical column and skipping
    // hidden columns. The titles therefore come in the order the user sees them.
    const auto visibleTitles = [&] {
        TInformationList *list = screen->InformationList();
        QStringList titles;
        for (int visual = 0; visual < list->horizontalHeader()->count(); ++visual) {
            const int c = list->horizontalHeader()->logicalIndex(visual);
            if (!list->isColumnHidden(c))
                titles << list->model()->headerData(c, Qt::Horizontal).toString();
        }
        return titles;
    };
    const QStringList before = visibleTitles();
    ASSERT_TRUE(before.contains(QStringLiteral("人员状态"))) << utf8(before.join(','));
    for (int step = 0; step < 2; ++step) { // moved once, then once more
        ui.driveWindows([&](QObject &window) {
            auto *selected = window.findChild<QListWidget *>(QStringLiteral("lbSelected"));
            // Finds the status item by its UserRole "A01.A0159" rather than by its text; the check
            // below then requires the text to be the status title.
            for (int i = 0; selected && i < selected->count(); ++i)
                if (selected->item(i)->data(Qt::UserRole).toString() == QStringLiteral("A01.A0159"))
                    selected->setCurrentRow(i);
            EXPECT_EQ(selected->currentItem()->text(), QStringLiteral("人员状态"));
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnUp")), Qt::LeftButton);
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
            return int(QDialog::Accepted);
        });
        // BtnSettings opens the list settings dialog, which the lambda above handles.
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("BtnSettings")), Qt::LeftButton);
        const QStringList after = visibleTitles();
        EXPECT_EQ(after.size(), before.size()) << utf8(after.join(','));
        EXPECT_EQ(QSet<QString>(after.begin(), after.end()), QSet<QString>(before.begin(), before.end()))
            << utf8(after.join(','));
        // Each pass moves the status title one place further up: the first pass to its old
        // position minus one, the second to minus two.
        EXPECT_EQ(after.indexOf(QStringLiteral("人员状态")), before.indexOf(QStringLiteral("人员状态")) - 1 - step);
        // The codes stay hidden behind their names wherever the items moved.
        const records::TRecordListModel &model = *screen->QryInfoList();
        // Each model column is hidden exactly when the model marks it not visible, so a code
        // column stays behind its name after the move.
        for (int c = 0; c < model.columnCount(); ++c)
            EXPECT_EQ(screen->InformationList()->isColumnHidden(c), !model.Columns()[size_t(c)].visible)
                << utf8(model.Columns()[size_t(c)].name);
    }
    // Each shown column holds its own item: the status by name, the birth date as stored.
    records::TRecordListModel &rows = *screen->QryInfoList();
    ASSERT_GT(rows.rowCount(), 0);
    const QString key = rows.KeyAt(0);
    // Reads the text shown in the given column of row 0.
    const auto shown = [&](const QString &column) { return rows.index(0, rows.ColumnOf(column)).data().toString(); };
    // The status column must show the KZ15 name of the stored code, and the birth date column must
    // show the stored text unchanged and stay visible.
    EXPECT_EQ(shown(QStringLiteral("LookUp_A0159")),
              codeTables->GetCodeDataSource(QStringLiteral("KZ15"))
                  ->TextOf(Stored(QStringLiteral("SELECT A0159 FROM A01 WHERE A0000 = :K"), key)));
    EXPECT_EQ(shown(QStringLiteral("A0107A")), Stored(QStringLiteral("SELECT A0107A FROM A01 WHERE A0000 = :K"), key));
    EXPECT_FALSE(screen->InformationList()->isColumnHidden(rows.ColumnOf(QStringLiteral("A0107A"))));
}

// "列表设置" adding an item: the list takes the new column with rows read
// for it (a view laying out the new columns on the old rows read past them
// and crashed), and every row shows its own value in it.
TEST_F(ClerkScreensTest, AnItemAddedInTheListSettingsShowsInTheList)
{
    auto screen = OpenActive(TManageKind::Member, TopUnit());
    records::TRecordListModel &rows = *screen->QryInfoList();
    // Requires that the field is not listed yet, so any new column can only come from this dialog.
    ASSERT_LT(rows.ColumnOf(QStringLiteral("LookUp_A0111")), 0) << "籍贯 is not listed yet";
    const int columnsBefore = rows.columnCount();
    ui.driveWindows([&](QObject &window) {
        auto &sets = child<QComboBox>(window, QStringLiteral("cbbTable"));
        // Selects the A01 set by its item data. The item is then found by exact title, and the
        // lambda gives up with Rejected if there is no such item.
        sets.setCurrentIndex(sets.findData(QStringLiteral("A01")));
        auto &items = child<QTreeWidget>(window, QStringLiteral("lvItem"));
        const QList<QTreeWidgetItem *> found = items.findItems(QStringLiteral("籍贯"), Qt::MatchExactly, 0);
        EXPECT_EQ(found.size(), 1);
        if (found.isEmpty())
            return int(QDialog::Rejected);
        items.setCurrentItem(found.front());
        QTest::mouseClick(&child<QPushButton>(window, QStringLiteral("btnAdd")), Qt::LeftButton);
        QTest::mouseClick(&child<QPushButton>(window, QStringLiteral("btnOk")), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("BtnSettings")), Qt::LeftButton);
    QApplication::processEvents();
    // The model must have more columns, and the new lookup column must be shown.
    EXPECT_GT(rows.columnCount(), columnsBefore);
    const int column = rows.ColumnOf(QStringLiteral("LookUp_A0111"));
    ASSERT_GE(column, 0);
    EXPECT_FALSE(screen->InformationList()->isColumnHidden(column));
    ASSERT_GT(rows.rowCount(), 1);
    const codes::TCodeListPtr places = codeTables->GetCodeDataSource(QStringLiteral("ZB01_1"));
    // Checks up to 20 rows. An empty stored value must show as empty text; any other value must
    // show as its ZB01_1 name.
    for (int row = 0; row < std::min(rows.rowCount(), 20); ++row) {
        const QString stored = Stored(QStringLiteral("SELECT A0111 FROM A01 WHERE A0000 = :K"), rows.KeyAt(row));
        EXPECT_EQ(rows.index(row, column).data().toString(), stored.isEmpty() ? QString() : places->TextOf(stored))
            << row;
    }
    screenshot(*screen, "list-settings-added.png");
}

// A development target admitted on the applicants' screen leaves its list;
// the status bar says on which screen the person is now.
TEST_F(ClerkScreensTest, ASaveThatMovesAPersonSaysWhereThePersonWent)
{
    // Takes the lowest key of a person with status "3" who has a C0181 date.
    const QString key = db().scalar(QStringLiteral("SELECT A0000 FROM A01 WHERE A0159 = '3' AND A0000 IN "
                                                   "(SELECT A0000 FROM C01 WHERE C0181 IS NOT NULL) ORDER BY A0000 LIMIT 1"))
                            .toString()
                            .trimmed();
    ASSERT_FALSE(key.isEmpty());
    const QString name = Stored(QStringLiteral("SELECT A0101 FROM A01 WHERE A0000 = :K"), key);
    auto screen = OpenActive(TManageKind::Applicant, TopUnit());
    // Fetches every row so that RowOfKey also finds a person beyond the rows loaded so far.
    screen->QryInfoList()->FetchAll();
    const int row = screen->QryInfoList()->RowOfKey(key);
    ASSERT_GE(row, 0);
    screen->SelectRow(row);
    ShowSet(*screen, QStringLiteral("C01"));
    // Each date replaces the field's whole text, because selectAll comes before the keys.
    for (const auto &[item, date] : {std::pair{"C0184", "20240901"}, std::pair{"C0187", "20240915"}}) {
        auto *edit = screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_") + QLatin1String(item));
        ASSERT_NE(edit, nullptr) << item;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(date));
    }
    auto *note = screen->findChild<QLabel *>(QStringLiteral("MovedNote"));
    ASSERT_NE(note, nullptr);
    // The note must be empty before the save, so any text after it comes from this save.
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_EQ(screen->Sheet()->CurrentSet()->Text(QStringLiteral("C0187")), QStringLiteral("20240915"));
    EXPECT_TRUE(screen->Sheet()->CurrentSet()->IsModified());
    // Ctrl+S in the date field saves. The status becoming "4" shows the two dates were taken, and
    // the person must then be gone from this list.
    QTest::keyClick(screen->findChild<QLineEdit *>(QStringLiteral("DBEdit_C0187")), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(Stored(QStringLiteral("SELECT A0159 FROM A01 WHERE A0000 = :K"), key), QStringLiteral("4"))
        << utf8(ui.texts().join('\n'));
    EXPECT_LT(screen->QryInfoList()->RowOfKey(key), 0);
    EXPECT_EQ(note->text(), QStringLiteral("“%1”已转到“党员信息管理”").arg(name));

    // An edit that keeps the person on the screen says nothing.
    TypeName(*screen, QStringLiteral("赵留下"));
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("DataSetPost")), Qt::LeftButton);
    EXPECT_TRUE(note->text().isEmpty());
}

// In the sheet Enter moves to the next field as Tab does, in a text field
// and in a code box alike.
TEST_F(ClerkScreensTest, EnterInTheSheetMovesToTheNextField)
{
    auto screen = OpenActive(TManageKind::Member, TopUnit());
    for (const char *item : {"A0101", "A0104"}) {
        QWidget *field = screen->Sheet()->FindControl(QLatin1String(item));
        ASSERT_NE(field, nullptr) << item;
        field->setFocus();
        // Return must move the focus to a different widget, and that widget must be another sheet
        // field.
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_NE(QApplication::focusWidget(), nullptr) << item;
        EXPECT_NE(QApplication::focusWidget(), field) << item;
        EXPECT_TRUE(QApplication::focusWidget()->objectName().startsWith(QLatin1String("DBEdit_")))
            << item << " → " << utf8(QApplication::focusWidget()->objectName());
    }
    // The sheet must not be modified, so moving through the fields with Return does not write into
    // them.
    EXPECT_FALSE(screen->Sheet()->CurrentSet()->IsModified()) << "moving on changes nothing";
}

// Columns are as wide as their titles up to a limit, with the full text as
// each cell's tip; a form's caption such as "出国（境）事由" breaks only where
// its layout breaks it.
TEST_F(ClerkScreensTest, ColumnsAndCaptionsShowTheirTextUnbroken)
{
    auto screen = OpenActive(TManageKind::Member, TopUnit());
    for (const char *name : {"InformationList", "Grid_A08"}) {
        // Shows the A08 tab in each pass, so that its grid exists when it is searched for.
        ShowSet(*screen, QStringLiteral("A08"));
        auto *grid = screen->findChild<TInformationList *>(QLatin1String(name));
        ASSERT_NE(grid, nullptr) << name;
        QHeaderView *header = grid->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            // Each shown column must be at least its size hint or the limit, whichever is smaller,
            // and at most the limit. With a hint of 300 and a limit of 200, only a width of
            // exactly 200 passes.
            EXPECT_GE(grid->columnWidth(c), std::min(header->sectionSizeHint(c), int(TInformationList::MaxColumnWidth)))
                << utf8(title);
            EXPECT_LE(grid->columnWidth(c), TInformationList::MaxColumnWidth) << utf8(title);
            // The header's tip is its title, and a cell's tip is its shown text, so a column cut
            // off at the limit still shows its full text on hover.
            EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), title);
            if (grid->model()->rowCount() > 0) {
                const QModelIndex cell = grid->model()->index(0, c);
                EXPECT_EQ(cell.data(Qt::ToolTipRole), cell.data(Qt::DisplayRole)) << utf8(title);
            }
        }
    }
    ShowSet(*screen, QStringLiteral("C12"));
    auto *label = screen->findChild<QLabel *>(QStringLiteral("Label_C1201"));
    ASSERT_NE(label, nullptr);
    // The caption's text is split at its own line breaks. The first line must be the part up to
    // its first break, and each line must fit the label's width.
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.first().trimmed(), QStringLiteral("出国（境）"));
    for (const QString &line : lines)
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(line.trimmed()), label->width()) << utf8(line);
}
