#include "platform/GridExport.h"

#include "platform/GridFormats.h"
#include "platform/XlsxGrid.h"

#include <QFileInfo>
#include <QSaveFile>
#include <array>

namespace svc {

namespace {

struct TFormatEntry {
    const char *Filter;
    const char *Extension;
};

constexpr std::array<TFormatEntry, 5> Formats{{
    {"Microsoft Excel Workbook (*.xlsx)", "xlsx"},
    {"Rich Text Format (*.rtf)", "rtf"},
    {"Text files (*.txt)", "txt"},
    {"Comma separated values (*.csv)", "csv"},
    {"HTML file (*.htm)", "htm"},
}};

void saveBytes(const QByteArray &bytes, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TExportError(QStringLiteral("无法写入文件%1：%2").arg(fileName, file.errorString()));
}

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
    return fileName.endsWith(suffix, Qt::CaseInsensitive) ? fileName : fileName + suffix;
}

void WriteGrid(const QAbstractItemModel &grid, TExportFormat format, const QString &fileName)
{
    const TGridTable table = TGridTable::FromModel(grid);
    switch (format) {
    case TExportFormat::Xlsx:
        WriteXlsx(table, fileName);
        return;
    case TExportFormat::Rtf:
        saveBytes(RenderRtf(table), fileName);
        return;
    case TExportFormat::Txt:
        saveBytes(RenderTxt(table), fileName);
        return;
    case TExportFormat::Csv:
        saveBytes(RenderCsv(table), fileName);
        return;
    case TExportFormat::Htm:
        saveBytes(RenderHtm(table, QFileInfo(fileName).completeBaseName()), fileName);
        return;
    }
}

std::optional<QString> ExportGrid(const QAbstractItemModel &grid, IFileChooser &chooser, const QString &folder)
{
    const std::optional<TChosenFile> chosen = chooser.saveFile(QStringLiteral("导出"), folder, ExportFilters());
    if (!chosen || chosen->FileName.isEmpty())
        return std::nullopt;
    if (chosen->FilterIndex < 0 || chosen->FilterIndex >= int(Formats.size()))
        throw TExportError(QStringLiteral("未知的导出格式"));
    const auto format = TExportFormat(chosen->FilterIndex);
    const QString fileName = WithExportExtension(chosen->FileName, format);
    WriteGrid(grid, format, fileName);
    return fileName;
}

} // namespace svc
