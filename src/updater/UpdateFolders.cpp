/*
 * Builds the set of folders for a run and expands the $ExeDir$, $InstallDir$ and $MydocDir$ macros
 * in item parameters.
 */
#include "updater/UpdateFolders.h"

#include <QStandardPaths>

namespace updater {

QString WithoutTrailingSeparator(const QString &folder)
{
    // Removes exactly one separator: "C:/" becomes "C:" and "a//" becomes "a/". A one-character
    // value such as "/" is kept as it is.
    if (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        return folder.chopped(1);
    return folder;
}

TUpdateFolders TUpdateFolders::ForProgram(const QString &exeDir)
{
    TUpdateFolders folders;
    folders.ExeDir = WithoutTrailingSeparator(exeDir);
    folders.MyDocDir = WithoutTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // If Qt reports no documents location, "C:" is used instead.
    if (folders.MyDocDir.isEmpty())
        folders.MyDocDir = QStringLiteral("C:");
    return folders;
}

QString TUpdateFolders::Expand(const QString &value) const
{
    const std::pair<QLatin1String, const QString *> macros[] = {
        {QLatin1String("$exedir$"), &ExeDir},
        {QLatin1String("$installdir$"), &InstallDir},
        {QLatin1String("$mydocdir$"), &MyDocDir},
    };
    // Stops at the first macro found, in the order ExeDir, InstallDir, MydocDir.
    // "$InstallDir$\$ExeDir$" therefore has only $ExeDir$ replaced.
    for (const auto &[macro, folder] : macros)
        if (value.contains(macro, Qt::CaseInsensitive)) {
            QString expanded = value;
            return expanded.replace(macro, *folder, Qt::CaseInsensitive);
        }
    return value;
}

} // namespace updater
