/*
 * Exercises the backup and restore functions, and the two windows that drive them, against a real
 * test database through a scripted UI that records every text shown and returns preset answers to
 * questions and file dialogs. SetUp seeds two units and three persons and places the user in the
 * lower unit. state() snapshots the record tables so a test can compare the data before a backup,
 * after deletePersons() and after a restore. A successful restore must bring back the rows and
 * move the user to the top unit; declined, cancelled or failed runs must leave the data and the
 * user as they were.
 */
#include "context/User.h"
#include "exchange/BackupRestore.h"
#include "exchange/DatabaseDump.h"
#include "exchange/ui/FmBackupData.h"
#include "exchange/ui/FrResumeData.h"
#include "support/AppTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/WindowControls.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Points at the test cluster's local port with the cluster's user for that database; a wrong
// password lets a test make the dump tools fail authentication.
TConfiguration configurationFor(const QString &database, const QString &password)
{
    TConfiguration c;
    c.Provider = QStringLiteral("MSDASQL.1");
    c.ServerName = QStringLiteral("localhost");
    c.Port = QString::number(TestCluster::instance().port());
    c.Database = database;
    c.LogId = TestCluster::instance().settings(database).user;
    c.LogPassword = password;
    return c;
}

// A file that can't be opened yields a marker rather than an empty array, so a missing file never
// compares equal to an expected empty content.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE here returns only from this helper, so the calling test goes on after a failed
// write.
void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class BackupRestoreTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A top unit '001' with no parent and its child '001.001'; all three persons sit in the
        // child and p1 has one C09 row.
        db().exec(QStringLiteral(
            "INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001', '总支', ''), ('001.001', '一支部', '001');"
            "INSERT INTO A01 (A0000, A0101, A0160, A0159) VALUES"
            " ('p1', '张三', '001.001', '5'), ('p2', '李四', '001.001', '4'), ('p3', '王五', '001.001', '1');"
            "INSERT INTO C09 (A0000, C0921) VALUES ('p1', '')"));
        // The user starts in the child unit; tests expect a successful restore to move it to '001'
        // with an empty parent code.
        user.PartyOrgID = QStringLiteral("001.001");
        user.OrgName = QStringLiteral("一支部");
        user.ParentOrgCode = QStringLiteral("001");
    }
    DatabaseDump dump(const QString &password = TestCluster::instance().password())
    {
        // The default is the cluster's real password; tests pass another one to force an
        // authentication failure.
        return DatabaseDump(configurationFor(databaseName(), password));
    }
    // Every row of the record tables, ordered: the state a restore must bring back.
    QString state()
    {
        QString all;
        // string_agg with ORDER BY over each row's text form makes the snapshot independent of
        // storage order; one line per table.
        for (const char *table : {"D01", "A01", "C09"})
            all += db().scalar(QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY t::text) FROM %1 t")
                                   .arg(QLatin1String(table)))
                       .toString()
                + QLatin1Char('\n');
        return all;
    }
    // Leaves only p3 in A01 and empties C09, so state() differs from the seeded snapshot.
    void deletePersons() { db().exec(QStringLiteral("DELETE FROM C09; DELETE FROM A01 WHERE A0000 <> 'p3'")); }

    QTemporaryDir dir;
    ScriptedUi ui;
    TUser user;
};

