/*
 * Reads and writes the container format: a 4-byte little-endian length, the descriptor bytes, then
 * the archive bytes copied through in chunks. WriteContainer builds a container through QSaveFile,
 * so the target changes only on commit. AttachDescriptor uses WriteContainer to join a descriptor
 * file to the archive of the same base name in place, then deletes the descriptor. DescriptorBytes
 * and ExtractArchive both start with descriptorLength, which checks the length field against
 * MaxDescriptorSize and the file size before anything past it is read. ReadDescriptor wraps
 * DescriptorBytes and turns its TPackageError into false plus a reason.
 */
#include "packages/PackageHelper.h"

#include "packages/PackageError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace packages {

namespace {

// Copy buffer of 256 KiB, so a large archive is streamed rather than held in memory.
constexpr qint64 kChunk = 256 * 1024;

QString invalid(const QString &path, const QString &reason)
{
    return QStringLiteral("%1不是有效的数据包：%2").arg(path, reason);
}

// Copies the rest of in to out; false on a short read or write.
bool copyRest(QFile &in, QFileDevice &out)
{
    QByteArray buffer(kChunk, Qt::Uninitialized);
    // Copying starts at in's current position, so callers read or seek past the header first. A
    // read of 0 bytes is end of file and ends the copy with success.
    while (true) {
        const qint64 n = in.read(buffer.data(), kChunk);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out.write(buffer.constData(), n) != n)
            return false;
    }
}

// The length field of an open container, checked against the file.
qint32 descriptorLength(QFile &file)
{
    // The length field is the first four bytes; a file shorter than that cannot be a container.
    char head[4];
    if (file.read(head, 4) != 4)
        throw TPackageError(invalid(file.fileName(), QStringLiteral("文件不足4个字节")));
    // Decoded as signed, so a field with the top bit set gives a negative length, which is refused
    // just below.
    const qint32 length = qFromLittleEndian<qint32>(head);
    if (length < 0)
        throw TPackageError(invalid(file.fileName(), QStringLiteral("描述长度为负数（%1）").arg(length)));
    if (length > TPackageHelper::MaxDescriptorSize)
        throw TPackageError(invalid(file.fileName(),
            QStringLiteral("描述长度%1超过上限%2").arg(length).arg(TPackageHelper::MaxDescriptorSize)));
    // For a 100-byte file the largest accepted length is 96; a length of 97 is refused because 4 +
    // 97 > 100.
    if (4 + qint64(length) > file.size())
        throw TPackageError(invalid(file.fileName(), QStringLiteral("描述长度%1超出文件末尾").arg(length)));
    return length;
}

void openForReading(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw TPackageError(QStringLiteral("无法读取%1：%2").arg(file.fileName(), file.errorString()));
}

} // namespace

void TPackageHelper::WriteContainer(
    const QString &containerPath, const QByteArray &descriptor, const QString &archivePath)
{
    // Checked before any file is opened, so an oversized descriptor leaves containerPath
    // untouched.
    if (descriptor.size() > MaxDescriptorSize)
        throw TPackageError(QStringLiteral("描述文件过大（%1字节）").arg(descriptor.size()));
    QFile archive(archivePath);
    openForReading(archive);
    // QSaveFile writes to a temporary file and renames it only on commit. This is what lets
    // containerPath equal archivePath in AttachDescriptor: the old archive is still read while the
    // new container is built.
    QSaveFile out(containerPath);
    if (!out.open(QIODevice::WriteOnly))
        throw TPackageError(QStringLiteral("无法写入%1：%2").arg(containerPath, out.errorString()));
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    char head[4];
    qToLittleEndian<qint32>(static_cast<qint32>(descriptor.size()), head);
    // Header, then descriptor, then archive; the first step that fails stops the rest.
    const bool written =
        out.write(head, 4) == 4 && out.write(descriptor) == descriptor.size() && copyRest(archive, out);
    if (!written || !out.commit()) {
        // The output's own error is preferred; when it has none, the failure came from reading the
        // archive.
        const QString why = out.error() != QFileDevice::NoError ? out.errorString() : archive.errorString();
        out.cancelWriting();
        throw TPackageError(QStringLiteral("无法写入%1：%2").arg(containerPath, why));
    }
}

void TPackageHelper::AttachDescriptor(const QString &xmlPath)
{
    const QFileInfo info(xmlPath);
    // completeBaseName drops only the last suffix: /d/a.b.xml gives /d/a.b.rar.
    const QString base = info.dir().filePath(info.completeBaseName());
    const QString rarPath = base + QStringLiteral(".rar");
    QFile xml(xmlPath);
    openForReading(xml);
    // The size is checked before readAll, so an oversized file is not read into memory.
    if (xml.size() > MaxDescriptorSize)
        throw TPackageError(QStringLiteral("描述文件%1过大（%2字节）").arg(xmlPath).arg(xml.size()));
    const QByteArray descriptor = xml.readAll();
    xml.close();
    // Reads and writes the same path. The descriptor file is deleted only after the container has
    // been committed.
    WriteContainer(rarPath, descriptor, rarPath);
    if (!QFile::remove(xmlPath))
        throw TPackageError(QStringLiteral("数据包已生成，但无法删除描述文件%1").arg(xmlPath));
}

void TPackageHelper::ExtractArchive(const QString &containerPath, const QString &archivePath)
{
    QFile in(containerPath);
    openForReading(in);
    const qint32 length = descriptorLength(in);
    if (!in.seek(4 + qint64(length)))
        throw TPackageError(QStringLiteral("无法读取%1：%2").arg(containerPath, in.errorString()));
    QFile out(archivePath);
    // NewOnly refuses any existing archivePath, so no file already there is overwritten.
    if (!out.open(QIODevice::NewOnly | QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw TPackageError(QStringLiteral("无法写入%1：%2").arg(archivePath, out.errorString()));
    if (!copyRest(in, out) || !out.flush()) {
        const QString why = out.error() != QFileDevice::NoError ? out.errorString() : in.errorString();
        // The file is written directly rather than through QSaveFile, so on failure the partial
        // file is removed here.
        out.close();
        out.remove();
        throw TPackageError(QStringLiteral("无法写入%1：%2").arg(archivePath, why));
    }
}

QByteArray TPackageHelper::DescriptorBytes(const QString &containerPath)
{
    QFile in(containerPath);
    openForReading(in);
    const qint32 length = descriptorLength(in);
    // The position is just after the length field, so this reads exactly the descriptor; a short
    // read means the file shrank or failed since its size was checked.
    const QByteArray bytes = in.read(length);
    if (bytes.size() != length)
        throw TPackageError(QStringLiteral("无法读取%1：%2").arg(containerPath, in.errorString()));
    return bytes;
}

bool TPackageHelper::ReadDescriptor(const QString &containerPath, TPackageInfo &descriptor, QString *why)
{
    try {
        // FromBytes also throws TPackageError and assigns only on success, so descriptor keeps its
        // old contents whenever false is returned.
        descriptor.FromBytes(DescriptorBytes(containerPath));
        return true;
    } catch (const TPackageError &e) {
        if (why)
            *why = e.message();
        return false;
    }
}

} // namespace packages
