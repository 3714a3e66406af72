// The archive inside a package: a zip whose entries are encrypted with
// AES-256 under the system's one archive password, made and read in-process.
// Entries are plain file names without folders; reading refuses anything
// else (absolute paths, "..", links, folders) before writing a byte.
#pragma once

#include <QString>
#include <QStringList>

namespace packages {

class TPackageArchive {
public:
    // Makes archivePath from the regular files of folder whose names match
    // one of the patterns ("*.xml"), stored under their base names. The
    // archive appears only when complete; on any failure (an unreadable
    // source, a full disk) nothing is left at archivePath and TPackageError
    // is thrown. An existing file at archivePath is replaced.
    static void Create(
        const QString &archivePath, const QString &folder, const QStringList &patterns = {QStringLiteral("*.xml")});

    // Extracts every entry of archivePath into folder, which must exist.
    // Refuses (TPackageError, and the files written so far are removed) an
    // entry that is not a regular file, whose name has a folder part, is
    // absolute or "..", that holds data not encrypted with the system's password, that
    // exists in folder already, and any archive that is corrupt, truncated
    // or made under another password. Returns the names extracted.
    static QStringList Extract(const QString &archivePath, const QString &folder);
};

} // namespace packages
