/*
 * Receives a structure package in two stages. Open reads and checks it, filling the lists of
 * metadata tables, KZ code tables and set names, plus the owner type the sets will get. Receive
 * then, in one transaction, deletes the rows of those sets, loads each metadata table through a
 * temporary copy, reloads each code table, gives each set its table, columns and link to the
 * business's main set, and logs the receive. Receive needs a successful Open first and drops the
 * package afterwards, so every receive needs a fresh Open.
 */
#include "exchange/StructureReceive.h"

#include "exchange/ExchangeError.h"
#include "exchange/ReceiveLog.h"
#include "exchange/StructureNames.h"
#include "exchange/StructureSend.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/MetadataTypes.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureManager.h"
#include "packages/Package.h"
#include "packages/PackageError.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"

#include <QSet>

namespace exchange {

namespace {

// These five tables are the only non-KZ tables a structure package may contain.
const QStringList &MetaTables()
{
    static const QStringList tables = {QStringLiteral("OS_CUSTOM_TABLE"), QStringLiteral("OS_CUSTOM_FIELD"),
        QStringLiteral("OS_LOOKUP"), QStringLiteral("OS_TABLE"), QStringLiteral("OS_FIELD")};
    return tables;
}

// The column of each metadata table that names the set a row belongs to.
QString SetColumnOf(const QString &metaTable)
{
    // For example, OS_TABLE rows name their set in NAME, OS_LOOKUP rows in SOURCETABLE, and
    // OS_CUSTOM_TABLE, OS_CUSTOM_FIELD and OS_FIELD rows in TABLENAME.
    if (metaTable == QLatin1String("OS_TABLE"))
        return QStringLiteral("NAME");
    if (metaTable == QLatin1String("OS_LOOKUP"))
        return QStringLiteral("SOURCETABLE");
    return QStringLiteral("TABLENAME");
}

// A table counts as a code table by its KZ prefix in any case, e.g. "kz01".
bool IsCodeTable(const QString &name) { return name.startsWith(QLatin1String("KZ"), Qt::CaseInsensitive); }

// These are the allowed columns when a package brings a code table this database does not have
// yet.
const QStringList &CodeTableColumns()
{
    static const QStringList columns = {QStringLiteral("CODE"), QStringLiteral("CODE_NAME"),
        QStringLiteral("CODE_ABR1"), QStringLiteral("CODE_ABR2"), QStringLiteral("CODE_LEVEL"),
        QStringLiteral("CODE_LEAF"), QStringLiteral("SUP_CODE"), QStringLiteral("ININO"), QStringLiteral("CODE_ASSIST"),
        QStringLiteral("INVALID"), QStringLiteral("CODE_ANAME"), QStringLiteral("CODE_BSPELLING"),
        QStringLiteral("CODE_SPELLING"), QStringLiteral("START_DATE"), QStringLiteral("STOP_DATE")};
    return columns;
}

// A column the package lacks reads as an empty string, not as an error.
QString Text(const packages::TRecordSetReader &reader, const QString &column)
{
    return reader.ColumnIndex(column) < 0 ? QString() : reader.Value(column).toString().trimmed();
}

// Field is the key column of a set's table, Size its length, and MainTable the business's main set
// it links from.
struct SetKey {
    QString Field;
    int Size;
    QString MainTable;
};

// Business "D" in any case uses D0107 (70) under D01; every other business uses A0000 (50) under
// A01.
SetKey KeyOfBusiness(const QString &businessType)
{
    if (businessType.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("D0107"), 70, QStringLiteral("D01")};
    return {QStringLiteral("A0000"), 50, QStringLiteral("A01")};
}

} // namespace

TStructureReceive::TStructureReceive(db::Connection &connection, QString userOrgCode)
    : m_connection(connection), m_userOrgCode(std::move(userOrgCode))
{ }

TStructureReceive::~TStructureReceive() = default;

// Info is only available while an opened package is held.
const packages::TPackageInfo &TStructureReceive::Info() const
{
    if (!m_package)
        throw TExchangeError(QStringLiteral("请先选择文件路径"));
    return m_package->Info();
}

// All state from a previous package is cleared first, so a failed Open leaves nothing usable
// behind.
void TStructureReceive::Open(const QString &packagePath)
{
    m_package.reset();
    m_metaTables.clear();
    m_codeTables.clear();
    m_sets.clear();
    // The kind check is handed to the package opener. Only TPackageError is wrapped with the
    // invalid-package text below.
    const auto checkKind = [](const packages::TPackageInfo &info) {
        if (info.Value(packages::TPackageValue::DataType) != StructureKindText())
            throw TExchangeError(QStringLiteral("选择的不是信息体系结构信息包，请重新选择"));
    };
    std::unique_ptr<packages::TOpenedPackage> package;
    try {
        package = std::make_unique<packages::TOpenedPackage>(packagePath, checkKind);
    } catch (const packages::TPackageError &e) {
        throw TExchangeError(QStringLiteral("无效的数据包！\n") + e.message());
    }
    // The package is opened into a local first, so m_package stays empty if opening throws.
    m_package = std::move(package);
    try {
        checkTables();
        checkRows();
    } catch (...) {
        m_package.reset();
        throw;
    }
    // A package from the user's own unit keeps its sets otSelf; any other unit's package makes
    // them otSuper.
    const bool ours = m_package->Info().Value(packages::TPackageValue::OrgCode) == m_userOrgCode;
    m_ownerType = meta::ownerTypeName(ours ? meta::otSelf : meta::otSuper);
}

void TStructureReceive::checkTables()
{
    // Every table of the package must be a metadata table or a KZ code table; anything else
    // rejects the whole package.
    for (const QString &table : m_package->Tables()) {
        const QString upper = table.toUpper();
        QStringList local;
        if (MetaTables().contains(upper)) {
            m_metaTables << upper;
            for (const QString &column : packages::LocalTable(m_connection, upper).Columns)
                local << column.toUpper();
        } else if (IsCodeTable(upper)) {
            m_codeTables << upper;
            if (m_connection.tableExists(upper))
                for (const QString &column : packages::LocalTable(m_connection, upper).Columns)
                    local << column.toUpper();
            else
                local = CodeTableColumns();
        } else {
            throw TExchangeError(QStringLiteral("数据包中的表“%1”不是信息体系结构的表，没有接收任何信息").arg(table));
        }
        // Every package column must exist locally (compared upper case); otherwise the receive is
        // refused before any change.
        packages::TRecordSetReader reader(m_package->DataFile(table));
        for (const packages::TRecordSetColumn &column : reader.Columns())
            if (!local.contains(column.Name.toUpper()))
                throw TExchangeError(QStringLiteral("数据包中%1的列%2在本地数据库中不存在，没有接收任何信息")
                                         .arg(upper, column.Name.toUpper()));
    }
    // checkRows reads OS_TABLE, and each set needs its items, so both tables are required.
    for (const QString &required : {QStringLiteral("OS_TABLE"), QStringLiteral("OS_FIELD")})
        if (!m_metaTables.contains(required))
            throw TExchangeError(QStringLiteral("数据包中没有%1，无法接收").arg(required));
}

void TStructureReceive::checkRows()
{
    meta::TStructureDBManager names(m_connection);
    // Returns the local OWNERTYPE of a set name, trimmed, or an empty string when no such row
    // exists.
    const auto localOwner = [this](const QString &name) {
        return m_connection
            .scalar(
                QStringLiteral("SELECT OWNERTYPE FROM OS_TABLE WHERE upper(NAME) = :N"), {{QStringLiteral(":N"), name}})
            .toString()
            .trimmed();
    };
    // The sets the package defines; none may replace one defined here or
    // one of the standard model.
    const bool ours = m_package->Info().Value(packages::TPackageValue::OrgCode) == m_userOrgCode;
    QStringList described;
    {
        packages::TRecordSetReader reader(m_package->DataFile(QStringLiteral("OS_TABLE")));
        while (reader.Next()) {
            const QString name = Text(reader, QStringLiteral("NAME")).toUpper();
            try {
                // The name checker's db::Error is turned into the exchange error with the same
                // message.
                names.CheckName(name, QStringLiteral("信息集名"));
            } catch (const db::Error &e) {
                throw TExchangeError(e.message());
            }
            const QString owner = localOwner(name);
            // Code tables are not added to m_sets. A foreign package may not overwrite a code
            // table this unit defined itself.
            if (IsCodeTable(name)) {
                if (!ours && owner.compare(QLatin1String("otSelf"), Qt::CaseInsensitive) == 0)
                    throw TExchangeError(QStringLiteral("本地自定义的代码表%1不能被下发的代码表替换").arg(name));
            } else {
                const QString business = Text(reader, QStringLiteral("BUSINESSTYPE")).toUpper();
                if (business != QLatin1String("A") && business != QLatin1String("C") && business != QLatin1String("D"))
                    throw TExchangeError(QStringLiteral("信息集%1的业务类型“%2”无效").arg(name, business));
                // Replaceable: a set received before, or this unit's own set
                // coming back in its own package.
                const bool replaceable = owner.compare(QLatin1String("otSuper"), Qt::CaseInsensitive) == 0
                    || (ours && owner.compare(QLatin1String("otSelf"), Qt::CaseInsensitive) == 0);
                // An existing set, known by its OS_TABLE row or by a table of that name, is
                // refused unless replaceable. A new name always passes.
                if ((!owner.isEmpty() || m_connection.tableExists(name)) && !replaceable)
                    throw TExchangeError(QStringLiteral("本地已有信息集%1，不能被下发的信息集替换").arg(name));
                if (!m_sets.contains(name))
                    m_sets << name;
            }
            // described collects sets and code tables alike, so OS_FIELD rows of code tables are
            // allowed below.
            described << name;
        }
    }
    if (m_sets.isEmpty())
        throw TExchangeError(QStringLiteral("数据包中没有信息集的定义，无法接收"));
    // Every other row must belong to those sets (items also to the code tables).
    for (const QString &table : m_metaTables) {
        if (table == QLatin1String("OS_TABLE"))
            continue;
        // OS_FIELD may describe code tables too; the other metadata tables may only hold rows of
        // the sets.
        const QStringList allowed = table == QLatin1String("OS_FIELD") ? described : m_sets;
        packages::TRecordSetReader reader(m_package->DataFile(table));
        const QString column = SetColumnOf(table);
        while (reader.Next()) {
            const QString owner = Text(reader, column).toUpper();
            if (!allowed.contains(owner))
                throw TExchangeError(
                    QStringLiteral("数据包中%1的行属于信息集“%2”，不在下发的信息集中，没有接收任何信息")
                        .arg(table, owner));
            // Name columns, whenever present, must hold plain table names, because later
            // statements such as ALTER TABLE take item names as SQL text.
            for (const QString &name : {QStringLiteral("FIELDNAME"), QStringLiteral("SOURCEFIELD"),
                     QStringLiteral("FROMTABLE"), QStringLiteral("FROMFIELD")}) {
                const QString value = Text(reader, name);
                if (reader.ColumnIndex(name) >= 0 && !packages::IsPlainTableName(value))
                    throw TExchangeError(QStringLiteral("数据包中%1的名称“%2”无效").arg(table, value));
            }
        }
    }
}

TStructureReceiveResult TStructureReceive::Receive(meta::TOpenStructure *model, const Progress &progress)
{
    if (!m_package)
        throw TExchangeError(QStringLiteral("请先选择文件路径"));
    // There is one step per metadata and code table, plus the set-building step and the final
    // message. For example, 5 and 2 give 9, with steps 1–8 inside the transaction and 9/9 reported
    // after it.
    const int total = int(m_metaTables.size() + m_codeTables.size()) + 2;
    int done = 0;
    try {
        // Nothing is committed until the commit below, so any exception leaves the database
        // unchanged.
        db::Transaction transaction(m_connection);
        // Old rows are deleted before loading so the received rows do not sit beside stale ones.
        replaceRows();
        for (const QString &table : m_metaTables) {
            if (progress)
                progress(QStringLiteral("正在接收的信息集是: ") + table + QStringLiteral("..."), ++done, total);
            // For example, OS_FIELD loads through "os_field_tmp", an empty copy with the same
            // columns, so OWNERTYPE can be rewritten before rows reach the real table.
            const QString copy = table.toLower() + QStringLiteral("_tmp");
            m_connection.exec(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2 WHERE false").arg(copy, table));
            packages::LoadRecordSet(m_connection, copy, m_package->DataFile(table));
            // OTSELF in any case becomes this receive's owner type, OTSUPER and OTCORVANE get
            // their canonical spelling, and other values stay as they are.
            if (packages::LocalTable(m_connection, copy).Columns.contains(QStringLiteral("ownertype")))
                db::Query(m_connection,
                    QStringLiteral("UPDATE %1 SET OWNERTYPE = CASE upper(btrim(OWNERTYPE)) WHEN 'OTSELF' THEN :SELF "
                                   "WHEN 'OTSUPER' THEN 'otSuper' WHEN 'OTCORVANE' THEN 'otCorvane' "
                                   "ELSE OWNERTYPE END")
                        .arg(copy))
                    .bind(QStringLiteral(":SELF"), m_ownerType)
                    .exec();
            // SELECT * lines up because the copy was created from this same table.
            m_connection.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, copy));
            m_connection.exec(QStringLiteral("DROP TABLE %1").arg(copy));
        }
        for (const QString &table : m_codeTables) {
            if (progress)
                progress(QStringLiteral("正在接收的代码表是: ") + table + QStringLiteral("..."), ++done, total);
            loadCodeTable(table);
        }
        if (progress)
            progress(QStringLiteral("正在建立信息集..."), ++done, total);
        // This runs after the loads because it reads the new OS_TABLE and OS_FIELD rows.
        completeSetTables();
        LogReceive(m_connection);
        transaction.commit();
    } catch (const svc::TAppError &e) {
        throw TExchangeError(QStringLiteral("接收失败！\n") + e.message());
    }
    if (progress)
        progress(QStringLiteral("接收成功,请您重新启动本系统！"), total, total);

