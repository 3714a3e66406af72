// The update run against a test installation: copies, the version gate, the
// database items and what the log says about each.
#include "platform/Database.h"
#include "updater/FileReplace.h"
#include "updater/UpdateRun.h"
#include "updater/UpdateTestPackage.h"
#include "updater/UpdaterConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace updater;

namespace {

// The progress prefix for the 450-row XML item; the leading spaces belong to the reported line.
const QString kXmlCount = QStringLiteral("    总记录450条");

} // namespace

TEST_F(UpdatePackageTest, FullRunCopiesAppliesAndLogsEveryItem)
{
    const TUpdateDescription description = writeDescription(standardPackage());
    RecordingReport report;
    // Connects through the configuration found in the installation folder; the callback ignores
    // its value.
    auto connection = ConnectUpdater(installation->path(), nullptr, [](int) {});
    ASSERT_NE(connection, nullptr);
    const TUpdateResult result = TUpdateRun(description, folders(), report).Run(connection.get());

    // Log lines join folders with a backslash.
    const QString doc = installation->path() + QStringLiteral("\\doc");
    // The whole report is printed when the count is off, so a shifted or missing line can be
    // spotted.
    ASSERT_EQ(report.lines.size(), 11) << report.lines.join(u'\n').toStdString();
    EXPECT_EQ(report.lines[0], QStringLiteral("文件[readme.txt]移动到[%1]").arg(doc));
    EXPECT_EQ(report.lines[1], QStringLiteral("未找到文件[missing.txt]"));
    // The lines follow the package: both copy lines, then each database item, then the version
    // line and the closing line. The missing file is logged but not counted, so the two failures
    // are the bad statement and the blob query that returned no record.
    EXPECT_EQ(report.lines[2], QStringLiteral("记录日志 成功"));
    EXPECT_TRUE(report.lines[3].startsWith(QStringLiteral("修改数据库记录 失败：")));
    EXPECT_TRUE(report.lines[3].contains(QStringLiteral("no_such_table"))) << report.lines[3].toStdString();
    EXPECT_EQ(report.lines[4], QStringLiteral("upd_target表的更新 开始..."));
    EXPECT_EQ(report.lines[5], kXmlCount + QStringLiteral(" 完成了100%"));
    EXPECT_EQ(report.lines[6], QStringLiteral("upd_target表的更新 成功！"));
    EXPECT_EQ(report.lines[7], QStringLiteral("大对象的更新  成功!"));
    EXPECT_EQ(report.lines[8], QStringLiteral("无记录的大对象  失败!查询没有返回记录"));
    EXPECT_EQ(report.lines[9], QStringLiteral("有数据库项目失败，数据库版本20070315没有记录，改正后可再次升级。"));
    // FailedLine builds the closing line from the failure count; the next line spells it out for
    // 2.
    EXPECT_EQ(report.lines[10], TUpdateRun::FailedLine(2));
    EXPECT_EQ(report.lines[10], QStringLiteral("升级结束，有2项失败，请查看以上记录后点击“关闭”关闭升级程序。"));
    EXPECT_EQ(result.Failures, 2);
    // The good items stay; the version is not the package's while two failed.
    EXPECT_FALSE(result.DatabaseApplied);
    EXPECT_EQ(report.steps, 9); // every item, the one without a destination and the unknown kind too

    // The record count first, then replaced after 200 and 400 rows and at the end.
    const int first = report.calls.indexOf(qMakePair(kXmlCount, false));
    ASSERT_GE(first, 0);
    const QList<QPair<QString, bool>> replaced = report.calls.mid(first + 1, 3);
    EXPECT_EQ(replaced,
        (QList<QPair<QString, bool>>{{kXmlCount + QStringLiteral(" 完成了44%"), true},
            {kXmlCount + QStringLiteral(" 完成了88%"), true}, {kXmlCount + QStringLiteral(" 完成了100%"), true}}));

    // The copy lands in doc only, with nothing at the installation root.
    EXPECT_EQ(ReadAll(installPath(QStringLiteral("doc/readme.txt"))), QByteArray("new readme\n"));
    EXPECT_FALSE(QFileInfo::exists(installPath(QStringLiteral("readme.txt"))));
    EXPECT_EQ(count(QStringLiteral("upd_log")), 1);
    EXPECT_EQ(count(QStringLiteral("upd_target")), 450);
    // The XML rows keep a line break inside a value, and the blob keeps its zero and high bytes.
    // The length 9 is given because the literal starts with a NUL.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT note FROM upd_target WHERE id = 450")).toString(),
        QStringLiteral("line\nbreak"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT body FROM upd_blob WHERE id = 2")).toByteArray(),
        QByteArray("\x00\x01\xff\xfe blob", 9));
    // Row 1's body stays NULL.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT body FROM upd_blob WHERE id = 1")).isNull());
    // With two failures, the installed version and the single versioninfo row stay as they were.
    EXPECT_EQ(installedVersion(), QStringLiteral("20070101"));
    EXPECT_EQ(count(QStringLiteral("versioninfo")), 1);
}

