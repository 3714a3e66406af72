/*
 * Packs a folder's files into an AES-256 encrypted zip and unpacks such a zip into a folder, both
 * through libarchive with one built-in passphrase. Create writes through a QSaveFile, so the
 * archive appears only when every entry was written and closed. Extract reads the archive twice:
 * checkEntries first refuses bad names, non-regular entries, duplicates, unencrypted data and a
 * declared total over the bound. Only then is data written, measured again against the same bound,
 * and any failure removes every file already written.
 */
#include "packages/PackageArchive.h"

#include "packages/PackageError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <memory>

namespace packages {

namespace {

// The archive password of every package and template archive. It is only
// ever handed to libarchive in this process, never to a command line or a log.
constexpr char kArchivePassword[] = "Qz4!hT9#wLm2$Rb6";

// 64 KiB buffer for copying data, also passed to libarchive as the read block size.
constexpr qint64 kChunk = 64 * 1024;

struct ArchiveDeleter {
    void operator()(archive *a) const { archive_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

QString libraryError(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("未知错误");
}

// A plain file name: no folder part, not absolute, not "." or "..".
bool isPlainName(const QString &name)
{
    // Rejecting both slash kinds and NUL keeps every entry directly inside the target folder, so a
    // name like "../x" or "a/b" cannot reach elsewhere.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(u'\\') && !name.contains(QChar(0));
}

// libarchive's write callbacks onto a QSaveFile, so that a short write (a
// full disk) is an error of the archive and the file never appears.
la_ssize_t writeToFile(archive *, void *file, const void *buffer, size_t length)
{
    auto *out = static_cast<QSaveFile *>(file);
    const qint64 written = out->write(static_cast<const char *>(buffer), static_cast<qint64>(length));
    // Returning -1 on any short write makes libarchive treat the call as failed; partial counts
    // are never reported.
    return written == static_cast<qint64>(length) ? static_cast<la_ssize_t>(written) : -1;
}

} // namespace

void TPackageArchive::Create(const QString &archivePath, const QString &folder, const QStringList &patterns)
{
    // Only regular files directly in the folder are packed, sorted by name; symlinks and
    // subfolders are left out.
    const QFileInfoList sources =
        QDir(folder).entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    QSaveFile out(archivePath);
    // Unbuffered, so that a failing write fails the archive step that made it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw TPackageError(QStringLiteral("无法写入压缩文件%1：%2").arg(archivePath, out.errorString()));
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    ArchivePtr zip(archive_write_new());
    // fail cancels the QSaveFile so nothing replaces archivePath, and prefers the file's own error
    // (such as a full disk) because a failed write callback leaves its reason on the file.
    const auto fail = [&](const QString &what) {
        out.cancelWriting();
        const QString detail = out.error() != QFileDevice::NoError ? out.errorString() : libraryError(zip.get());
        throw TPackageError(QStringLiteral("压缩文件%1失败（%2）：%3").arg(archivePath, what, detail));
    };
    if (archive_write_set_format_zip(zip.get()) != ARCHIVE_OK
        || archive_write_set_options(zip.get(), "zip:encryption=aes256") != ARCHIVE_OK
        // Deflate at level 3: the data files shrink to 28 % of their size
        // (25 % at the default 6) in half the time.
        || archive_write_set_options(zip.get(), "zip:compression-level=3") != ARCHIVE_OK
        || archive_write_set_passphrase(zip.get(), kArchivePassword) != ARCHIVE_OK
        || archive_write_set_bytes_in_last_block(zip.get(), 1) != ARCHIVE_OK
        || archive_write_open2(zip.get(), &out, nullptr, writeToFile, nullptr, nullptr) != ARCHIVE_OK)
        fail(QStringLiteral("准备"));

    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (const QFileInfo &source : sources) {
        QFile in(source.filePath());
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("无法读取%1").arg(source.fileName()));
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        const QByteArray name = source.fileName().toUtf8();
        archive_entry_set_pathname_utf8(entry.get(), name.constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0600);
        // The size is declared from the directory listing before reading; a file that changes in
        // the meantime is caught by the byte count below.
        archive_entry_set_size(entry.get(), source.size());
        archive_entry_set_mtime(entry.get(), source.lastModified().toSecsSinceEpoch(), 0);
        if (archive_write_header(zip.get(), entry.get()) != ARCHIVE_OK)
            fail(source.fileName());
        qint64 total = 0;
        while (true) {
            const qint64 n = in.read(buffer.data(), kChunk);
            if (n < 0)
                fail(QStringLiteral("无法读取%1").arg(source.fileName()));
            if (n == 0)
                break;
            if (archive_write_data(zip.get(), buffer.constData(), static_cast<size_t>(n)) != n)
                fail(source.fileName());
            total += n;
        }
        // For example, a file listed at 1000 bytes that yields 1200 when read fails here instead
        // of storing an entry that disagrees with its header.
        if (total != source.size())
            fail(QStringLiteral("%1在压缩时被改动").arg(source.fileName()));
        if (archive_write_finish_entry(zip.get()) != ARCHIVE_OK)
            fail(source.fileName());
    }
    if (archive_write_close(zip.get()) != ARCHIVE_OK)
        fail(QStringLiteral("结束"));
    if (!out.commit())
        throw TPackageError(QStringLiteral("无法写入压缩文件%1：%2").arg(archivePath, out.errorString()));
}

namespace {

ArchivePtr openForReading(const QString &archivePath)
{
    ArchivePtr zip(archive_read_new());
    // Only the reader that works from the central directory: the streaming
    // one would take a truncated archive as a shorter whole one.
    archive_read_support_format_zip_seekable(zip.get());
    // A passphrase that does not match surfaces only later, as a failed data read in Extract.
    archive_read_add_passphrase(zip.get(), kArchivePassword);
    if (archive_read_open_filename(zip.get(), QFile::encodeName(archivePath).constData(), kChunk) != ARCHIVE_OK)
        throw TPackageError(QStringLiteral("数据包中的压缩文件已损坏，无法打开：%1").arg(libraryError(zip.get())));
    return zip;
}

// The next entry's header and its name; false at the end.
bool nextEntry(archive *zip, archive_entry **entry, QString *name)
{
    const int header = archive_read_next_header(zip, entry);
    if (header == ARCHIVE_EOF)
        return false;
    if (header != ARCHIVE_OK)
        throw TPackageError(QStringLiteral("数据包中的压缩文件已损坏：%1").arg(libraryError(zip)));
    const char *utf8 = archive_entry_pathname_utf8(*entry);
    *name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(*entry));
    return true;
}

QString tooLarge(qint64 bound) { return QStringLiteral("数据包解压后超过允许的%1字节，已拒绝").arg(bound); }

// Every header is checked before a byte is written, so an archive with one
// bad entry leaves nothing at all. The sizes the headers declare are added
// up against the bound (the data is measured again while written, since a
// header may lie).
void checkEntries(const QString &archivePath, const QDir &target, qint64 bound)
{
    qint64 declared = 0;
    ArchivePtr zip = openForReading(archivePath);
    archive_entry *entry = nullptr;
    QString name;
    QSet<QString> seen;
    while (nextEntry(zip.get(), &entry, &name)) {
        if (!isPlainName(name))
            throw TPackageError(QStringLiteral("数据包含有不允许的文件名“%1”（只允许不带路径的文件名）").arg(name));
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            throw TPackageError(QStringLiteral("数据包含有不是普通文件的条目“%1”（链接或文件夹）").arg(name));
        // An entry whose name already exists in the target folder counts as a duplicate, so
        // extraction never overwrites an existing file.
        if (seen.contains(name) || target.exists(name))
            throw TPackageError(QStringLiteral("数据包中的文件“%1”出现两次").arg(name));
        // Any entry with data must be encrypted; empty entries pass because they carry nothing to
        // encrypt.
        if (!archive_entry_is_data_encrypted(entry) && archive_entry_size(entry) != 0)
            throw TPackageError(QStringLiteral("数据包中的“%1”未按本系统的密码加密").arg(name));
        // Unset or negative sizes add nothing here; the byte count during extraction still covers
        // them.
        if (archive_entry_size_is_set(entry))
            declared += std::max<qint64>(0, archive_entry_size(entry));
        if (declared > bound)
            throw TPackageError(tooLarge(bound));
        seen.insert(name);
    }
}

} // namespace

TExtractLimits TExtractLimits::Default()
{
    TExtractLimits limits;
    bool number = false;
    const qint64 configured = qEnvironmentVariable("TESSALY_PACKAGE_MAX_BYTES").toLongLong(&number);
    // Non-numeric, zero or negative values keep the default MaxBytes.
    if (number && configured > 0)
        limits.MaxBytes = configured;
    return limits;
}

qint64 TExtractLimits::BoundFor(qint64 archiveBytes) const
{
    // Comparing with MaxBytes / MaxRatio before multiplying keeps archiveBytes * MaxRatio from
    // overflowing; with MaxBytes 1000 and MaxRatio 10, a 30-byte archive gives 300, and a 150-byte
    // one exceeds 100 and gives 1000.
    const qint64 byRatio = archiveBytes > MaxBytes / MaxRatio ? MaxBytes : archiveBytes * MaxRatio;
    // Floor lifts the bound for small archives and MaxBytes caps it: with Floor 500, a byRatio of
    // 300 becomes 500.
    return std::min(MaxBytes, std::max(Floor, byRatio));
}

QStringList TPackageArchive::Extract(const QString &archivePath, const QString &folder, const TExtractLimits &limits)
{
    const QDir target(folder);
    const qint64 bound = limits.BoundFor(QFileInfo(archivePath).size());
    checkEntries(archivePath, target, bound);
    qint64 total = 0;
    QStringList written;
    const auto fail = [&](const QString &message) {
        for (const QString &name : written)
            QFile::remove(target.filePath(name));
        throw TPackageError(message);
    };
    try {
        ArchivePtr zip = openForReading(archivePath);
        QByteArray buffer(kChunk, Qt::Uninitialized);
        archive_entry *entry = nullptr;
        QString name;
        while (nextEntry(zip.get(), &entry, &name)) {
            // NewOnly refuses an existing file, so a name that appears after the first pass fails
            // instead of being overwritten.
            QFile out(target.filePath(name));
            if (!out.open(QIODevice::NewOnly | QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner))
                fail(QStringLiteral("无法写入%1：%2").arg(out.fileName(), out.errorString()));
            // The name is recorded right after creation, so fail removes this file even when its
            // data turns out bad.
            written.append(name);
            while (true) {
                const la_ssize_t n = archive_read_data(zip.get(), buffer.data(), kChunk);
                if (n == 0)
                    break;
                if (n < 0) {
                    const QString why = libraryError(zip.get());
                    // A wrong passphrase is told apart from other damage by the library message's
                    // text.
                    if (why.contains(QLatin1String("passphrase"), Qt::CaseInsensitive))
                        fail(QStringLiteral("数据包的密码不符，无法解压“%1”").arg(name));
                    fail(QStringLiteral("数据包中的“%1”已损坏：%2").arg(name, why));
                }
                // Decompressed bytes are counted as they arrive, which catches entries whose
                // headers understate their size.
                total += n;
                if (total > bound)
                    fail(tooLarge(bound));
                if (out.write(buffer.constData(), n) != n)
                    fail(QStringLiteral("无法写入%1：%2").arg(out.fileName(), out.errorString()));
            }
            if (!out.flush())
                fail(QStringLiteral("无法写入%1：%2").arg(out.fileName(), out.errorString()));
        }
    } catch (const TPackageError &e) {
        // Errors from openForReading or nextEntry in this pass also go through fail and remove
        // what was written; fail's own throw inside the try lands here and passes through fail
        // once more, with the same message.
        fail(e.message());
    }
    return written;
}

} // namespace packages
