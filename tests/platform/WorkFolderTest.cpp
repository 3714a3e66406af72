// Temporary files of personal data live in the installation's private work
// folder, and what a killed program left there goes at the next start.
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(WorkFolder, IsPrivateAndLosesWhatEndedProcessesLeft)
{
    QTemporaryDir installation;
    const QString root = svc::WorkFolderOf(installation.path());
    // A process that has ended, and one that still runs.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedId = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QString left = QDir(root).filePath(QStringLiteral("%1-abcdef").arg(endedId));
    const QString running = QDir(root).filePath(QStringLiteral("%1-ghijkl").arg(::getppid()));
    for (const QString &folder : {left, running}) {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/data")));
        QFile xml(folder + QStringLiteral("/data/A01.xml"));
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write("<persons/>");
    }

    svc::UseWorkFolder(installation.path());
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(running));
    const QString own = svc::WorkFolder();
    EXPECT_EQ(QFileInfo(own).path(), root);
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(QString::number(::getpid()) + u'-'));
    EXPECT_EQ(QFileInfo(own).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    EXPECT_TRUE(svc::WorkTemplate(QStringLiteral("package")).startsWith(own + QStringLiteral("/package-")));

    // A folder that is no installation leaves the work where it was.
    svc::UseWorkFolder(installation.filePath(QStringLiteral("absent")));
    EXPECT_EQ(svc::WorkFolder(), own);
}

} // namespace
