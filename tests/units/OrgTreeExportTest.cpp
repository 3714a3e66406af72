// The export package's file name made from a unit name stays one plain file
// in the export folder, whatever the name holds.
#include "units/OrgTreeExport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(OrgTreeExportTest, TheUnitNameBecomesOnePlainFileInTheExportFolder)
{
    // A fixed date, so the date part of each expected name, written yyyy.MM.dd, is known.
    const QDate day(2026, 3, 9);
    const QString folder = QStringLiteral("/inst");
    const struct {
        QString name;
        QString file;
    } cases[] = {
        {QStringLiteral("中共清河市委员会"), QStringLiteral("中共清河市委员会_导出信息_2026.03.09.rar")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd_导出信息_2026.03.09.rar")},
        {QStringLiteral("a\\b:c*d?e\"f<g>h|i"), QStringLiteral("a_b_c_d_e_f_g_h_i_导出信息_2026.03.09.rar")},
        {QStringLiteral("..."), QStringLiteral("组织_导出信息_2026.03.09.rar")},
        {QStringLiteral(" 支部 . "), QStringLiteral("支部_导出信息_2026.03.09.rar")},
        {QStringLiteral("第一\n支部"), QStringLiteral("第一_支部_导出信息_2026.03.09.rar")},
        {QString(), QStringLiteral("组织_导出信息_2026.03.09.rar")},
    };
    for (const auto &c : cases) {
        const QString path = records::OrgTreeExportFile(folder, c.name, day);
        EXPECT_EQ(QFileInfo(path).fileName(), c.file) << c.name.toStdString();
        // Whatever the name holds, the file sits directly in the fixed export subfolder under the
        // given folder.
        EXPECT_EQ(QFileInfo(path).path(), QStringLiteral("/inst/信息输出/组织树导出")) << c.name.toStdString();
    }
}