TEST_F(UpdatePackageTest, ACompletePackageRecordsItsVersionAndIsNotAppliedTwice)
{
    const TUpdateDescription description = writeDescription(completePackage());
    RecordingReport report;
    // Run also accepts the test's own connection.
    const TUpdateResult result = TUpdateRun(description, folders(), report).Run(&db());
    EXPECT_EQ(result.Failures, 0) << report.lines.join(u'\n').toStdString();
    EXPECT_TRUE(result.DatabaseApplied);
    EXPECT_EQ(report.lines.last(), TUpdateRun::FinishedLine());
    EXPECT_EQ(installedVersion(), QStringLiteral("20070315"));
    // A fully applied package adds its version as a second versioninfo row.
    EXPECT_EQ(count(QStringLiteral("versioninfo")), 2);

    // The same package again: the version is installed, nothing is applied twice.
    RecordingReport again;
    const TUpdateResult second = TUpdateRun(description, folders(), again).Run(&db());
    // The rerun still copies, logging the same two lines, then stops at the version check with
    // SameVersionLine. Nothing is inserted again.
    EXPECT_EQ(again.lines,
        (QStringList{report.lines[0], report.lines[1], TUpdateRun::SameVersionLine(), TUpdateRun::FinishedLine()}));
    EXPECT_EQ(second.Failures, 0);
    EXPECT_FALSE(second.DatabaseApplied);
    EXPECT_EQ(again.steps, 7);
    EXPECT_EQ(count(QStringLiteral("upd_log")), 1);
    EXPECT_EQ(count(QStringLiteral("upd_target")), 450);
    EXPECT_EQ(count(QStringLiteral("versioninfo")), 2);
}

TEST_F(UpdatePackageTest, NewerInstalledDatabaseSkipsTheItemsButNotTheCopies)
{
    // An installed version newer than the package's.
    db().exec(QStringLiteral("INSERT INTO versioninfo VALUES ('20991231', '', '')"));
    const TUpdateDescription description = writeDescription(standardPackage());
    RecordingReport report;
    const TUpdateResult result = TUpdateRun(description, folders(), report).Run(&db());
    // The four lines are the two copy lines, the skip message and the closing line; the skip is
    // not a failure.
    ASSERT_EQ(report.lines.size(), 4);
    EXPECT_EQ(report.lines[2], QStringLiteral("升级包数据库落后于当前软件，数据库更新被跳过。"));
    EXPECT_EQ(report.lines[3], TUpdateRun::FinishedLine());
    EXPECT_EQ(result.Failures, 0);
    // The skipped items still advance the progress: nine steps, as in the full run.
    EXPECT_EQ(report.steps, 9);
    EXPECT_EQ(ReadAll(installPath(QStringLiteral("doc/readme.txt"))), QByteArray("new readme\n"));
    EXPECT_EQ(count(QStringLiteral("upd_log")), 0);
    EXPECT_EQ(count(QStringLiteral("upd_target")), 0);
    EXPECT_EQ(installedVersion(), QStringLiteral("20991231"));
}

