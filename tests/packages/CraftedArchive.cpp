/*
 * Provides helpers for the package tests. They write a zip with libarchive whose files, symbolic
 * links, hard links and folders appear exactly as listed, AES-256 encrypted when a passphrase is
 * given. They also read and write whole files and capture a folder as a sorted list of lines that
 * two snapshots can compare with ==. FileSizeLimit caps the size of files the process may write
 * for the lifetime of the object. Problems are reported through gtest assertions; an ASSERT in a
 * void helper returns from it at once.
 */
#include "CraftedArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <QRandomGenerator>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

void WriteCraftedZip(const QString &path, const QList<CraftedEntry> &entries, const QByteArray &passphrase)
{
    archive *zip = archive_write_new();
    archive_write_set_format_zip(zip);
    // An empty passphrase writes an unencrypted zip; otherwise the format option must be set
    // before the passphrase.
    if (!passphrase.isEmpty()) {
        ASSERT_EQ(archive_write_set_options(zip, "zip:encryption=aes256"), ARCHIVE_OK) << archive_error_string(zip);
        ASSERT_EQ(archive_write_set_passphrase(zip, passphrase.constData()), ARCHIVE_OK);
    }
    ASSERT_EQ(archive_write_open_filename(zip, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const CraftedEntry &e : entries) {
        archive_entry *entry = archive_entry_new();
        // Entries are written in list order. For links, `content` holds the target path rather
        // than data.
        archive_entry_set_pathname_utf8(entry, e.name.toUtf8().constData());
        archive_entry_set_perm(entry, 0644);
        switch (e.kind) {
        case CraftedEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.content.size());
            break;
        case CraftedEntry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.content.constData());
            break;
        case CraftedEntry::Hardlink:
            // A hard link entry is typed as a regular file that points at another path, and it
            // gets no data, since only File entries are written below.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.content.constData());
            break;
        case CraftedEntry::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        }
        ASSERT_EQ(archive_write_header(zip, entry), ARCHIVE_OK) << archive_error_string(zip);
        // Only non-empty files get data, and the byte count written must equal the size set in the
        // header.
        if (e.kind == CraftedEntry::File && !e.content.isEmpty()) {
            ASSERT_EQ(archive_write_data(zip, e.content.constData(), e.content.size()), e.content.size());
        }
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(zip), ARCHIVE_OK) << archive_error_string(zip);
    archive_write_free(zip);
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList FolderState(const QString &path)
{
    QStringList state;
    // Hidden and system entries are included, and every level below `path` is walked.
    QDirIterator it(
        path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString line = QDir(path).relativeFilePath(info.filePath());
        // Links are tested first, so a link is listed by its target rather than by the file it
        // points to. A file gives a line such as "sub/a.txt 5 <sha256 hex>", and a folder gives
        // only its path.
        if (info.isSymLink())
            line += QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isFile())
            line += QStringLiteral(" %1 %2")
                        .arg(info.size())
                        .arg(QString::fromLatin1(
                            QCryptographicHash::hash(ReadBytes(info.filePath()), QCryptographicHash::Sha256).toHex()));
        state.append(line);
    }
    // The lines are sorted because the iteration order is not fixed, so equal trees give equal
    // lists.
    state.sort();
    return state;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process; the old handler is kept for the destructor.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_current = qint64(limit.rlim_cur);
    // Only the soft limit is changed; the hard limit stays as read, and the old soft limit is
    // saved for restoring.
    limit.rlim_cur = rlim_t(bytes);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    // The saved soft limit is restored first, then the saved SIGXFSZ handler.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_current);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_handler);
}

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes every call with the same size return the same bytes.
    QRandomGenerator random(20);
    // Fills whole 32-bit words; for example, 4096 bytes take 1024 words.
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}
