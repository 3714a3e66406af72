// The workbook's own binary format, for the database's byte columns and for
// files shipped with the program:
//   "TSWB", version (16 bits), payload length (64 bits), payload, SHA-1 of
//   the payload.
// The payload is a QDataStream (big-endian) holding exactly the workbook's
// state; docs/sheet.md lists its fields. Reading checks every count and index
// against what follows, so a damaged or truncated buffer is refused, never
// half-loaded.
#pragma once

#include "platform/AppError.h"
#include "sheet/Workbook.h"

#include <QByteArray>
#include <QString>

namespace sheet {

constexpr quint16 WorkbookFormatVersion = 1;

// A workbook file or buffer that cannot be read or written.
class WorkbookFormatError : public svc::TAppError {
public:
    explicit WorkbookFormatError(const QString &message) : svc::TAppError(svc::TErrorKind::File, message) { }
};

QByteArray SaveWorkbook(const Workbook &book);
// Replaces the workbook by the one in the buffer and clears its modified
// flag; throws WorkbookFormatError and leaves the workbook as it was.
void LoadWorkbook(Workbook &book, const QByteArray &bytes);
void OpenFile(Workbook &book, const QString &fileName);
// Writes the workbook to a file (replacing it only once complete).
void SaveFile(const Workbook &book, const QString &fileName);

} // namespace sheet
