// The installation's private folder for temporary files of personal data
// (dumps being written, packages being made or opened): never the system's
// temporary folder, which other users can list and which nothing clears.
// Each process works in its own subfolder, named after its id; a program
// that was killed leaves its subfolder behind, and the next start of any
// program of the installation removes it.
#pragma once

#include <QString>

namespace svc {

// "<installation>/临时文件".
QString WorkFolderOf(const QString &installationFolder);

// Makes the process's own subfolder there (owner only) and removes the
// subfolders of processes that no longer run. A folder that does not exist
// (an installation not made yet) is left alone and the work stays in the
// system's temporary folder.
void UseWorkFolder(const QString &installationFolder);

// The process's own work folder, or the system's temporary folder when no
// installation named one.
QString WorkFolder();

// A QTemporaryDir/QTemporaryFile template in the work folder.
QString WorkTemplate(const QString &name);

} // namespace svc
