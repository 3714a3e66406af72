// The administration tool's update job: its arguments, a folder built from
// files and SQL scripts, and that folder run against an installation.
#include "main/admin/JobParser.h"
#include "main/admin/commands/UpdateCommand.h"
#include "platform/Processes.h"
#include "platform/RegistryStore.h"
#include "support/TestCluster.h"
#include "support/TestInstallation.h"
#include "updater/UpdateDescription.h"
#include "updater/UpdateError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs the built tessaly-admin binary as a separate process, at a path fixed at compile time by
// TESSALY_BIN_DIR, so exit codes and console output are tested as a user sees them.
svc::TRunResult runAdmin(const QStringList &args)
{
    return svc::RunAndWait(QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"), args);
}

// An ASSERT_TRUE failure inside this void helper returns only from the helper and marks the test
// failed; the calling test keeps running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Needs no database, because every case is refused or accepted by ParseUpdate alone.
TEST(UpdateArgumentsTest, WrongArgumentsAreRefusedByName)
{
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{}, "update needs pack or run"},
        {{"apply", "/u"}, "update needs pack or run"},
        {{"run"}, "update run needs the update folder"},
        {{"pack", "/u"}, "update pack needs at least one --file or --sql"},
        {{"pack", "/u", "--file", "a", "--home", "/h"}, "--home is for update run"},
        {{"run", "/u", "--sql", "a.sql"}, "--file, --sql, --version, --title and --to are for update pack"},
    };
    for (const auto &c : cases) {
        try {
            admin::ParseUpdate(c.args);
            ADD_FAILURE() << c.args.join(' ').toStdString() << ": parsed";
        } catch (const admin::UsageError &e) {
            EXPECT_EQ(QString::fromStdString(e.what()), c.message) << c.args.join(' ').toStdString();
        }
    }
    // std::get throws std::bad_variant_access if ParseUpdate returned the run alternative, so this
    // also checks which request "pack" produces.
    const auto pack = std::get<updater::TPackRequest>(admin::ParseUpdate({"pack", "/u", "--file", "a", "--file", "b",
        "--sql", "c.sql", "--version", "20070315", "--to", "$InstallDir$\\bin"}));
    EXPECT_EQ(pack.Files, (QStringList{"a", "b"}));
    EXPECT_EQ(pack.SqlScripts, QStringList{"c.sql"});
    EXPECT_EQ(pack.Destination, QStringLiteral("$InstallDir$\\bin"));
    const auto run = std::get<updater::TRunRequest>(admin::ParseUpdate({"run", "/u", "--home", "/h"}));
    EXPECT_EQ(run.Home, QStringLiteral("/h"));
}

// Derives from DatabaseTest only so that the installation and the SQL scripts run against the test
// database.
class UpdateJobTest : public DatabaseTest { };

