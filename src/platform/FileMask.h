// Deleting the files of a folder that match a wildcard mask.
#pragma once

#include <QString>

namespace svc {

// pathWithMask is a folder and a mask ("/home/x/out/*.xml"); every file of
// that folder matching the mask, hidden ones included, is deleted. Folders
// are never touched, files that cannot be deleted are skipped, and a mask
// without a folder deletes nothing (the current folder is never assumed).
// Returns the number of files deleted.
int DeleteFilesByMask(const QString &pathWithMask);

} // namespace svc