TEST_F(BackupRestoreTest, ChosenNamesEndInBfOnce)
{
    // ".bf" is added only when missing: both "/x/abc" and "/x/abc.bf" give the path "/x/abc.bf"
    // and the name "abc".
    for (const QString &picked : {QStringLiteral("/x/abc"), QStringLiteral("/x/abc.bf")}) {
        const backup::TChosenBackup c = backup::chosen(picked);
        EXPECT_EQ(c.path, QStringLiteral("/x/abc.bf")) << picked.toStdString();
        EXPECT_EQ(c.name, QStringLiteral("abc")) << picked.toStdString();
    }
    // Unit name, an underscore, the time as yyyyMMddhhmmss, then a fixed suffix: 2026-03-04
    // 05:06:07 becomes 20260304050607.
    EXPECT_EQ(backup::proposedName(QStringLiteral("一支部"), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
        QStringLiteral("一支部_20260304050607信息备份V10"));
}

TEST_F(BackupRestoreTest, BackupAbcThenRestoreBringsBackTheStateAndTheTopUnit)
{
    // An unrelated file named like the user's choice without ".bf" survives.
    write(dir.filePath(QStringLiteral("abc")), "unrelated");
    // The backup goes to dir/abc.bf, so the file dir/abc written above must be left alone.
    const QString path = backup::chosen(dir.filePath(QStringLiteral("abc"))).path;
    const QString before = state();
    // On failure the texts the UI showed are printed with the assertion.
    ASSERT_EQ(backup::backupTo(ui, dump(), path), backup::Outcome::Done) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("信息备份成功！\n备份文件：") + path});
    EXPECT_GT(QFile(path).size(), 0);
    EXPECT_EQ(contents(dir.filePath(QStringLiteral("abc"))), QByteArray("unrelated"));

    deletePersons();
    ASSERT_NE(state(), before);
    // Ok confirms the question restoreFrom asks before restoring; its last text is the success
    // message.
    ui.answer(IUiService::Answer::Ok);
    ASSERT_EQ(backup::restoreFrom(ui, dump(), db(), user, path), backup::Outcome::Done)
        << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("信息恢复成功！"));
    EXPECT_EQ(state(), before);
    // The user's unit fields now come from the restored top unit: code '001', its name, and an
    // empty parent code.
    EXPECT_EQ(user.PartyOrgID, QStringLiteral("001"));
    EXPECT_EQ(user.OrgName, QStringLiteral("总支"));
    EXPECT_EQ(user.ParentOrgCode, QString());
}

TEST_F(BackupRestoreTest, OverwriteQuestionDecidesWhetherTheOldFileGoes)
{
    const QString path = dir.filePath(QStringLiteral("abc.bf"));
    write(path, "old backup");
    // Answering No to the overwrite question gives Declined, shows only that question and leaves
    // the old bytes untouched.
    ui.answer(IUiService::Answer::No);
    EXPECT_EQ(backup::backupTo(ui, dump(), path), backup::Outcome::Declined);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("文件已经存在,是否删除？")});
    EXPECT_EQ(contents(path), QByteArray("old backup"));

    ui.answer(IUiService::Answer::Yes);
    EXPECT_EQ(backup::backupTo(ui, dump(), path), backup::Outcome::Done);
    // "PGDMP" opens a PostgreSQL custom-format archive, so the old text was replaced by a real
    // dump.
    EXPECT_TRUE(contents(path).startsWith("PGDMP"));
}

TEST_F(BackupRestoreTest, FailedBackupShowsTheToolsMessageAndKeepsTheOldFile)
{
    const QString path = dir.filePath(QStringLiteral("abc.bf"));
    write(path, "old backup");
    // Yes approves deleting the old file; even so, the failed dump must not remove it or leave any
    // other file beside it.
    ui.answer(IUiService::Answer::Yes);
    EXPECT_EQ(backup::backupTo(ui, dump(QStringLiteral("wrong")), path), backup::Outcome::Failed);
    // Two texts: the overwrite question, then the failure message carrying the tool's own error.
    ASSERT_EQ(ui.texts().size(), 2);
    EXPECT_TRUE(ui.texts()[1].startsWith(QStringLiteral("信息备份失败!\n"))) << ui.texts()[1].toStdString();
    EXPECT_TRUE(ui.texts()[1].contains(QStringLiteral("password authentication failed")))
        << ui.texts()[1].toStdString();
    EXPECT_EQ(contents(path), QByteArray("old backup"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("abc.bf")});
}