// The version row is written last in the items' transaction: when it cannot
// be written, no item stays applied, so the next run starts clean.
TEST_F(UpdatePackageTest, VersionRowThatCannotBeWrittenUndoesTheItems)
{
    TUpdateDescription package = completePackage();
    package.DatabaseVersion = QStringLiteral("20070315-") + QString(40, u'x'); // longer than the column
    const TUpdateDescription description = writeDescription(package);
    RecordingReport report;
    const TUpdateResult result = TUpdateRun(description, folders(), report).Run(&db());
    EXPECT_FALSE(result.DatabaseApplied);
    EXPECT_EQ(result.Failures, 1);
    // The log item had reported success before the version write failed. The next-to-last line
    // then says that all of it was undone.
    EXPECT_TRUE(report.lines.contains(QStringLiteral("记录日志 成功")));
    const QString undone = report.lines.value(report.lines.size() - 2);
    EXPECT_TRUE(undone.startsWith(QStringLiteral("数据库版本%1无法记录：").arg(package.DatabaseVersion)))
        << undone.toStdString();
    EXPECT_TRUE(undone.endsWith(QStringLiteral("数据库更新已全部撤销。")));
    // Items, XML rows and blob are all rolled back, and the version stays 20070101.
    EXPECT_EQ(count(QStringLiteral("upd_log")), 0);
    EXPECT_EQ(count(QStringLiteral("upd_target")), 0);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT body FROM upd_blob WHERE id = 2")).isNull());
    EXPECT_EQ(installedVersion(), QStringLiteral("20070101"));
}

TEST_F(UpdatePackageTest, FailingXmlDataKeepsNothingOfItsOwnStatementOrRows)
{
    TUpdateDescription package;
    package.DatabaseVersion = QStringLiteral("20070315");
    package.HasDataBase = true;
    // The statement runs, then the table name is refused: both go.
    package.DataItems = {Item(QStringLiteral("XmlData"),
        {{QStringLiteral("SqlText"), QStringLiteral("INSERT INTO upd_log VALUES (7)")},
            {QStringLiteral("CpName"), QStringLiteral("upd_target; DROP TABLE upd_log")},
            {QStringLiteral("SourceDir"), QStringLiteral("$ExeDir$\\data")},
            {QStringLiteral("FileName"), QStringLiteral("upd_target.xml")}})};
    RecordingReport report;
    // One item only: its statement runs, then its table name is refused.
    const TUpdateResult result = TUpdateRun(writeDescription(package), folders(), report).Run(&db());
    EXPECT_EQ(result.Failures, 1);
    ASSERT_EQ(report.lines.size(), 4);
    EXPECT_TRUE(report.lines[1].startsWith(QStringLiteral("upd_target; DROP TABLE upd_log表的更新 失败！")))
        << report.lines[1].toStdString();
    // count still works on upd_log, so the table was not dropped, and the row the statement
    // inserted is gone as well.
    EXPECT_EQ(count(QStringLiteral("upd_log")), 0);
    EXPECT_EQ(count(QStringLiteral("upd_target")), 0);
    // A failed item leaves the version unrecorded, as in the full run.
    EXPECT_EQ(report.lines[2], TUpdateRun::VersionNotRecordedLine(QStringLiteral("20070315")));
    EXPECT_EQ(installedVersion(), QStringLiteral("20070101")); // the package did not apply whole
}

TEST_F(UpdatePackageTest, EmptyPackageDoesNotClaimToHaveUpgraded)
{
    RecordingReport report;
    const TUpdateResult result = TUpdateRun(TUpdateDescription(), folders(), report).Run(&db());
    // An empty description writes only EmptyLine and makes no claim of having finished.
    EXPECT_EQ(report.lines, QStringList{TUpdateRun::EmptyLine()});
    EXPECT_FALSE(report.lines.contains(TUpdateRun::FinishedLine()));
    EXPECT_EQ(result.Failures, 0);
}

TEST_F(UpdatePackageTest, WithoutConnectionTheDatabaseItemsFail)
{
    const TUpdateDescription description = writeDescription(standardPackage());
    RecordingReport report;
    // With no connection the run still ends, with six failures and the version untouched.
    const TUpdateResult result = TUpdateRun(description, folders(), report).Run(nullptr);
    EXPECT_EQ(result.Failures, 6);
    EXPECT_EQ(report.lines.last(), TUpdateRun::FailedLine(6));
    EXPECT_EQ(installedVersion(), QStringLiteral("20070101"));
}

