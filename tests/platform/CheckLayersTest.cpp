// scripts/check-layers on a small tree of its own: every form of include
// that runs against the libraries src/CMakeLists.txt declares is listed, and
// the includes the declarations allow are not.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Declarations in the form the script reads: each subsystem with the libraries it USES and a
// WINDOWS_USE list. The manage declaration runs onto a second line, so the script must read a
// declaration across lines. Entries such as Qt6::Sql and dbhost name nothing in the tree.
const char *const kDeclarations = R"(# the libraries of the tree
tessaly_subsystem(platform USES Qt6::Sql dbhost)
tessaly_subsystem(metadata USES tessaly_platform)
tessaly_subsystem(codes USES tessaly_metadata WINDOWS_USE tessaly_platform_ui)
tessaly_subsystem(sheet USES tessaly_platform)
tessaly_subsystem(manage USES tessaly_codes
  WINDOWS_USE tessaly_codes_ui Qt6::Charts)
)";

// The headers the includes below name.
const char *const kHeaders[] = {"platform/Database.h", "platform/ui/Dialogs.h", "metadata/Model.h", "codes/Codes.h",
    "codes/ui/Tree.h", "sheet/Sheet.h", "manage/Screen.h", "manage/ui/Window.h"};

// One file of the tree, holding the single include given, and the text the script should report
// for it.
struct IncludeCase {
    const char *file;    // under src/
    const char *include; // the line
    const char *report;  // in the script's line for the file; null when allowed
};

// metadata uses only platform, so an include of manage from metadata must be reported however it
// is spelled: quotes, angle brackets, a relative path, a .hpp file or extra spaces around the
// hash.
const IncludeCase kCases[] = {
    {"metadata/Upward.cpp", R"(#include "manage/Screen.h")", "manage is not among the libraries"},
    {"metadata/Angle.cpp", "#include <manage/Screen.h>", "manage is not among the libraries"},
    {"metadata/Relative.cpp", R"(#include "../manage/Screen.h")", "manage is not among the libraries"},
    {"metadata/Header.hpp", R"(#include "manage/Screen.h")", "manage is not among the libraries"},
    {"metadata/Spaced.cpp", R"(  #  include   "manage/ui/Window.h")", "core code includes windows"},
    {"codes/OwnWindowsNear.cpp", R"(#include "ui/Tree.h")", "core code includes its windows"},
    {"codes/OwnWindows.cpp", R"(#include "codes/ui/Tree.h")", "core code includes its windows"},
    {"codes/Sideways.cpp", R"(#include "sheet/Sheet.h")", "sheet is not among the libraries"},
    {"manage/LowerNotDeclared.cpp", R"(#include "sheet/Sheet.h")", "sheet is not among the libraries"},
    {"metadata/Windows.cpp", R"(#include "platform/ui/Dialogs.h")", "core code includes windows"},
    {"codes/ui/NotDeclared.cpp", R"(#include "sheet/Sheet.h")", "sheet is not among the libraries"},
    {"letters/Letter.cpp", R"(#include "platform/Database.h")", "not a subsystem declared"},
    {"codes/Unknown.cpp", R"(#include "letters/Letter.h")", "not a declared subsystem"},
    // Allowed: declared, reached through a declared library, own folder,
    // outside libraries, the programs.
    {"manage/ui/Declared.cpp", R"(#include "codes/ui/Tree.h")", nullptr},
    {"manage/Through.cpp", R"(#include "platform/Database.h")", nullptr},
    {"manage/ui/OwnCore.cpp", R"(#include "../Screen.h")", nullptr},
    {"codes/ui/Below.cpp", "#include <platform/ui/Dialogs.h>", nullptr},
    {"sheet/Qt.cpp", "#include <QString>", nullptr},
    {"sheet/Outside.cpp", R"(#include "gtest/gtest.h")", nullptr},
    {"main/Program.cpp", R"(#include "manage/ui/Window.h")", nullptr},
};

void writeFile(const QString &path, const QByteArray &text)
{
    // A failed ASSERT here only returns from this void helper; the test goes on, and later
    // expectations report the missing file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

struct ScriptRun {
    int exitCode = -1;
    QStringList lines;
};

// Runs the script in the source tree, on root or, for an empty root, with no argument. It waits up
// to 300000 ms and returns the exit code with each non-empty output line.
ScriptRun runScript(const QString &root)
{
    QProcess script;
    QStringList arguments;
    if (!root.isEmpty())
        arguments << root;
    script.start(QStringLiteral(TESSALY_SOURCE_DIR "/scripts/check-layers"), arguments);
    EXPECT_TRUE(script.waitForFinished(300000)) << script.errorString().toStdString();
    ScriptRun run;
    // A crash counts as -1, so it can never pass for exit code 0 or 1.
    run.exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    run.lines = QString::fromUtf8(script.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

TEST(CheckLayersTest, EveryFormOfAnIncludeAgainstTheDeclaredLibrariesIsListed)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString src = root.filePath(QStringLiteral("src"));
    writeFile(src + QStringLiteral("/CMakeLists.txt"), kDeclarations);
    for (const char *header : kHeaders)
        writeFile(src + u'/' + QString::fromUtf8(header), "#pragma once\n");
    for (const IncludeCase &c : kCases)
        writeFile(src + u'/' + QString::fromUtf8(c.file), QByteArray(c.include) + '\n');

    const ScriptRun run = runScript(root.path());
    // Exit code 1 means problems were found.
    EXPECT_EQ(run.exitCode, 1);
    int listed = 0;
    // Each file's lines are those starting with its path under src/ and a colon. An allowed file
    // must have none; any other file must have exactly one line, and it must contain the expected
    // report.
    for (const IncludeCase &c : kCases) {
        SCOPED_TRACE(c.file);
        QStringList lines;
        for (const QString &line : run.lines)
            if (line.startsWith(QString::fromUtf8(c.file) + u':'))
                lines << line;
        if (!c.report) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
            continue;
        }
        ++listed;
        ASSERT_EQ(lines.size(), 1) << run.lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.first().contains(QString::fromUtf8(c.report))) << lines.first().toStdString();
    }
    // The number of lines equals the number of reported cases, so the script lists nothing beyond
    // them, such as the headers.
    EXPECT_EQ(run.lines.size(), listed) << run.lines.join(u'\n').toStdString();
}

TEST(CheckLayersTest, TheSourcesAreClean)
{
    // Without an argument the script checks the program's own sources, which must give exit code 0
    // and no output.
    const ScriptRun run = runScript(QString());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, QStringList()) << run.lines.join(u'\n').toStdString();
}

} // namespace