TEST_F(BackupRestoreTest, FailedRestoreLeavesTheOldDataAndTheUser)
{
    const QString good = dir.filePath(QStringLiteral("good.bf"));
    ASSERT_EQ(backup::backupTo(ui, dump(), good), backup::Outcome::Done);
    const QByteArray full = contents(good);
    const QString truncated = dir.filePath(QStringLiteral("truncated.bf"));
    // Half of a valid archive.
    write(truncated, full.left(full.size() / 2));
    // Cut inside the last data block: the schema has been read by then.
    const QString cutData = dir.filePath(QStringLiteral("cut.bf"));
    // The last 64 bytes are cut off, so the archive breaks inside its data rather than its schema.
    write(cutData, full.left(full.size() - 64));
    const QString empty = dir.filePath(QStringLiteral("empty.bf"));
    write(empty, QByteArray());
    // The data is changed after the backups, so a restore that partly applied would differ from
    // current.
    deletePersons();
    const QString current = state();

    // what labels the case in failure output; toolSays is a substring the failure text must
    // contain.
    struct Case {
        const char *what;
        QString file;
        QString password;
        QString toolSays;
    };
    const QString password = TestCluster::instance().password();
    for (const Case &c :
        {Case{"wrong password", good, QStringLiteral("wrong"), QStringLiteral("password authentication")},
            Case{"truncated in the middle", truncated, password, QStringLiteral("pg_restore")},
            Case{"cut in its data", cutData, password, QStringLiteral("pg_restore")},
            Case{"empty file", empty, password, QStringLiteral("pg_restore")}}) {
        // A fresh UI and a copy of the user per case keep the text count at two (question and
        // failure) and let the user be checked per case.
        ScriptedUi caseUi;
        caseUi.answer(IUiService::Answer::Ok);
        TUser caseUser = user;
        EXPECT_EQ(backup::restoreFrom(caseUi, dump(c.password), db(), caseUser, c.file), backup::Outcome::Failed)
            << c.what;
        ASSERT_EQ(caseUi.texts().size(), 2) << c.what;
        EXPECT_TRUE(caseUi.texts()[1].startsWith(QStringLiteral("信息恢复失败!\n"))) << c.what;
        EXPECT_TRUE(caseUi.texts()[1].contains(c.toolSays)) << c.what << ": " << caseUi.texts()[1].toStdString();
        // A failed restore must leave the state exactly as it was after the deletion, not partly
        // restored.
        EXPECT_EQ(state(), current) << c.what;
        EXPECT_EQ(caseUser.PartyOrgID, QStringLiteral("001.001")) << c.what;
    }
}

TEST_F(BackupRestoreTest, CancelledRestoreChangesNothing)
{
    const QString path = dir.filePath(QStringLiteral("abc.bf"));
    ASSERT_EQ(backup::backupTo(ui, dump(), path), backup::Outcome::Done);
    deletePersons();
    const QString current = state();
    // Cancel on the confirmation returns Declined before anything is touched.
    ui.answer(IUiService::Answer::Cancel);
    EXPECT_EQ(backup::restoreFrom(ui, dump(), db(), user, path), backup::Outcome::Declined);
    EXPECT_EQ(state(), current);
    EXPECT_EQ(user.PartyOrgID, QStringLiteral("001.001"));
}

// The windows, driven as the user does: buttons clicked, dialogs answered.
class BackupWindowsTest : public BackupRestoreTest {
protected:
    // The subfolder the windows create under the base directory given to them.
    QString backupFolder() const { return QDir(dir.path()).filePath(QStringLiteral("信息输出/备份信息")); }
    // Finds the window's QLineEdit by its object name.
    QLineEdit *edit(QWidget &window, const char *name) { return &child<QLineEdit>(window, QLatin1String(name)); }
};

