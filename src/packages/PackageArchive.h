// The archive inside a package: a zip whose entries are encrypted with
// AES-256 under the system's one archive password, made and read in-process.
// Entries are plain file names without folders; reading refuses anything
// else (absolute paths, "..", links, folders) before writing a byte.
#pragma once

#include <QString>
#include <QStringList>

namespace packages {

// How much an archive may give when extracted: at most MaxRatio times the
// archive's own size (but always Floor), and never more than MaxBytes in
// all. Real data files deflate to about a quarter of their size, highly
// repetitive ones to a fiftieth; a bomb of blanks to a thousandth.
struct TExtractLimits {
    qint64 MaxRatio = 200;
    qint64 Floor = qint64(4) << 20;
    qint64 MaxBytes = qint64(8) << 30;

    // The defaults, with MaxBytes taken from TESSALY_PACKAGE_MAX_BYTES when
    // that holds a positive number (an installation with smaller disks, and
    // the tests, lower it).
    static TExtractLimits Default();
    // The bound for an archive of archiveBytes.
    qint64 BoundFor(qint64 archiveBytes) const;
};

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
    // or made under another password. Refuses too, as soon as it is known
    // (from the headers, else while the data is written), an archive that
    // gives more than limits allow, so that neither the disk nor the parser
    // after it meets more than the bound. Returns the names extracted.
    static QStringList Extract(
        const QString &archivePath, const QString &folder, const TExtractLimits &limits = TExtractLimits::Default());
};

} // namespace packages
