/*
 * Maps the save dialog's filter entries to export formats and writes a grid in the chosen one. The
 * dialog's filter index becomes the format, so the Formats table and TExportFormat must keep the
 * same order. Workbooks go to WriteXlsx; the text formats are streamed by WriteTextGrid through
 * WriteCompleteStream. ExportGrid runs the whole path: dialog, extension, write.
 */
#include "platform/GridExport.h"

#include "platform/CompleteFile.h"
#include "platform/GridFormats.h"
#include "platform/XlsxGrid.h"

#include <QFileInfo>
#include <array>

namespace svc {

namespace {

struct TFormatEntry {
    const char *Filter;
    const char *Extension;
};

// Entry n belongs to TExportFormat value n; a new format needs its entry at the matching position
// in both.
constexpr std::array<TFormatEntry, 5> Formats{{
    {"Microsoft Excel Workbook (*.xlsx)", "xlsx"},
    {"Rich Text Format (*.rtf)", "rtf"},
    {"Text files (*.txt)", "txt"},
    {"Comma separated values (*.csv)", "csv"},
    {"HTML file (*.htm)", "htm"},
}};

} // namespace

QStringList ExportFilters()
{
    QStringList filters;
    for (const TFormatEntry &entry : Formats)
        filters << QString::fromLatin1(entry.Filter);
    return filters;
}

QString ExportExtension(TExportFormat format)
{
    return QString::fromLatin1(Formats.at(std::size_t(format)).Extension);
}

QString WithExportExtension(const QString &fileName, TExportFormat format)
{
    const QString suffix = QLatin1Char('.') + ExportExtension(format);
    // The check ignores letter case, so with Csv "list.CSV" stays as it is while "list" becomes
    // "list.csv".
    return fileName.endsWith(suffix, Qt::CaseInsensitive) ? fileName : fileName + suffix;
}

void WriteGrid(IGridRows &rows, TExportFormat format, const QString &fileName, const TGridRowsWritten &written)
{
    if (format == TExportFormat::Xlsx) {
        WriteXlsx(rows, fileName, written);
        return;
    }
    WriteCompleteStream(fileName, [&](QIODevice &out) {
        // The file's name without its last suffix becomes the title, which only the HTML page
        // uses: "a.b.htm" gives "a.b".
        WriteTextGrid(rows, format, QFileInfo(fileName).completeBaseName(), out, written);
    });
}

void WriteGrid(const QAbstractItemModel &grid, TExportFormat format, const QString &fileName)
{
    TModelGridRows rows(grid);
    WriteGrid(rows, format, fileName);
}

std::optional<TExportTarget> ChooseExportFile(IFileChooser &chooser, const QString &folder)
{
    const std::optional<TChosenFile> chosen = chooser.saveFile(QStringLiteral("导出"), folder, ExportFilters());
    if (!chosen || chosen->FileName.isEmpty())
        return std::nullopt;
    // An index outside the table throws rather than falling back to some format.
    if (chosen->FilterIndex < 0 || chosen->FilterIndex >= int(Formats.size()))
        throw TExportError(QStringLiteral("未知的导出格式"));
    const auto format = TExportFormat(chosen->FilterIndex);
    return TExportTarget{WithExportExtension(chosen->FileName, format), format};
}

std::optional<QString> ExportGrid(const QAbstractItemModel &grid, IFileChooser &chooser, const QString &folder)
{
    const std::optional<TExportTarget> target = ChooseExportFile(chooser, folder);
    if (!target)
        return std::nullopt;
    WriteGrid(grid, target->Format, target->FileName);
    return target->FileName;
}

} // namespace svc
