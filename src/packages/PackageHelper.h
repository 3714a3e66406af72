// The container file of a package: the descriptor's length N as a signed
// 32-bit little-endian number, the N bytes of the descriptor document, then
// the archive. Its operations never leave a half-written file and never
// write beside the user's files under names of their own.
#pragma once

#include "packages/PackageInfo.h"

#include <QString>

namespace packages {

class TPackageHelper {
public:
    // The largest descriptor a container may hold.
    static constexpr qint64 MaxDescriptorSize = 1024 * 1024;

    // Joins descriptor "<base>.xml" and archive "<base>.rar" into the
    // container "<base>.rar": written aside under a unique name, renamed
    // into place when complete, and only then the descriptor file is
    // removed. Throws TPackageError; both inputs are left as they were.
    static void AttachDescriptor(const QString &xmlPath);

    // Joins a descriptor document and an archive file into containerPath,
    // replacing it only when the container is complete.
    static void WriteContainer(const QString &containerPath, const QByteArray &descriptor, const QString &archivePath);

    // Copies the archive part of the container to archivePath (a file in the
    // caller's private folder). Throws TPackageError.
    static void ExtractArchive(const QString &containerPath, const QString &archivePath);

    // Reads the descriptor of the container: false, with the reason in
    // *why, when the file cannot be read, is too short, gives a negative
    // length, a length beyond the file or above MaxDescriptorSize, or bytes
    // that are no descriptor document; descriptor is then left as it was.
    static bool ReadDescriptor(const QString &containerPath, TPackageInfo &descriptor, QString *why = nullptr);

    // The descriptor's length and bytes; throws TPackageError for the
    // reasons ReadDescriptor gives false.
    static QByteArray DescriptorBytes(const QString &containerPath);
};

} // namespace packages