TEST_F(UpdateJobTest, PackedFolderRunsAgainstTheInstallationOnce)
{
    TestInstallation installation(databaseName(), TVersionType::vtSingle);
    QTemporaryDir work;
    writeFile(work.filePath(QStringLiteral("tool.txt")), "tool v2\n");
    // Only 075_notes.sql goes into the first package. 076_broken.sql, which puts text into the
    // integer column, is packed later to test a failing run.
    writeFile(work.filePath(QStringLiteral("075_notes.sql")),
        "CREATE TABLE upd_notes (id integer);\nINSERT INTO upd_notes VALUES (1), (2);\n");
    writeFile(work.filePath(QStringLiteral("076_broken.sql")), "INSERT INTO upd_notes VALUES ('x');\n");
    const QString folder = work.filePath(QStringLiteral("update"));

    const svc::TRunResult packed =
        runAdmin({"update", "pack", folder, "--file", work.filePath(QStringLiteral("tool.txt")), "--sql",
            work.filePath(QStringLiteral("075_notes.sql")), "--version", "20070315", "--title", "三月"});
    ASSERT_TRUE(packed.Succeeded()) << packed.Output.toStdString();
    const updater::TUpdateDescription description =
        updater::TUpdateDescription::Read(QDir(folder).filePath(QStringLiteral("update.xml")));
    EXPECT_EQ(description.ExeTitle, QStringLiteral("三月"));
    // No registry path was given, so the description carries registry::InstallPath.
    EXPECT_EQ(description.RegPath, registry::InstallPath);
    ASSERT_EQ(description.DataItems.size(), 1);
    EXPECT_TRUE(description.DataItems[0].Param(QStringLiteral("SqlText")).contains(QStringLiteral("upd_notes")));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("tool.txt"))));

    // A folder that is not empty is not packed into.
    const svc::TRunResult again =
        runAdmin({"update", "pack", folder, "--file", work.filePath(QStringLiteral("tool.txt"))});
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_TRUE(QString::fromLocal8Bit(again.Output).contains(QStringLiteral("不是空的")))
        << again.Output.toStdString();

    // --home points the run at the test installation instead of a location found through the
    // registry.
    const svc::TRunResult ran = runAdmin({"update", "run", folder, "--home", installation.path()});
    ASSERT_TRUE(ran.Succeeded()) << ran.Output.toStdString();
    const QString output = QString::fromLocal8Bit(ran.Output);
    EXPECT_TRUE(output.contains(QStringLiteral("[ 50%] 075_notes.sql 成功"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[100%] 升级完成，请点击“关闭”关闭升级程序。"))) << output.toStdString();
    QFile copied(QDir(installation.path()).filePath(QStringLiteral("tool.txt")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("tool v2\n"));
    // The script ran once, so exactly its two rows exist.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM upd_notes")).toInt(), 2);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT MAX(modifydate) FROM versioninfo")).toString(), QStringLiteral("20070315"));

    // A later package whose statement fails: exit 1, the failure named, the version unchanged.
    const QString broken = work.filePath(QStringLiteral("broken"));
    ASSERT_TRUE(runAdmin(
        {"update", "pack", broken, "--sql", work.filePath(QStringLiteral("076_broken.sql")), "--version", "20070401"})
                    .Succeeded());
    const svc::TRunResult failed = runAdmin({"update", "run", broken, "--home", installation.path()});
    EXPECT_EQ(failed.ExitCode, 1);
    const QString failure = QString::fromLocal8Bit(failed.Output);
    EXPECT_TRUE(failure.contains(QStringLiteral("076_broken.sql 失败："))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("1 item(s) of the update failed"))) << failure.toStdString();
    // The failing INSERT adds no row, so the count stays at the two from the first package.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM upd_notes")).toInt(), 2);
}

TEST(UpdateRunJobTest, FolderWithoutDescriptionOrInstallationIsRefused)
{
    QTemporaryDir empty;
    // Refused while the folder has no update.xml, and the message names that file.
    const svc::TRunResult noDescription = runAdmin({"update", "run", empty.path(), "--home", empty.path()});
    EXPECT_EQ(noDescription.ExitCode, 1);
    EXPECT_TRUE(QString::fromLocal8Bit(noDescription.Output).contains(QStringLiteral("update.xml")))
        << noDescription.Output.toStdString();
    // A description that names a registry location the test does not set up. With no --home, the
    // run has no installation to use and says so.
    writeFile(empty.filePath(QStringLiteral("update.xml")),
        "<R><Path><RegRoot>HKLM</RegRoot><RegPath>SOFTWARE\\Nobody</RegPath><RegKey>Dir</RegKey></Path></R>");
    const svc::TRunResult noHome = runAdmin({"update", "run", empty.path()});
    EXPECT_EQ(noHome.ExitCode, 1);
    EXPECT_TRUE(QString::fromLocal8Bit(noHome.Output).contains(QStringLiteral("--home")))
        << noHome.Output.toStdString();
}

} // namespace
