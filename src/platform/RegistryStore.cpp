/*
 * Stores registry-style string values in an INI file, one section per root and key path. Each read
 * and each write loads the whole file again, and each write saves it at once, so no state is held
 * between calls.
 */
#include "platform/RegistryStore.h"

#include "platform/AppError.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

RegistryStore::RegistryStore(const QString &path) : m_path(path.isEmpty() ? defaultPath() : path) { }

QString RegistryStore::defaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("TESSALY_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tessaly/registry.ini"));
}

QString RegistryStore::canonicalRoot(const QString &root)
{
    const QString upper = root.trimmed().toUpper();
    if (upper == QLatin1String("HKLM") || upper == QLatin1String("HKCU") || upper == QLatin1String("HKU"))
        return upper;
    return QStringLiteral("HKCR");
}

QString RegistryStore::section(const QString &root, const QString &keyPath)
{
    QString path = keyPath.trimmed();
    path.replace(u'/', u'\\');
    while (path.startsWith(u'\\'))
        path.remove(0, 1);
    while (path.endsWith(u'\\'))
        path.chop(1);
    // " hkcu " and "/Software/Tessaly/" give "HKCU\Software\Tessaly".
    return canonicalRoot(root) + u'\\' + path;
}

std::optional<QString> RegistryStore::readString(const QString &root, const QString &keyPath, const QString &name) const
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    try {
        IniFile file(m_path);
        file.load();
        return file.value(section(root, keyPath), name);
    } catch (const std::exception &) {
        // Any std::exception raised while loading or reading counts as no value.
        return std::nullopt;
    }
}

void RegistryStore::writeString(
    const QString &root, const QString &keyPath, const QString &name, const QString &value) const
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        throw svc::TAppError(svc::TErrorKind::File, QStringLiteral("cannot create the folder of %1").arg(m_path));
    IniFile file(m_path);
    file.load();
    file.setValue(section(root, keyPath), name, value);
    file.save();
    // Set after every save, so an existing file is narrowed to owner read and write as well.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
