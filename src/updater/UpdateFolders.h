// The folders an update works with, and the macros that name them in the
// items' SourceDir and DestinationDir.
#pragma once

#include <QString>

namespace updater {

struct TUpdateFolders {
    QString ExeDir; // the updater's own folder
    QString InstallDir; // the installation's folder; empty until found
    QString MyDocDir; // the user's documents folder

    // The updater's folder and the user's documents (no trailing separator).
    static TUpdateFolders ForProgram(const QString &exeDir);

    // Replaces one kind of macro, in any case: "$ExeDir$" when the value
    // holds it, else "$InstallDir$", else "$MydocDir$"; every occurrence of
    // that kind.
    QString Expand(const QString &value) const;
};

// The folder without one trailing separator ("/" stays "/").
QString WithoutTrailingSeparator(const QString &folder);

} // namespace updater
