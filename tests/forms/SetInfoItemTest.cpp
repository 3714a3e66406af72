// The list settings window offscreen: the chosen columns are stored for the
// view and come back through the list-column store.
#include "support/RecordsFixture.h"

#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "query/SQLField.h"
#include "query/SQLManager.h"
#include "forms/ListSettings.h"
#include "forms/ui/SetInfoItem.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The ASSERT returns only from this helper, so a missing button records a failure while the caller
// carries on.
void press(QObject &window, const QString &name)
{
    auto *b = window.findChild<QPushButton *>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
}

} // namespace

class SetInfoItemTest : public RecordsTest {
protected:
    // Reads the list through a new manager, so the result reflects what was stored for the view,
    // not what the window returned.
    QStringList storedColumns()
    {
        query::TSQLDBManager manager(db(), run.Views());
        return ColumnsOf(manager.GetListBuilder(QStringLiteral("PartyMember")));
    }
};

TEST_F(SetInfoItemTest, ConfirmStoresOneAddedAndOneRemovedColumnBehindTheFixedItems)
{
    const QString business = QStringLiteral("PartyMember");
    query::TSQLDBManager manager(db(), run.Views());
    // The current list builder for the business; its columns start with the fixed items, and
    // chosenBefore holds the rest.
    const query::TSQLBuilder current = manager.GetListBuilder(business);
    const QStringList before = ColumnsOf(current);
    const QStringList fixed = records::TListSettings::FixedItems(business);
    ASSERT_EQ(before.mid(0, fixed.size()), fixed);
    const QStringList chosenBefore = before.mid(fixed.size());

    QString added;
    QString removed;
    // The callback runs against the window that Execute shows. The int it returns is the dialog
    // result, and Accepted makes Execute return a builder.
    ui.driveWindows([&](QObject &window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("fmSetInfoItem"));
        EXPECT_EQ(window.property("windowTitle").toString(), QStringLiteral("列表设置"));
        auto *sets = window.findChild<QComboBox *>(QStringLiteral("cbbTable"));
        auto *items = window.findChild<QTreeWidget *>(QStringLiteral("lvItem"));
        auto *selected = window.findChild<QListWidget *>(QStringLiteral("lbSelected"));
        // Returning Rejected ends the dialog at once, so a missing control fails the test without
        // hanging it.
        if (!sets || !items || !selected) {
            ADD_FAILURE() << "missing controls";
            return int(QDialog::Rejected);
        }
        // Opening shows the stored list without the fixed items.
        EXPECT_EQ(selected->count(), chosenBefore.size());
        // Add: the first item of the shown sets not chosen yet.
        for (int s = 0; s < sets->count() && added.isEmpty(); ++s) {
            sets->setCurrentIndex(s);
            for (int i = 0; i < items->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = items->topLevelItem(i);
                // A0000 is never offered as a list item.
                EXPECT_NE(item->text(3), QStringLiteral("A0000"));
                const QString name = item->text(2) + QLatin1Char('.') + item->text(3);
                if (!chosenBefore.contains(name)) {
                    items->setCurrentItem(item);
                    added = name;
                    break;
                }
            }
        }
        press(window, QStringLiteral("btnAdd"));
        // Remove: the first chosen item other than the name.
        for (int i = 0; i < selected->count(); ++i)
            if (selected->item(i)->data(Qt::UserRole).toString() != records::TListSettings::KeptItem(business)) {
                removed = selected->item(i)->data(Qt::UserRole).toString();
                selected->setCurrentRow(i);
                break;
            }
        press(window, QStringLiteral("btnRemove"));
        // Ok stores the new list; the test compares the result and the stored list below.
        press(window, QStringLiteral("btnOk"));
        return int(QDialog::Accepted);
    });

    TfmSetInfoItem window(current, business, manager, ui);
    const std::optional<query::TSQLBuilder> result = window.Execute();
    ASSERT_FALSE(added.isEmpty());
    ASSERT_FALSE(removed.isEmpty());
    ASSERT_TRUE(result.has_value());

    // The removed item leaves its place and the added item goes to the end, after the fixed items
    // and the remaining chosen ones.
    QStringList expected = before;
    expected.removeOne(removed);
    expected << added;
    EXPECT_EQ(ColumnsOf(*result), expected);
    EXPECT_EQ(storedColumns(), expected);
    EXPECT_EQ(storedColumns().mid(0, fixed.size()), fixed);
    // Only the settings window was shown: no message or other window opened on the way.
    EXPECT_EQ(ui.windows(), QStringList{QStringLiteral("fmSetInfoItem")});
}

TEST_F(SetInfoItemTest, TheNameCannotBeRemovedAndAnItemIsAddedOnlyOnce)
{
    const QString business = QStringLiteral("PartyMember");
    query::TSQLDBManager manager(db(), run.Views());
    const QStringList before = storedColumns();
    const QString kept = records::TListSettings::KeptItem(business);
    ASSERT_TRUE(before.contains(kept));

    ui.driveWindows([&](QObject &window) {
        auto *selected = window.findChild<QListWidget *>(QStringLiteral("lbSelected"));
        auto *sets = window.findChild<QComboBox *>(QStringLiteral("cbbTable"));
        auto *items = window.findChild<QTreeWidget *>(QStringLiteral("lvItem"));
        // Selects the kept item and presses Remove; the window keeps it without showing any
        // message.
        for (int i = 0; i < selected->count(); ++i)
            if (selected->item(i)->data(Qt::UserRole).toString() == kept)
                selected->setCurrentRow(i);
        press(window, QStringLiteral("btnRemove"));
        // The name again: already chosen.
        sets->setCurrentIndex(sets->findData(QStringLiteral("A01")));
        for (int i = 0; i < items->topLevelItemCount(); ++i)
            if (items->topLevelItem(i)->text(3) == kept.section(QLatin1Char('.'), 1))
                items->setCurrentItem(items->topLevelItem(i));
        press(window, QStringLiteral("btnAdd"));
        press(window, QStringLiteral("btnOk"));
        return int(QDialog::Accepted);
    });
    TfmSetInfoItem window(manager.GetListBuilder(business), business, manager, ui);
    ASSERT_TRUE(window.Execute().has_value());

    // The single message is the "already added" refusal, so removing the kept item showed none.
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts().first().startsWith(QStringLiteral("“")));
    EXPECT_TRUE(ui.texts().first().endsWith(QStringLiteral("”已经添加!")));
    // Neither refused action changed the stored list.
    EXPECT_EQ(storedColumns(), before);
}

TEST_F(SetInfoItemTest, CancelChangesNothing)
{
    const QString business = QStringLiteral("PartyMember");
    query::TSQLDBManager manager(db(), run.Views());
    const QStringList before = storedColumns();
    ui.driveWindows([&](QObject &window) {
        auto *selected = window.findChild<QListWidget *>(QStringLiteral("lbSelected"));
        // Moves the last chosen item up, so the list in the window differs before Cancel.
        selected->setCurrentRow(selected->count() - 1);
        press(window, QStringLiteral("btnUp"));
        press(window, QStringLiteral("btnCancel"));
        return int(QDialog::Rejected);
    });
    TfmSetInfoItem window(manager.GetListBuilder(business), business, manager, ui);
    // Cancel makes Execute return no builder, and the stored list stays as it was.
    EXPECT_FALSE(window.Execute().has_value());
    EXPECT_EQ(storedColumns(), before);
}
