// Puts a file in place the way a running program survives: the new bytes go
// to a temporary file beside the target, which is then renamed over it. A
// program that has the old file open or is running from it keeps the old
// file; everyone who opens the name afterwards gets the new one.
#pragma once

#include <QString>

namespace updater {

// True when another process holds a lock on the file (flock), the way a
// program marks a file it is working on. A missing file is not in use.
bool FileInUse(const QString &path);

// Copies source over target (temporary file and rename), with the source's
// permissions. Throws TUpdateError with the reason; the target is then unchanged.
void ReplaceFile(const QString &source, const QString &target);

} // namespace updater
