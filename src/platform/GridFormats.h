// The text formats of a grid export, rendered to the bytes of the file. All
// are UTF-8 (the RTF as Unicode escapes), so any Chinese name survives.
#pragma once

#include "platform/GridRows.h"
#include "platform/GridTable.h"

#include <QIODevice>

#include <QByteArray>

namespace svc {

enum class TExportFormat;

// Writes the rows in a text format (not Xlsx) to the device as they come,
// telling written the rows so far after each part (its false cancels with
// TAppError Cancelled). A failed write throws TExportError. The title is
// the HTML page's.
void WriteTextGrid(IGridRows &rows, TExportFormat format, const QString &title, QIODevice &out,
    const TGridRowsWritten &written = {});

// Tab-separated lines with a byte-order mark; tabs and line breaks inside a
// value become blanks so every row stays one line.
QByteArray RenderTxt(const TGridTable &table);

// RFC 4180 with a byte-order mark, which spreadsheet programs need to read
// UTF-8: comma-separated, CRLF lines, quoted where a value needs it.
QByteArray RenderCsv(const TGridTable &table);

// An HTML page holding one table, the titles as header cells.
QByteArray RenderHtm(const TGridTable &table, const QString &title);

// A rich text document holding one table, the title row in bold.
QByteArray RenderRtf(const TGridTable &table);

} // namespace svc