    TStructureReceiveResult result{m_sets, m_codeTables, m_ownerType};
    // Sets missing from the model are skipped, and an owner type text that cannot be parsed falls
    // back to otSuper.
    if (model)
        for (const QString &set : m_sets)
            if (meta::TDBTable *table = model->FindTable(set))
                table->OwnerType = meta::ownerTypeFromName(m_ownerType).value_or(meta::otSuper);
    // The package is released, so a second Receive needs a new Open.
    m_package.reset();
    return result;
}

void TStructureReceive::replaceRows()
{
    // The rows of the sets (and code tables) the package brings, chosen by
    // their names as loaded and checked, never by the package's condition text.
    const QStringList described = m_sets + m_codeTables;
    // For example, sets {A99} and code tables {KZ01} delete OS_FIELD rows whose trimmed,
    // upper-cased TABLENAME is :N0=A99 or :N1=KZ01. Each table has its own parameter map, so the N
    // prefix can repeat.
    for (const QString &table : m_metaTables) {
        const bool withCodeTables = table == QLatin1String("OS_TABLE") || table == QLatin1String("OS_FIELD");
        QVariantMap params;
        db::Query(m_connection,
            QStringLiteral("DELETE FROM %1 WHERE ").arg(table)
                + InNames(QStringLiteral("upper(btrim(%1))").arg(SetColumnOf(table)),
                    withCodeTables ? described : m_sets, QStringLiteral("N"), params))
            .bind(params)
            .exec();
    }
}

