// Every file the program writes for its user (exports, rosters, reports,
// database dumps) appears only when complete: it is written to a private
// temporary file in the target's folder and renamed over the target at the
// end. A failure or a cancel while writing leaves an earlier file as it was
// and no temporary file behind.
#pragma once

#include <QString>
#include <functional>

class QIODevice;

namespace svc {

// Calls write with the name of the temporary file, created empty and
// private to its owner (0600), for a writer that opens the file by name
// (a library, another program). Whatever write throws (a TAppError of kind
// Cancelled for a cancel) is passed on after the temporary file is removed.
// The file written is flushed to disk and renamed over fileName; an empty
// result counts as a failure. Throws TExportError saying why the file
// could not be written.
void WriteCompleteFile(const QString &fileName, const std::function<void(const QString &partName)> &write);
// The same for a writer that writes into a device; a write error of the
// device is a failure.
void WriteCompleteStream(const QString &fileName, const std::function<void(QIODevice &out)> &write);

} // namespace svc