TEST_F(UpdatePackageTest, RunningProgramKeepsItsFileAndTheNewOneIsInPlace)
{
    const QString bin = installPath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString program = bin + QStringLiteral("/worker");
    // A copy of sleep runs from the installation's bin for 60 seconds; /proc/<pid>/exe reads the
    // bytes the process was started from.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess running;
    running.start(program, {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted());
    const QString exeLink = QStringLiteral("/proc/%1/exe").arg(running.processId());
    const QByteArray old = ReadAll(exeLink);

    // package here is the package folder declared outside this test, where $ExeDir$ points. The
    // description declared below hides that name from its declaration on.
    QFile replacement(package.filePath(QStringLiteral("worker")));
    ASSERT_TRUE(replacement.open(QIODevice::WriteOnly));
    replacement.write("#!/bin/sh\necho new\n");
    replacement.close();
    // Owner-only execute permission, which the installed copy must keep.
    replacement.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TUpdateDescription package;
    package.CopyItems = {Item(QStringLiteral("file"),
        {{QStringLiteral("SourceDir"), QStringLiteral("$ExeDir$")},
            {QStringLiteral("FileName"), QStringLiteral("worker")},
            {QStringLiteral("DestinationDir"), QStringLiteral("$InstallDir$\\bin")}})};
    RecordingReport report;
    // Copies need no database, so the run gets no connection.
    const TUpdateResult result = TUpdateRun(package, folders(), report).Run(nullptr);
    EXPECT_EQ(result.Failures, 0);
    EXPECT_EQ(report.lines.last(), TUpdateRun::FinishedLine());
    // The process still runs and its exe link ends in " (deleted)". The old file was therefore
    // unlinked and a new one put under the name, rather than written over in place.
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_TRUE(QFile::symLinkTarget(exeLink).endsWith(QStringLiteral(" (deleted)")));
    EXPECT_EQ(ReadAll(exeLink), old); // the running program still has its own bytes
    EXPECT_EQ(ReadAll(program), QByteArray("#!/bin/sh\necho new\n"));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    // Hidden files are listed too, so any temporary left by the replacement would show.
    EXPECT_EQ(
        QDir(bin).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("worker")}); // no temporary left
    // Kills the sleeper so it does not outlive the test.
    running.kill();
    running.waitForFinished();
}

TEST_F(UpdatePackageTest, LockedFileIsAskedAboutUntilFreeOrGivenUp)
{
    const QString target = installPath(QStringLiteral("doc/readme.txt"));
    // Holds a lock on the installed readme; the descriptor is closed below to free it.
    int lock = lockInstalledReadme();
    ASSERT_TRUE(FileInUse(target));
    // Copies only, so no database item affects the outcome.
    TUpdateDescription package = standardPackage();
    package.HasDataBase = false;
    package.DataItems.clear();
    const QString line = QStringLiteral("文件[readme.txt]移动到[%1\\doc]").arg(installation->path());
    // The question names the target by its cleaned path, unlike the log line with its backslash.
    const QString question = QStringLiteral("文件【%1】正在被使用，无法复制。").arg(QDir::cleanPath(target));

    // The default answer gives up: one question is asked, the copy line ends in " 失败", there is
    // one failure, and the old content stays.
    RecordingReport cancelled;
    const TUpdateResult given = TUpdateRun(package, folders(), cancelled).Run(nullptr);
    EXPECT_EQ(cancelled.questions, QStringList{question});
    EXPECT_EQ(cancelled.lines.first(), line + QStringLiteral(" 失败"));
    EXPECT_EQ(given.Failures, 1);
    EXPECT_EQ(ReadAll(target), QByteArray("old"));

    RecordingReport retried;
    // The answer always retries and frees the lock at the second question. The copy therefore
    // succeeds on the third try, with two questions asked and a plain copy line.
    retried.answer = [&] {
        if (retried.questions.size() == 2) {
            ::close(lock); // the other program lets go
            lock = -1;
        }
        return true;
    };
    const TUpdateResult done = TUpdateRun(package, folders(), retried).Run(nullptr);
    EXPECT_EQ(retried.questions.size(), 2);
    EXPECT_EQ(retried.lines.first(), line);
    EXPECT_EQ(done.Failures, 0);
    EXPECT_EQ(ReadAll(target), QByteArray("new readme\n"));
    // The lock is still held if the answer never reached its second question.
    if (lock >= 0)
        ::close(lock);
}

