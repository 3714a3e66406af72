/*
 * Decides from the command-line argument how the updater starts and where the installation folder
 * comes from. PrepareStart reads update.xml from the updater's own folder before anything else,
 * because the registry lookup needs the description's RegRoot, RegPath and RegKey.
 */
#include "updater/UpdaterStart.h"

#include "platform/RegistryStore.h"

#include <QDir>

namespace updater {

QString InstallDirFromRegistry(const TUpdateDescription &description, const RegistryStore &registry)
{
    // Without a path or key there is no entry to read, so the folder stays empty.
    if (description.RegPath.isEmpty() || description.RegKey.isEmpty())
        return {};
    const auto value = registry.readString(description.RegRoot, description.RegPath, description.RegKey);
    return value ? WithoutTrailingSeparator(value->trimmed()) : QString();
}

TUpdaterStart PrepareStart(const QString &argument, const QString &exeDir, const RegistryStore &registry)
{
    TUpdaterStart start;
    start.Folders = TUpdateFolders::ForProgram(exeDir);
    start.Description = TUpdateDescription::Read(
        QDir(start.Folders.ExeDir).filePath(QLatin1String(TUpdateDescription::FileName)), &start.DescriptionError);
    if (argument.isEmpty()) {
        start.Mode = TUpdaterMode::Update;
        start.Folders.InstallDir = InstallDirFromRegistry(start.Description, registry);
    } else if (argument == QLatin1String("-edit")) {
        start.Mode = TUpdaterMode::Edit;
        start.Folders.InstallDir = InstallDirFromRegistry(start.Description, registry);
        // Only Edit falls back to the updater's folder; Update keeps an empty folder.
        if (start.Folders.InstallDir.isEmpty())
            start.Folders.InstallDir = start.Folders.ExeDir;
    } else {
        start.Mode = TUpdaterMode::Folder;
        // The argument is taken as given apart from its trailing separator; it is not checked to
        // exist.
        start.Folders.InstallDir = WithoutTrailingSeparator(argument);
    }
    return start;
}

} // namespace updater
