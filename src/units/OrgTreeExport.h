// Where the organisation tree export puts its package: a file named after
// the unit in the export folder of the installation. The unit name is made
// a plain file name first, so no name leads outside that folder.
#pragma once

#include <QDate>
#include <QString>

namespace records {

// "<installation>/信息输出/组织树导出".
QString OrgTreeExportFolder(const QString &installationFolder);

// A unit name as one file-name component: path separators, the characters
// Windows refuses, control characters and leading or trailing dots and
// blanks become "_" or go; an empty result is "组织".
QString SafeFileNamePart(const QString &name);

// "<folder>/<unit name>_导出信息_<yyyy.MM.dd>.rar" with the name made safe.
QString OrgTreeExportFile(const QString &installationFolder, const QString &unitName, const QDate &date);

} // namespace records
