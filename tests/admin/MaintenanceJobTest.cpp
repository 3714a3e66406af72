// tessaly-admin backup, restore and maintain: run as the program, on an
// installation of the test cluster.
#include "platform/Database.h"
#include "support/RunningReportProgram.h"
#include "support/TestCluster.h"
#include "support/TestInstallation.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct MaintenanceRun {
    int exitCode;
    QString out;
    QString err;
};

class MaintenanceJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Unit 001.01 has a two-digit second section, and person 'lost' belongs to it. The repair
        // test expects both to be removed while 'good' and 001.001 stay.
        db().exec(QStringLiteral(
            "INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001', '总支', ''), ('001.001', '一支部', '001'),"
            " ('001.01', '错码支部', '001');"
            "INSERT INTO A01 (A0000, A0101, A0160, A0159) VALUES ('good', '张三', '001.001', '5'),"
            " ('lost', '李四', '001.01', '5');"
            "INSERT INTO C09 (A0000, C0921) VALUES ('good', ''), ('lost', '')"));
        installation = std::make_unique<TestInstallation>(databaseName(), TVersionType::vtSingle);
    }

    // The job name comes first, then --home, then args. The wait is 120 s, and an abnormal exit is
    // reported as -1.
    MaintenanceRun admin(const QString &job, const QStringList &args)
    {
        QProcess process;
        process.start(QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"),
            QStringList{job, QStringLiteral("--home"), installation->path()} + args);
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
    }
    // Each table's rows are written as row text, ordered and joined by '|', one line per table.
    // Comparing the whole string shows any change made to D01, A01 or C09.
    QString state()
    {
        QString all;
        for (const char *table : {"D01", "A01", "C09"})
            all += db().scalar(QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY t::text) FROM %1 t")
                                   .arg(QLatin1String(table)))
                       .toString()
                + QLatin1Char('\n');
        return all;
    }

    std::unique_ptr<TestInstallation> installation;
    QTemporaryDir dir;
};

TEST_F(MaintenanceJobTest, BackupThenRestoreBringsBackTheData)
{
    // --out is given as "abc" but the file checked is abc.bf. The output must end with that path,
    // a tab and the file's size in bytes.
    const QString path = dir.filePath(QStringLiteral("abc.bf"));
    const MaintenanceRun backup = admin(QStringLiteral("backup"), {QStringLiteral("--out"), dir.filePath("abc")});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    EXPECT_TRUE(backup.out.endsWith(QStringLiteral("%1\t%2 bytes").arg(path).arg(QFileInfo(path).size())))
        << backup.out.toStdString();
    const QString before = state();
    db().exec(QStringLiteral("DELETE FROM C09; DELETE FROM A01"));
    const QString emptied = state();

    // Without --yes the question is answered Cancel: nothing happens.
    const MaintenanceRun unasked = admin(QStringLiteral("restore"), {path});
    EXPECT_EQ(unasked.exitCode, 1);
    EXPECT_EQ(state(), emptied);

    const MaintenanceRun restore = admin(QStringLiteral("restore"), {path, QStringLiteral("--yes")});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    // A successful restore ends its output with the top unit's code and name from the restored
    // data.
    EXPECT_TRUE(restore.out.endsWith(QStringLiteral("top unit 001 总支"))) << restore.out.toStdString();
    EXPECT_EQ(state(), before);

    // A second backup to the same name replaces the file only with --yes.
    const MaintenanceRun again = admin(QStringLiteral("backup"), {QStringLiteral("--out"), path});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("文件已经存在,是否删除？"))) << again.err.toStdString();
}

TEST_F(MaintenanceJobTest, MaintainJobsRepairTidyAndRefuseUnasked)
{
    const QString before = state();
    // Without --yes, initialise is refused with exit code 1 and the state is left as it was.
    const MaintenanceRun unasked = admin(QStringLiteral("maintain"), {QStringLiteral("initialise")});
    EXPECT_EQ(unasked.exitCode, 1);
    EXPECT_EQ(state(), before);

    const MaintenanceRun repair =
        admin(QStringLiteral("maintain"), {QStringLiteral("repair"), QStringLiteral("--yes")});
    ASSERT_EQ(repair.exitCode, 0) << repair.err.toStdString();
    // Repair reports one person to be deleted, the one in unit 001.01. Afterwards only 'good' and
    // the units 001 and 001.001 remain.
    EXPECT_TRUE(repair.err.contains(QStringLiteral("将删除人员：1人"))) << repair.err.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(A0000, ',') FROM A01")).toString(), QStringLiteral("good"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(D0107, ',' ORDER BY D0107) FROM D01")).toString(),
        QStringLiteral("001,001.001"));

    const MaintenanceRun tidy = admin(QStringLiteral("maintain"), {QStringLiteral("tidy"), QStringLiteral("--yes")});
    ASSERT_EQ(tidy.exitCode, 0) << tidy.err.toStdString();
    EXPECT_TRUE(tidy.err.contains(QStringLiteral("信息整理完成！"))) << tidy.err.toStdString();

    // An unknown maintain job is refused with a message listing the four accepted ones.
    const MaintenanceRun wrong = admin(QStringLiteral("maintain"), {QStringLiteral("sweep")});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("maintain needs tidy, full-tidy, repair or initialise")))
        << wrong.err.toStdString();
}

// The jobs wait for the report program as the window does, and leave it running.
TEST_F(MaintenanceJobTest, BackupRestoreAndInitialiseRefuseWhileTheReportProgramRuns)
{
    const QString before = state();
    const QString path = dir.filePath(QStringLiteral("abc.bf"));
    // Each job is refused with a message naming its work. No backup file is written, the data is
    // unchanged, and the report program is still running at the end.
    RunningReportProgram reportProgram;
    const struct {
        QString job;
        QStringList args;
        const char *work;
    } cases[] = {{QStringLiteral("backup"), {QStringLiteral("--out"), path, QStringLiteral("--yes")}, "信息备份"},
        {QStringLiteral("restore"), {path, QStringLiteral("--yes")}, "信息恢复"},
        {QStringLiteral("maintain"), {QStringLiteral("initialise"), QStringLiteral("--yes")}, "初始化"}};
    for (const auto &c : cases) {
        const MaintenanceRun run = admin(c.job, c.args);
        EXPECT_EQ(run.exitCode, 1) << c.work;
        EXPECT_TRUE(
            run.err.contains(QStringLiteral("如果要进行“%1”请先关闭“统计报表”模块！！").arg(QString::fromUtf8(c.work))))
            << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(reportProgram.running());
}

} // namespace