TEST_F(UpdatePackageTest, CopyErrorIsAFailureWithItsReason)
{
    TUpdateDescription package = standardPackage();
    package.HasDataBase = false;
    package.DataItems.clear();
    // The destination folder cannot be made: a file of that name is in the way.
    QFile blocker(installPath(QStringLiteral("doc")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordingReport report;
    const TUpdateResult result = TUpdateRun(package, folders(), report).Run(nullptr);
    EXPECT_EQ(result.Failures, 1);
    // The line carries the reason after 失败：.
    EXPECT_TRUE(report.lines.first().startsWith(
        QStringLiteral("文件[readme.txt]移动到[%1\\doc] 失败：无法创建文件夹").arg(installation->path())))
        << report.lines.first().toStdString();
    EXPECT_EQ(report.lines.last(), TUpdateRun::FailedLine(1));
}

TEST_F(UpdatePackageTest, UpdaterConnectsOnlyWhereAConfigurationExists)
{
    QTemporaryDir nothing;
    // A folder without a configuration, or no folder at all, gives no connection.
    EXPECT_EQ(ConnectUpdater(nothing.path(), nullptr, [](int) {}), nullptr);
    EXPECT_EQ(ConnectUpdater(QString(), nullptr, [](int) {}), nullptr);
    const auto connection = ConnectUpdater(installation->path(), nullptr, [](int) {});
    ASSERT_NE(connection, nullptr);
    // The updater connects to the test database itself.
    EXPECT_EQ(connection->scalar(QStringLiteral("SELECT current_database()")).toString(), databaseName());
}

// A script that would end the items' transaction is refused before
// anything runs: no file copied, no item applied, no version recorded.
TEST_F(UpdatePackageTest, TransactionControlInAScriptRefusesThePackage)
{
    const struct {
        const char *kind;
        QString script;
        QString statement;
    } cases[] = {
        {"SqlData", QStringLiteral("BEGIN; INSERT INTO upd_log VALUES (2); COMMIT;"), QStringLiteral("BEGIN")},
        {"SqlData", QStringLiteral("INSERT INTO upd_log VALUES (2);\nCOMMIT;"), QStringLiteral("COMMIT")},
        {"XmlData", QStringLiteral("DELETE FROM upd_target; commit"), QStringLiteral("COMMIT")},
    };
    // Each case inserts a scripted item as the second database item, and its Remarks names it in
    // the log.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        TUpdateDescription package = standardPackage();
        package.DataItems.insert(1,
            Item(QString::fromLatin1(c.kind),
                {{QStringLiteral("Remarks"), QStringLiteral("自带事务")}, {QStringLiteral("SqlText"), c.script}}));
        RecordingReport report;
        const TUpdateResult result = TUpdateRun(writeDescription(package), folders(), report).Run(&db());
        // The whole report is the refusal and the closing line. The copies did not run either,
        // which the missing readme below shows.
        EXPECT_EQ(report.lines,
            (QStringList{
                QStringLiteral("自带事务 失败：脚本中不能有事务控制语句（%1），升级包没有执行").arg(c.statement),
                QStringLiteral("升级结束，有1项失败，请查看以上记录后点击“关闭”关闭升级程序。")}));
        EXPECT_EQ(result.Failures, 1);
        EXPECT_FALSE(result.DatabaseApplied);
        EXPECT_FALSE(QFileInfo::exists(installPath(QStringLiteral("doc/readme.txt"))));
        EXPECT_EQ(count(QStringLiteral("upd_log")), 0);
        EXPECT_EQ(installedVersion(), QStringLiteral("20070101"));
        // Since nothing ran, each case starts from the same installation as the first.
        EXPECT_EQ(count(QStringLiteral("versioninfo")), 1);
    }
}

// A script of several statements that fails at its second is reported with
// that statement's own error; the items before and after it stay (each has
// its savepoint), and the version waits for a package that applies whole.
TEST_F(UpdatePackageTest, AScriptFailingHalfWayIsReportedWithItsOwnErrorAndTheOtherItemsStay)
{
    TUpdateDescription package;
    package.DatabaseVersion = QStringLiteral("20070315");
    package.HasDataBase = true;
    // Builds an SqlData item whose Remarks labels its log line.
    const auto sql = [](const char *remarks, const char *text) {
        return Item(QStringLiteral("SqlData"),
            {{QStringLiteral("Remarks"), QString::fromUtf8(remarks)},
                {QStringLiteral("SqlText"), QString::fromUtf8(text)}});
    };
    package.DataItems = {sql("之前", "INSERT INTO upd_log VALUES (1)"),
        sql("多条语句",
            "INSERT INTO upd_log VALUES (2);\nINSERT INTO no_such_table VALUES (1);\nINSERT INTO upd_log VALUES (3);"),
        sql("之后", "INSERT INTO upd_log VALUES (4); INSERT INTO upd_log VALUES (5)")};
    RecordingReport report;
    const TUpdateResult result = TUpdateRun(writeDescription(package), folders(), report).Run(&db());
    ASSERT_EQ(report.lines.size(), 5) << report.lines.join(u'\n').toStdString();
    // The items before and after the failing one each report their own success.
    EXPECT_EQ(report.lines[0], QStringLiteral("之前 成功"));
    EXPECT_TRUE(report.lines[1].startsWith(QStringLiteral("多条语句 失败：")));
    EXPECT_TRUE(report.lines[1].contains(QStringLiteral("\"no_such_table\" does not exist")))
        << report.lines[1].toStdString();
    EXPECT_EQ(report.lines[2], QStringLiteral("之后 成功"));
    EXPECT_EQ(report.lines[3], QStringLiteral("有数据库项目失败，数据库版本20070315没有记录，改正后可再次升级。"));
    EXPECT_EQ(report.lines[4], TUpdateRun::FailedLine(1));
    EXPECT_EQ(result.Failures, 1);
    // Ids 1, 4 and 5 are left. The 2 that the failing script inserted before its error is undone
    // with it, and 3 never ran.
    EXPECT_EQ(db::rowsAsText(db(), QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM upd_log")),
        std::vector<QStringList>{QStringList{QStringLiteral("1,4,5")}});
    EXPECT_EQ(installedVersion(), QStringLiteral("20070101"));
}

// A macro is replaced once, on disk as in the log; a destination without
// one lies in the installation, never in the current folder.
TEST_F(UpdatePackageTest, DestinationsAreExpandedOnceAndLieInTheInstallation)
{
    QTemporaryDir current;
    const QString before = QDir::currentPath();
    // Runs from an empty temporary folder, so anything written relative to the current folder
    // would show there.
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    TUpdateDescription copies;
    const auto copy = [](const QString &destination) {
        return Item(QStringLiteral("file"),
            {{QStringLiteral("SourceDir"), QStringLiteral("$ExeDir$")},
                {QStringLiteral("FileName"), QStringLiteral("readme.txt")},
                {QStringLiteral("DestinationDir"), destination}});
    };
    copies.CopyItems = {copy(QStringLiteral("$InstallDir$/$ExeDir$")), copy(QStringLiteral("doc2\\sub"))};
    RecordingReport report;
    const TUpdateResult result = TUpdateRun(writeDescription(copies), folders(), report).Run(&db());
    // Restored right after Run, before any assertion.
    QDir::setCurrent(before);
    EXPECT_EQ(result.Failures, 0) << report.lines.join(u'\n').toStdString();
    const QString both = QStringLiteral("$InstallDir$/") + package.path();
    EXPECT_EQ(report.lines.value(0), QStringLiteral("文件[readme.txt]移动到[%1]").arg(both));
    // The line and the path on disk both keep "$InstallDir$/" as text before the package folder,
    // and the copy is read under the installation at that path.
    EXPECT_EQ(ReadAll(QDir::cleanPath(installPath(both + QStringLiteral("/readme.txt")))), QByteArray("new readme\n"));
    // Nothing lands at the installation path joined directly with the package folder.
    EXPECT_FALSE(QFileInfo::exists(installation->path() + package.path() + QStringLiteral("/readme.txt")));
    // A destination without a macro is logged as written and lands under the installation.
    EXPECT_EQ(report.lines.value(1), QStringLiteral("文件[readme.txt]移动到[doc2\\sub]"));
    EXPECT_EQ(ReadAll(installPath(QStringLiteral("doc2/sub/readme.txt"))), QByteArray("new readme\n"));
    // The current folder stays empty.
    EXPECT_TRUE(QDir(current.path()).isEmpty());
}
