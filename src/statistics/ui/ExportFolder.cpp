/*
 * Builds the export path "信息输出/名册" under the program folder and creates it with any missing
 * parents; when that fails it shows an error box and returns nothing.
 */
#include "statistics/ui/ExportFolder.h"

#include "platform/UiService.h"

#include <QDir>

namespace stats {

std::optional<QString> ExportFolder(IUiService &ui, const QString &programFolder)
{
    const QString folder = QDir(programFolder).filePath(QStringLiteral("信息输出/名册"));
    if (QDir().mkpath(folder))
        return folder;
    ui.message(IUiService::caption(), QStringLiteral("导出文件失败,请重试！"), IUiService::Buttons::Ok,
        IUiService::Icon::Error);
    return std::nullopt;
}

} // namespace stats
