// A Windows-style initialisation file kept line by line, so that writing one
// key leaves every other line, comment and encoding as it was. Section and
// key names compare without regard to ASCII case. The file is GBK; one saved
// as UTF-8 (with or without a byte-order mark) is read as such and written
// back the same way, and any other encoding is refused by name.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class IniFile {
public:
    explicit IniFile(const QString &path);

    enum class Encoding { Gbk, Utf8, Utf8WithBom };

    // Reads the file; a missing file reads as empty. Throws on an unreadable
    // one and on one in an encoding it does not read (UTF-16, UTF-32, or a
    // byte-order mark over bytes that are not UTF-8), naming the encoding.
    void load();
    // Writes through a temporary file and a rename: never half-written.
    void save() const;

    bool exists() const;
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    const QString &path() const { return m_path; }
    Encoding encoding() const { return m_encoding; }

private:
    int findSection(const QString &section, int from = 0) const;
    int findKey(int sectionLine, const QString &key) const;
    // The key's line in the first of the section's blocks that holds it: a
    // section written twice (two files joined) is read whole, not cut short.
    int findKeyInSection(const QString &section, const QString &key) const;

    QString m_path;
    QStringList m_lines;
    Encoding m_encoding = Encoding::Gbk;
};
