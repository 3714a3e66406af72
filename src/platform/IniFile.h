// A Windows-style initialisation file kept line by line, so that writing one
// key leaves every other line, comment and encoding as it was. Section and
// key names compare without regard to ASCII case; the file is GBK.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class IniFile {
public:
    explicit IniFile(const QString &path);

    // Reads the file; a missing file reads as empty. Throws on an unreadable one.
    void load();
    // Writes through a temporary file and a rename: never half-written.
    void save() const;

    bool exists() const;
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    const QString &path() const { return m_path; }

private:
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;

    QString m_path;
    QStringList m_lines;
};
