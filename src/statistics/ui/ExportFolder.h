// The folder exports of statistics go to: "信息输出/名册" below the program
// folder, made when missing.
#pragma once

#include <QString>
#include <optional>

class IUiService;

namespace stats {

// The folder, or nothing after the error box "导出文件失败,请重试！".
std::optional<QString> ExportFolder(IUiService &ui, const QString &programFolder);

} // namespace stats
