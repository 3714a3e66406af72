/*
 * Writes packages by exporting query or table rows as data files into a private work folder,
 * zipping them and storing the archive digest in the descriptor. Opens packages by validating the
 * descriptor's table list, extracting the archive after a digest check, and confirming that each
 * listed table has its file. Both classes create the owner-only work folder and its data subfolder
 * in their constructors, and every later method assumes they exist. Each table maps to
 * "<name>.xml" in that subfolder.
 */
#include "packages/Package.h"

#include "packages/PackageArchive.h"
#include "packages/PackageError.h"
#include "packages/PackageHelper.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace packages {

namespace {

void checkWorkFolder(const QTemporaryDir &work)
{
    if (!work.isValid())
        throw TPackageError(QStringLiteral("无法创建临时文件夹：%1").arg(work.errorString()));
    // The folder is restricted before any data file is written into it.
    QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString sha256Of(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw TPackageError(QStringLiteral("无法读取%1：%2").arg(path, file.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

QString dataSubfolder(const QTemporaryDir &work) { return work.filePath(QStringLiteral("data")); }

void makeDataSubfolder(const QTemporaryDir &work)
{
    if (!QDir().mkdir(dataSubfolder(work)))
        throw TPackageError(QStringLiteral("无法创建临时文件夹%1").arg(dataSubfolder(work)));
}

} // namespace

TPackageWriter::TPackageWriter()
{
    checkWorkFolder(m_work);
    makeDataSubfolder(m_work);
}

QString TPackageWriter::dataFile(const QString &table) const
{
    return QDir(dataSubfolder(m_work)).filePath(table + QStringLiteral(".xml"));
}

qint64 TPackageWriter::AddStatement(
    db::Connection &connection, const QString &table, const QString &statement, const QVariantMap &params)
{
    if (!IsPlainTableName(table))
        throw TPackageError(QStringLiteral("“%1”不是有效的表名").arg(table));
    // The check ignores case, which matches the lower-cased duplicate check TOpenedPackage applies
    // when it reads the table list.
    if (m_tables.contains(table, Qt::CaseInsensitive))
        throw TPackageError(QStringLiteral("表%1已在数据包中").arg(table));
    const qint64 rows = WriteRecordSet(connection, table, statement, params, dataFile(table));
    m_tables.append(table);
    return rows;
}

qint64 TPackageWriter::AddTable(db::Connection &connection, const QString &table)
{
    if (m_tables.contains(table, Qt::CaseInsensitive))
        throw TPackageError(QStringLiteral("表%1已在数据包中").arg(table));
    const qint64 rows = WriteTable(connection, table, dataFile(table));
    m_tables.append(table);
    return rows;
}

void TPackageWriter::Save(TPackageInfo info, const QString &packagePath)
{
    info.SetTableList(m_tables);
    info.SetValue(TPackageValue::TableNames, QString());
    const QString archive = m_work.filePath(QStringLiteral("data.zip"));
    QFile::remove(archive);
    TPackageArchive::Create(archive, dataSubfolder(m_work));
    // The digest covers the compressed archive exactly as it is stored, so a reader can compare it
    // before extracting anything.
    info.SetArchiveDigest(sha256Of(archive));
    TPackageHelper::WriteContainer(packagePath, info.ToBytes(), archive);
}

TOpenedPackage::TOpenedPackage(const QString &packagePath, const DescriptorCheck &check)
{
    QString why;
    if (!TPackageHelper::ReadDescriptor(packagePath, m_info, &why))
        throw TPackageError(why);
    QSet<QString> seen;
    for (const QString &table : m_info.TableList()) {
        if (!IsPlainTableName(table))
            throw TPackageError(QStringLiteral("数据包的表名“%1”无效").arg(table));
        // Lower-cased names make "Orders" and "orders" count as one table, whose data files would
        // share a name apart from case.
        if (seen.contains(table.toLower()))
            throw TPackageError(QStringLiteral("数据包的表名%1出现两次").arg(table));
        seen.insert(table.toLower());
    }
    // The check runs before the work folder is made or any byte is extracted, so a refused package
    // leaves nothing on disk.
    if (check)
        check(m_info);
    checkWorkFolder(m_work);
    makeDataSubfolder(m_work);
    const QString archive = m_work.filePath(QStringLiteral("data.zip"));
    TPackageHelper::ExtractArchive(packagePath, archive);
    // An empty digest skips the comparison; when one is present, hex letter case is ignored.
    if (!m_info.ArchiveDigest().isEmpty()
        && m_info.ArchiveDigest().compare(sha256Of(archive), Qt::CaseInsensitive) != 0)
        throw TPackageError(QStringLiteral("数据包已损坏：压缩部分与描述中的校验值不符"));
    m_files = TPackageArchive::Extract(archive, dataSubfolder(m_work));
    QFile::remove(archive);
    // Extra archive files beyond the listed tables are allowed and show up in Files; only a listed
    // table without its file is refused.
    for (const QString &table : m_info.TableList())
        if (!QFile::exists(DataFile(table)))
            throw TPackageError(QStringLiteral("数据包中缺少%1.xml").arg(table));
}

QString TOpenedPackage::DataFile(const QString &table) const
{
    return QDir(dataSubfolder(m_work)).filePath(table + QStringLiteral(".xml"));
}

QString TOpenedPackage::Folder() const { return dataSubfolder(m_work); }

QList<qint64> TOpenedPackage::LoadAll(db::Connection &connection) const
{
    QList<qint64> rows;
    db::Transaction transaction(connection);
    // Tables load in list order, and the returned counts follow that order one per table.
    for (const QString &table : Tables())
        rows.append(LoadRecordSet(connection, table, DataFile(table)));
    transaction.commit();
    return rows;
}

} // namespace packages