TEST_F(BackupWindowsTest, BackupAsAbcGivesAbcBfAndNoToOverwriteKeepsFileAndWindow)
{
    const DatabaseDump database = dump();
    TFmBackupData window(ui, database, dir.path(), user.OrgName);
    window.show();
    // Shown: the folders exist, private, and the proposed name is the unit's.
    EXPECT_EQ(QFile::permissions(backupFolder()) & 0x0077, QFile::Permissions());
    const QString proposed = edit(window, "edtFileName")->text();
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("一支部_")) && proposed.endsWith(QStringLiteral("信息备份V10")))
        << proposed.toStdString();
    EXPECT_EQ(edit(window, "edtPath")->text(), QDir(backupFolder()).filePath(proposed + QStringLiteral(".bf")));

    // The scripted save dialog returns a name without ".bf"; the window must add it, as the two
    // fields checked below show.
    ui.chooseFile(svc::TChosenFile{QDir(backupFolder()).filePath(QStringLiteral("abc"))});
    click(&child(window, QStringLiteral("btnSave")));
    // The dialog is opened on the proposed full path.
    EXPECT_EQ(ui.dialogFolders(), QStringList{QDir(backupFolder()).filePath(proposed + QStringLiteral(".bf"))});
    const QString path = QDir(backupFolder()).filePath(QStringLiteral("abc.bf"));
    EXPECT_EQ(edit(window, "edtFileName")->text(), QStringLiteral("abc"));
    EXPECT_EQ(edit(window, "edtPath")->text(), path);
    click(&child(window, QStringLiteral("btnOk")));
    EXPECT_EQ(window.result(), QDialog::Accepted) << ui.texts().join('\n').toStdString();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(contents(path).startsWith("PGDMP"));
    // One progress log was opened for the backup and closed once it finished.
    ASSERT_EQ(ui.progressLogs().size(), 1u);
    EXPECT_TRUE(ui.progressLogs().front().closed);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("信息备份成功！\n备份文件：") + path});
    // Cleared so the second backup's texts are checked alone.
    ui.clearMessages();

    // Again to the same file: "No" keeps the file and the window.
    const QByteArray first = contents(path);
    TFmBackupData again(ui, database, dir.path(), user.OrgName);
    again.show();
    ui.chooseFile(svc::TChosenFile{path});
    click(&child(again, QStringLiteral("btnSave")));
    // The answer is queued after Save because the overwrite question comes only on Ok.
    ui.answer(IUiService::Answer::No);
    click(&child(again, QStringLiteral("btnOk")));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("文件已经存在,是否删除？")});
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(contents(path), first);
}

TEST_F(BackupWindowsTest, FailedBackupShowsTheMessageAndKeepsTheWindow)
{
    const DatabaseDump wrong = dump(QStringLiteral("wrong"));
    TFmBackupData window(ui, wrong, dir.path(), user.OrgName);
    window.show();
    // The proposed path is read before Ok; after the failure nothing may exist there and the
    // folder holds no files.
    const QString path = edit(window, "edtPath")->text();
    click(&child(window, QStringLiteral("btnOk")));
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].startsWith(QStringLiteral("信息备份失败!\n"))) << ui.texts()[0].toStdString();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::Files), QStringList());
}

TEST_F(BackupWindowsTest, RestoreWindowNeedsAFileAndBringsBackTheBackup)
{
    const QString path = dir.filePath(QStringLiteral("abc.bf"));
    ASSERT_EQ(backup::backupTo(ui, dump(), path), backup::Outcome::Done);
    const QString before = state();
    deletePersons();
    const QString deleted = state();

    const DatabaseDump database = dump();
    TFrResumeData window(ui, database, db(), user, dir.path());
    window.show();
    auto *ok = &child<QPushButton>(window, QStringLiteral("btnOk"));
    // Ok stays disabled until a backup file is chosen.
    EXPECT_FALSE(ok->isEnabled());
    ui.choosePath(std::nullopt); // the user cancels the dialog
    click(&child(window, QStringLiteral("btnSave")));
    // A cancelled dialog leaves Ok disabled.
    EXPECT_FALSE(ok->isEnabled());
    ui.choosePath(path);
    click(&child(window, QStringLiteral("btnSave")));
    // The open dialog starts in the backup folder.
    EXPECT_EQ(ui.dialogFolders().last(), backupFolder());
    EXPECT_EQ(edit(window, "edtPath")->text(), path);
    ASSERT_TRUE(ok->isEnabled());

    // Cancel on the confirmation keeps the window open and changes neither the data nor the user.
    ui.answer(IUiService::Answer::Cancel);
    click(ok);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(state(), deleted);
    EXPECT_EQ(user.PartyOrgID, QStringLiteral("001.001"));

    ui.answer(IUiService::Answer::Ok);
    click(ok);
    EXPECT_EQ(window.result(), QDialog::Accepted) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("信息恢复成功！"));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(user.PartyOrgID, QStringLiteral("001"));
    EXPECT_EQ(user.OrgName, QStringLiteral("总支"));
}

} // namespace
