/*
 * Maps each help topic to a numbered HTML page under the installation's help folder. When that
 * page is missing, it reports this through the UI service instead of returning the path.
 */
#include "platform/HelpTopics.h"

#include "platform/UiService.h"

#include <QDir>
#include <QFileInfo>

namespace svc {

namespace {

QString topicNumber(THelpTopic topic)
{
    switch (topic) {
    case THelpTopic::Organisations:
        return QStringLiteral("030000");
    case THelpTopic::Members:
        return QStringLiteral("040000");
    case THelpTopic::Applicants:
        return QStringLiteral("050000");
    case THelpTopic::ReportDesigner:
        return QStringLiteral("070100");
    case THelpTopic::SystemMaintenance:
        break;
    }
    // SystemMaintenance, and any value outside the listed cases, falls to 080000.
    return QStringLiteral("080000");
}

} // namespace

QString HelpPageFile(const QString &installationFolder, THelpTopic topic)
{
    return QDir(installationFolder).filePath(QStringLiteral("help/") + topicNumber(topic) + QStringLiteral(".html"));
}

QString HelpPageToShow(IUiService &ui, const QString &installationFolder, THelpTopic topic)
{
    const QString page = HelpPageFile(installationFolder, topic);
    // A folder or a missing path under the page's name fails isFile, so the caller gets an empty
    // string.
    if (QFileInfo(page).isFile())
        return page;
    ui.information(QStringLiteral("文件不存在或被破坏，请和服务商联系！"));
    return {};
}

} // namespace svc
