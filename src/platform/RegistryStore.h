// The registry of the upgrade program: string values under a root and a key
// path, kept in an INI file of ours ("[HKLM\SOFTWARE\Tessaly]" sections).
// The roots are HKLM, HKCU and HKU; "HKCR" and any other root name share one
// section prefix, HKCR. The file is $TESSALY_REGISTRY, else "registry.ini"
// in the user's configuration folder under "Tessaly".
#pragma once

#include <QString>
#include <optional>

class RegistryStore {
public:
    // The store at path; empty means the default location.
    explicit RegistryStore(const QString &path = {});

    static QString defaultPath();
    // "HKLM", "HKCU" or "HKU" as given in any case, every other text "HKCR".
    static QString canonicalRoot(const QString &root);

    // The value, or nothing when the file, the key or the value is missing or
    // the file cannot be read.
    std::optional<QString> readString(const QString &root, const QString &keyPath, const QString &name) const;
    // Creates the file (0600) and the key as needed; throws when it cannot write.
    void writeString(const QString &root, const QString &keyPath, const QString &name, const QString &value) const;

    const QString &path() const { return m_path; }

private:
    static QString section(const QString &root, const QString &keyPath);
    QString m_path;
};

// Where the installer records the installation folder for update packages.
namespace registry {
inline const QString InstallRoot = QStringLiteral("HKLM");
inline const QString InstallPath = QStringLiteral("SOFTWARE\\Tessaly\\Tessaly2005");
inline const QString InstallKey = QStringLiteral("InstallDir");
} // namespace registry
