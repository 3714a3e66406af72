#include "platform/CompleteFile.h"

#include "platform/GridExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace svc {

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

[[noreturn]] void fail(const QString &fileName, const QString &why)
{
    throw TExportError(QStringLiteral("无法写入文件%1：%2").arg(QDir::toNativeSeparators(fileName), why));
}

// Removes the temporary file on every way out but the rename.
class TemporaryName {
public:
    explicit TemporaryName(QString name) : m_name(std::move(name)) { }
    ~TemporaryName()
    {
        if (!m_name.isEmpty())
            QFile::remove(m_name);
    }
    TemporaryName(const TemporaryName &) = delete;
    TemporaryName &operator=(const TemporaryName &) = delete;

    const QString &name() const { return m_name; }
    void release() { m_name.clear(); }

private:
    QString m_name;
};

// The temporary file's name keeps the target's suffix, which some writers
// go by (a PDF printer, a converter).
QString temporaryPattern(const QFileInfo &target)
{
    const QString suffix = target.suffix();
    return target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() + QStringLiteral("-XXXXXX")
        + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

// On disk before the rename, so that a crash cannot leave the new name
// holding an empty or partial file.
void flushToDisk(const QString &partName, const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(partName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(fileName, systemError());
    const bool synced = ::fsync(fd) == 0;
    const QString why = synced ? QString() : systemError();
    ::close(fd);
    if (!synced)
        fail(fileName, why);
}

} // namespace

void WriteCompleteFile(const QString &fileName, const std::function<void(const QString &partName)> &write)
{
    const QFileInfo target(fileName);
    if (target.fileName().isEmpty())
        fail(fileName, QStringLiteral("没有文件名"));
    if (target.isDir())
        fail(fileName, QStringLiteral("这是一个文件夹"));
    if (!target.absoluteDir().exists())
        fail(fileName, QStringLiteral("文件夹%1不存在").arg(QDir::toNativeSeparators(target.absolutePath())));
    QString partName;
    {
        // Made private to its owner from the first byte; a writer that
        // truncates it by name keeps that mode.
        QTemporaryFile part(temporaryPattern(target));
        part.setAutoRemove(false);
        if (!part.open())
            fail(fileName, part.errorString());
        partName = part.fileName();
    }
    TemporaryName part(partName);
    write(part.name());
    const QFileInfo written(part.name());
    if (!written.exists())
        fail(fileName, QStringLiteral("没有写出文件"));
    if (written.size() == 0)
        fail(fileName, QStringLiteral("文件是空的"));
    if (!QFile::setPermissions(part.name(), QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(fileName, QStringLiteral("无法设置文件的权限"));
    flushToDisk(part.name(), fileName);
    if (std::rename(QFile::encodeName(part.name()).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
        != 0)
        fail(fileName, systemError());
    part.release();
}

void WriteCompleteStream(const QString &fileName, const std::function<void(QIODevice &out)> &write)
{
    WriteCompleteFile(fileName, [&](const QString &partName) {
        QFile out(partName);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(fileName, out.errorString());
        write(out);
        if (!out.flush() || out.error() != QFileDevice::NoError)
            fail(fileName, out.errorString());
        out.close();
        if (out.error() != QFileDevice::NoError)
            fail(fileName, out.errorString());
    });
}

} // namespace svc
