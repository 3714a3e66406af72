// Exporting a list grid to a file the user names: an Excel workbook, rich
// text, plain text, comma separated values or an HTML page, chosen by the
// save dialog's filter entry.
#pragma once

#include "platform/FileChooser.h"
#include "platform/GridRows.h"

#include <QAbstractItemModel>
#include <optional>
#include "platform/AppError.h"

namespace svc {

// In the order of the save dialog's entries.
enum class TExportFormat { Xlsx, Rtf, Txt, Csv, Htm };

class TExportError : public TAppError {
public:
    explicit TExportError(const QString &message) : TAppError(TErrorKind::File, message) {}
};

// The save dialog's filter entries, one per format in TExportFormat order.
QStringList ExportFilters();
// "xlsx", "rtf", "txt", "csv" or "htm".
QString ExportExtension(TExportFormat format);
// The name as it is when it ends in "." + the format's extension (any
// letter case), otherwise with that appended.
QString WithExportExtension(const QString &fileName, TExportFormat format);

// Writes the titles and every row in the format as the rows come, telling
// written the rows so far (its false cancels with TAppError Cancelled); a
// failed write throws TExportError. A failed or cancelled write leaves no
// partial file and an earlier file of the name as it was.
void WriteGrid(IGridRows &rows, TExportFormat format, const QString &fileName, const TGridRowsWritten &written = {});
// The titles and every row of the grid's model.
void WriteGrid(const QAbstractItemModel &grid, TExportFormat format, const QString &fileName);

// The file the save dialog names, with the chosen format's extension, or
// nothing when the dialog was cancelled.
struct TExportTarget {
    QString FileName;
    TExportFormat Format;
};
std::optional<TExportTarget> ChooseExportFile(IFileChooser &chooser, const QString &folder = {});

// Runs the save dialog and writes the grid in the chosen format; returns the
// file written, or nothing when the dialog was cancelled.
std::optional<QString> ExportGrid(const QAbstractItemModel &grid, IFileChooser &chooser, const QString &folder = {});

} // namespace svc
