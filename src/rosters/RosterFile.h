// Writing a finished roster to a file, through svc::WriteCompleteFile: a
// failed export never leaves a half file or destroys an earlier one, and
// never reports success. The target's folder is made when missing.
#pragma once

#include <QString>
#include <functional>

namespace sheet {
class Workbook;
}

namespace rosters {

// Writes the file fileName names through write (which throws or returns
// false on failure); the written file must hold something. The result is
// private to its owner (0600). Throws svc::TExportError with the reason.
void WriteRosterFile(const QString &fileName, const std::function<bool(const QString &partName)> &write);

// The workbook as .xlsx, every sheet.
void ExportRosterExcel(const sheet::Workbook &book, const QString &fileName);

} // namespace rosters