void TStructureReceive::loadCodeTable(const QString &table)
{
    // An existing code table is emptied rather than dropped, keeping the columns checkTables
    // compared against. A missing one is created from the standard DDL.
    if (m_connection.tableExists(table))
        m_connection.exec(QStringLiteral("DELETE FROM %1").arg(table));
    else
        m_connection.exec(meta::CodeTableDdl(table));
    packages::LoadRecordSet(m_connection, table, m_package->DataFile(table));
}

void TStructureReceive::completeSetTables()
{
    // A set's table and its link to the business's main set: without them
    // the received items could not be stored or searched.
    meta::TStructureDBManager names(m_connection);
    for (const QString &set : m_sets) {
        // The business comes from the OS_TABLE row just loaded; an empty or unknown value takes
        // the A key.
        const QString business = m_connection
                                     .scalar(QStringLiteral("SELECT BUSINESSTYPE FROM OS_TABLE WHERE upper(NAME) = :N"),
                                         {{QStringLiteral(":N"), set}})
                                     .toString()
                                     .trimmed();
        const SetKey key = KeyOfBusiness(business);
        // A new set's table starts with only its key column, e.g. "CREATE TABLE A99 (A0000
        // CHARACTER VARYING(50))".
        if (!m_connection.tableExists(set))
            m_connection.exec(
                QStringLiteral("CREATE TABLE %1 (%2 CHARACTER VARYING(%3))").arg(set, key.Field).arg(key.Size));
        // Column names are kept upper case so they compare with the upper-cased item names.
        QSet<QString> columns;
        for (const QString &column : packages::LocalTable(m_connection, set).Columns)
            columns.insert(column.toUpper());
        // Read whole before the first change: one connection runs one statement at a time.
        const std::vector<QStringList> items = db::rowsAsText(m_connection,
            QStringLiteral("SELECT FIELDNAME, FIELDTYPE, FIELDSIZE FROM OS_FIELD WHERE upper(TABLENAME) = :N "
                           "AND coalesce(btrim(COMPUTESQL), '') = '' ORDER BY ORDERNUM, FIELDNAME"),
            {{QStringLiteral(":N"), set}});
        // Items whose COMPUTESQL is blank get a column unless one already exists; computed items
        // get none.
        for (const QStringList &item : items) {
            const QString name = item.at(0).trimmed().toUpper();
            if (columns.contains(name))
                continue;
            // The item name is checked before it is pasted into ALTER TABLE.
            names.CheckName(name, QStringLiteral("信息项名"));
            meta::TDBField field;
            // A type name that cannot be parsed falls back to a string column.
            field.FieldType = meta::fieldTypeFromName(item.at(1).trimmed()).value_or(meta::dbftString);
            // A size of "0", an empty size or a negative size becomes 1.
            field.FieldSize = std::max(1, item.at(2).toInt());
            m_connection.exec(
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(set, name, meta::ColumnTypeOf(field)));
            // Recording the new column stops a duplicate item name from being added twice.
            columns.insert(name);
        }
        const QVariantMap link{
            {QStringLiteral(":FT"), key.MainTable}, {QStringLiteral(":FF"), key.Field}, {QStringLiteral(":TT"), set}};
        // The link from the main set's key to the same key of the set is inserted only when
        // missing, so repeated receives add none.
        if (m_connection
                .scalar(QStringLiteral("SELECT count(*) FROM OS_TABLELINK WHERE upper(FROMTABLE) = :FT "
                                       "AND upper(FROMFIELD) = :FF AND upper(TOTABLE) = :TT AND upper(TOFIELD) = :FF"),
                    link)
                .toInt()
            == 0)
            db::Query(m_connection,
                QStringLiteral("INSERT INTO OS_TABLELINK(FROMTABLE, FROMFIELD, TOTABLE, TOFIELD, LINKTYPE, ORDERNUM) "
                               "VALUES (:FT, :FF, :TT, :FF, 'ltLeftJoin', 0)"))
                .bind(link)
                .exec();
    }
}

} // namespace exchange
