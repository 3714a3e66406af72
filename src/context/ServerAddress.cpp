/*
 * Reads and writes the ServerName key of statistics.ini. stored() loads the file again on every
 * call, and confirm() trims the address and passes it to TConfiguration::writeKey. Both report
 * problems to the user through the UI service.
 */
#include "context/ServerAddress.h"

#include "context/Configuration.h"
#include "platform/IniFile.h"
#include "platform/UiService.h"

#include <QDir>

namespace {
const QString kServerName = QStringLiteral("ServerName");
}

QString TServerAddress::stored() const
{
    IniFile ini(QDir(m_folder).filePath(QLatin1String(TConfiguration::FileName)));
    try {
        ini.load();
    } catch (const std::exception &) {
        return QStringLiteral("0");
    }
    return ini.value(QLatin1String(TConfiguration::Section), kServerName, QStringLiteral("0"));
}

bool TServerAddress::confirm(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty()) {
        m_ui.information(QStringLiteral("请先输入IP地址!"));
        return false;
    }
    try {
        TConfiguration::writeKey(m_folder, kServerName, trimmed);
    } catch (const std::exception &) {
        m_ui.information(QStringLiteral("写入ini文件失败！"));
        return false;
    }
    return true;
}
