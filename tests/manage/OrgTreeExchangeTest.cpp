// The organisation screen's tree export (23183) and import (23184): the
// whole tree leaves as a package and comes back into an empty tree.
#include "ManageFixture.h"

#include "codes/ui/FastTreeView.h"
#include "exchange/UnitExport.h"
#include "query/UnitScope.h"
#include "units/OrgTreeExport.h"
#include "units/ui/OrgSelect.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTemporaryDir>

using records::TManageKind;

namespace {

QString Units(db::Connection &connection)
{
    QStringList rows;
    for (const QStringList &row : db::rowsAsText(connection, "SELECT d::text FROM D01 d ORDER BY D0107"))
        rows << row.first();
    return rows.join('\n');
}

} // namespace

class OrgTreeExchangeTest : public ManageFixture {
protected:
    void SetUp() override
    {
        ManageFixture::SetUp();
        // The module gets the temporary directory as its program path, so the exported package is
        // written there and is gone once the fixture's QTemporaryDir is destroyed.
        module = std::make_unique<TManageModule>(db(), ui, info, *run.Views(), program.path());
    }
    QTemporaryDir program;
};

TEST_F(OrgTreeExchangeTest, TheTreeLeavesAsAPackageAndComesBackIntoAnEmptyTree)
{
    // The tree is captured before anything runs, so the import at the end can be compared with the
    // state the export started from.
    const QString before = Units(db());
    const QString top = TopUnit();
    {
        auto screen = Open(TManageKind::Org);
        // Command 23183 is the export. The block ends this screen before the file is checked and
        // the tables are emptied.
        screen->Dispatch(23183);
        EXPECT_EQ(ui.texts().last(), QStringLiteral("导出成功"));
    }
    // The expected name is built from the program path, the top unit and today's date, so export
    // and check must fall on the same day.
    const QString file = records::OrgTreeExportFile(program.path(), top, QDate::currentDate());
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();

    // Both people and units are cleared, because the import is refused while any unit exists, as
    // the last dispatch shows.
    db().exec("DELETE FROM A01");
    db().exec("DELETE FROM D01");
    auto screen = Open(TManageKind::Org);
    // Not a package: refused, the tree stays empty.
    const QString broken = program.filePath("broken.rar");
    {
        QFile junk(broken);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("no package");
    }
    // The file holds plain text, not an archive, so extraction fails before anything reaches the
    // tables.
    ui.choosePath(broken);
    screen->Dispatch(23184);
    EXPECT_TRUE(ui.texts().last().startsWith(QStringLiteral("导入失败\n解压文件失败，请重试！")))
        << ui.texts().last().toStdString();
    // The failed import must leave D01 empty, not half filled.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM D01").toInt(), 0);

    ui.choosePath(file);
    screen->Dispatch(23184);
    EXPECT_EQ(ui.texts().last(), QStringLiteral("导入成功"));
    // Comparing std::string makes a failure print both whole dumps.
    EXPECT_EQ(Units(db()).toStdString(), before.toStdString());
    ASSERT_GT(screen->OrgTree()->Tree().NodeCount(), 1);
    // The first node of the rebuilt tree is the unit that was on top before the export.
    EXPECT_EQ(screen->OrgTree()->IdAt(0), top);

    // With units, import is refused before any dialog.
    screen->Dispatch(23184);
    EXPECT_EQ(ui.texts().last(), QStringLiteral("已经存在组织信息，您不能使用组织树导入功能"));
}

TEST_F(OrgTreeExchangeTest, AUnitTransferredOutComesBackWholeUnderAnotherParent)
{
    const QString top = TopUnit();
    // This is a direct child of the top unit: its parent column D0127 is top, and the top row
    // itself is excluded.
    const QString moved = UnitWhere(QStringLiteral("D0127 = '%1' AND D0107 <> '%1'").arg(top));
    ASSERT_FALSE(moved.isEmpty());
    const QVariantMap code{{":CODE", moved}};
    // The size of the moved subtree is counted before the transfer, because afterwards it must be
    // zero and, after receiving, the same again.
    const int units = db().scalar("SELECT count(*) FROM D01 WHERE " + query::InSubtree("D0107"), code).toInt();
    const QString file = program.filePath("out.rar");
    const exchange::TExportResult out =
        exchange::TUnitExport(db(), *run.Views()).Run(exchange::TExportKind::TransferOut, moved, file);
    ASSERT_GT(out.Removed, 0);
    ASSERT_EQ(db().scalar("SELECT count(*) FROM D01 WHERE " + query::InSubtree("D0107"), code).toInt(), 0);

    // The new code is the chosen parent plus the extension 901 that the callback types, e.g.
    // "<top>.901".
    const QString newCode = top + ".901";
    // The callback answers each modal window in turn. Unit selection comes first; any other window
    // must be the import dialog, which is given the package and accepted.
    ui.driveWindows([&](QObject &shown) {
        if (auto *select = dynamic_cast<TfrmOrgSelect *>(&shown)) {
            select->ChooseUnit(top);
            shown.findChild<QLineEdit *>(QStringLiteral("edtExtension"))->setText(QStringLiteral("901"));
            select->Next();
            return select->result();
        }
        EXPECT_EQ(shown.objectName(), QStringLiteral("frmImport"));
        EXPECT_EQ(shown.property("windowTitle").toString(), QStringLiteral("整建制转入--接收党组织信息"));
        ui.choosePath(file);
        shown.findChild<QPushButton *>(QStringLiteral("btnSelectFile"))->click();
        shown.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        return static_cast<QDialog &>(shown).result();
    });
    auto screen = Open(TManageKind::Org);
    // Command 23176 receives a transferred unit and opens the two windows handled above.
    screen->Dispatch(23176);
    EXPECT_EQ(ui.texts().last(), QStringLiteral("接收成功！"));
    const QVariantMap recoded{{":CODE", newCode}};
    EXPECT_EQ(db().scalar("SELECT count(*) FROM D01 WHERE " + query::InSubtree("D0107"), recoded).toInt(), units);
    EXPECT_EQ(
        db().scalar("SELECT count(*) FROM A01 WHERE " + query::InSubtree("A0160"), recoded).toLongLong(), out.Removed);
    // The received subtree hangs under top, the parent chosen in the selection dialog.
    EXPECT_EQ(db().scalar("SELECT D0127 FROM D01 WHERE D0107 = :C", {{":C", newCode}}).toString(), top);
    ASSERT_TRUE(screen->SelectedUnit().has_value());
    EXPECT_EQ(screen->SelectedUnit()->code, newCode);
}
