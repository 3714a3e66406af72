/*
 * Writes statistics.ini keys for a cluster database into a temporary folder, then links the
 * cluster's data folder and the source tree's FlashForm folder into it.
 */
#include "support/TestInstallation.h"

#include "context/Scrambler.h"
#include "support/TestCluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString sourceFlashForm()
{
    return QDir(QStringLiteral(TESSALY_SOURCE_DIR)).absoluteFilePath(QStringLiteral("FlashForm"));
}

} // namespace

TestInstallation::TestInstallation(const QString &database, TVersionType kind, const QString &server)
{
    // Password and version type are written scrambled, the other keys as plain text; LogId is the
    // user of the programs' role.
    const std::vector<std::pair<const char *, QString>> keys = {
        {"ServerName", server},
        {"PORT", QString::number(TestCluster::instance().port())},
        {"Database", database},
        {"LogId", TestCluster::instance().settings(database).user},
        {"LogPassword", scrambler::scramble(TestCluster::instance().password())},
        {"VersionType", scrambler::scramble(versionTypeName(kind))},
    };
    for (const auto &[key, value] : keys)
        TConfiguration::writeKey(path(), QLatin1String(key), value);
    TestCluster::instance().serveInstallation(path());
    // canonicalPath resolves any links, so the new link points straight at the real source folder.
    QFile::link(QDir(sourceFlashForm()).canonicalPath(), QDir(path()).filePath(QStringLiteral("FlashForm")));
}

TConfiguration TestInstallation::configuration() const
{
    return TConfiguration::read(path(), TConfiguration::Program::Main);
}

void TestInstallation::removeIni() const
{
    // Only the configuration file goes; the links and other contents stay.
    QFile::remove(QDir(path()).filePath(QLatin1String(TConfiguration::FileName)));
}
