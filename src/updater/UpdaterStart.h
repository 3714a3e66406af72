// How the updater starts: its first argument chooses the mode, the folders
// and whether update.xml is read.
#pragma once

#include "updater/UpdateDescription.h"
#include "updater/UpdateFolders.h"

class RegistryStore;

namespace updater {

enum class TUpdaterMode {
    Update, // no argument: the update window
    Edit, // "-edit": the editor
    Folder, // any other text: that installation folder, no window
};

struct TUpdaterStart {
    TUpdaterMode Mode = TUpdaterMode::Update;
    TUpdateFolders Folders;
    TUpdateDescription Description;
    QString DescriptionError; // why update.xml could not be read
};

// Reads ExeDir/update.xml in every mode, so the items are there whichever
// way the installation folder is found. The folder: from the registry entry
// of the description (no argument), the argument itself, or for "-edit" the
// registry entry and, when there is none, the updater's own folder.
TUpdaterStart PrepareStart(const QString &argument, const QString &exeDir, const RegistryStore &registry);

// The folder the description's registry entry names, one trailing separator
// dropped; empty when the entry cannot be read.
QString InstallDirFromRegistry(const TUpdateDescription &description, const RegistryStore &registry);

} // namespace updater
