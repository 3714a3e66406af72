// A file the program writes appears only when complete: whatever goes wrong
// while it is written, an earlier file of the name stays as it was and no
// temporary file is left in the folder.
#include "platform/AppError.h"
#include "platform/CompleteFile.h"
#include "platform/GridExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Reads the whole file; a marker that matches no expected content stands in when the file is
// missing or unreadable.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

// Only the permission bits, the lower twelve of st_mode; 0 when stat fails.
unsigned modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? unsigned(status.st_mode & 07777) : 0u;
}

// Every entry of the folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are included so that a dot-named temporary file would show too.
    // Sorting by name lets two lists compare equal.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct FailureCase {
    const char *what;
    QString target;                                  // relative to the folder
    std::function<void(const QString &part)> write;  // the writer
    svc::TErrorKind kind;
    const char *messagePart;                         // in the message the user sees
};

TEST(CompleteFileTest, AFailureOrACancelLeavesTheEarlierFileAndNoTemporaryFile)
{
    // Writes a cut-off word, as an unfinished file would hold.
    const auto half = [](const QString &part) { writeText(part, "half a wor"); };
    const std::vector<FailureCase> cases = {
        {"the writer fails after writing half", QStringLiteral("out.xlsx"),
            [&](const QString &part) {
                half(part);
                throw svc::TExportError(QStringLiteral("磁盘已满"));
            },
            svc::TErrorKind::File, "磁盘已满"},
        {"the user cancels after half", QStringLiteral("out.xlsx"),
            [&](const QString &part) {
                half(part);
                throw svc::TAppError(svc::TErrorKind::Cancelled, QStringLiteral("导出已取消"));
            },
            svc::TErrorKind::Cancelled, "导出已取消"},
        {"the writer writes nothing", QStringLiteral("out.xlsx"), [](const QString &) {}, svc::TErrorKind::File,
            "文件是空的"},
        {"the writer takes its file away", QStringLiteral("out.xlsx"),
            [](const QString &part) { QFile::remove(part); }, svc::TErrorKind::File, "没有写出文件"},
        {"the target is a folder", QStringLiteral("folder"), half, svc::TErrorKind::File, "这是一个文件夹"},
        {"the target's folder is missing", QStringLiteral("missing/out.xlsx"), half, svc::TErrorKind::File,
            "不存在"},
    };
    // Each case gets a fresh folder with an earlier out.xlsx and a subfolder named folder, and the
    // entry list is taken before the write.
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString earlier = folder.filePath(QStringLiteral("out.xlsx"));
        writeText(earlier, "earlier");
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
        const QStringList before = entriesOf(folder.path());
        bool written = false;
        try {
            // The writer gets the path of a part file and must leave it complete. Any failure,
            // including an empty or vanished part file with no throw, must come out as TAppError
            // of the case's kind.
            svc::WriteCompleteFile(folder.filePath(c.target), c.write);
            written = true;
        } catch (const svc::TAppError &error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.messagePart))) << error.message().toStdString();
        }
        EXPECT_FALSE(written) << "reported as written";
        EXPECT_EQ(contentOf(earlier), QByteArray("earlier"));
        // The entry list is unchanged: no part file is left, and the folder target is still a
        // folder.
        EXPECT_EQ(entriesOf(folder.path()), before);
    }
}

TEST(CompleteFileTest, AStreamThatFailsLeavesTheEarlierFileAndNoTemporaryFile)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("out.csv"));
    writeText(target, "earlier");
    // The stream form hands the writer a QIODevice. A throw after one line leaves the target as it
    // was and no other entry in the folder.
    EXPECT_THROW(svc::WriteCompleteStream(target,
                     [](QIODevice &out) {
                         out.write("a,b\n");
                         throw svc::TAppError(svc::TErrorKind::Cancelled, QStringLiteral("导出已取消"));
                     }),
        svc::TAppError);
    EXPECT_EQ(contentOf(target), QByteArray("earlier"));
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("out.csv")});
}

// The new file replaces the earlier one whole and is its owner's only,
// whatever mode the earlier one had.
TEST(CompleteFileTest, AFinishedFileReplacesTheEarlierOneAndIsPrivate)
{
    QTemporaryDir folder;
    // The first pass writes over an existing file; the second writes a name that does not exist
    // yet.
    for (const bool earlierFile : {true, false}) {
        SCOPED_TRACE(earlierFile ? "over an earlier file" : "a new file");
        const QString target = folder.filePath(earlierFile ? QStringLiteral("a.csv") : QStringLiteral("b.csv"));
        if (earlierFile) {
            writeText(target, "earlier and longer");
            // The earlier file is made mode 0604 (owner read and write, others read), which the
            // new file must not inherit.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        }
        QString partSeen;
        svc::WriteCompleteFile(target, [&](const QString &part) {
            partSeen = part;
            // The part file sits in the target's folder, so its final step is a rename within one
            // folder.
            EXPECT_EQ(QFileInfo(part).absolutePath(), QFileInfo(target).absolutePath()) << "renamed across folders";
            // The part file is already 0600 when the writer first receives it.
            EXPECT_EQ(modeOf(part), 0600u) << "private from its first byte";
            writeText(part, "new");
        });
        EXPECT_EQ(contentOf(target), QByteArray("new"));
        EXPECT_EQ(modeOf(target), 0600u);
        // After the rename the part file's name no longer exists.
        EXPECT_FALSE(QFileInfo::exists(partSeen));
    }
    EXPECT_EQ(entriesOf(folder.path()), (QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv")}));
}

} // namespace
