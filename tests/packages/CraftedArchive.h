// Zip archives made entry by entry with libarchive, for tests that need an
// archive this system would never write: other passwords, unencrypted
// entries, folders, links, names that climb out of their folder.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

struct CraftedEntry {
    enum Kind { File, Symlink, Hardlink, Folder };
    QString name;
    QByteArray content; // a file's bytes, or a link's target
    Kind kind = File;
};

// Writes the entries into a zip at path, AES-256 under passphrase, or
// unencrypted when passphrase is empty. Fails the test on a libarchive error.
void WriteCraftedZip(const QString &path, const QList<CraftedEntry> &entries, const QByteArray &passphrase);

// A whole file's bytes, and writing them back.
QByteArray ReadBytes(const QString &path);
void WriteBytes(const QString &path, const QByteArray &bytes);

// What a folder holds, each file with its size and a digest of its bytes,
// sorted, so that a test sees any file added, removed or changed.
QStringList FolderState(const QString &path);

// While it lives, files of this process cannot grow beyond the limit: a
// write past it fails as on a full disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    void (*m_handler)(int);
    qint64 m_current;
};

// Bytes that do not compress.
QByteArray RandomBytes(qsizetype size);
