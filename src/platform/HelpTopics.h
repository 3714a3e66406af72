// The help pages of the screens. Each topic of the original help file
// ("help.chm::/html/030000.htm") is an HTML page of the same number in the
// installation's help folder ("help/030000.html").
#pragma once

#include <QString>

class IUiService;

namespace svc {

enum class THelpTopic { Organisations, Members, Applicants, ReportDesigner, SystemMaintenance };

// The page file of a topic under an installation folder.
QString HelpPageFile(const QString &installationFolder, THelpTopic topic);

// The page file of the topic to show; when it is missing, empty after
// "文件不存在或被破坏，请和服务商联系！" was shown through the UI service.
QString HelpPageToShow(IUiService &ui, const QString &installationFolder, THelpTopic topic);

} // namespace svc
