#include "exchange/UnitReceive.h"

#include "exchange/ExchangeError.h"
#include "exchange/ReceiveLog.h"
#include "exchange/Statistics.h"
#include "exchange/UnitExport.h"
#include "metadata/PartyCodes.h"
#include "packages/DataFilesReadAhead.h"
#include "packages/Package.h"
#include "packages/PackageError.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"
#include "query/UnitScope.h"
#include "units/OrgCode.h"

#include <QDate>
#include <QSet>

namespace exchange {

using query::InSubtree;

namespace {

bool IsUnitTable(const QString &table) { return table.startsWith(QLatin1Char('D'), Qt::CaseInsensitive); }

QString WorkingCopy(const QString &table) { return table.toLower() + QStringLiteral("_tmp"); }

// The parent of a unit code: the code less its last section, or nothing
// for a top code of one section.
QString ParentCode(const QString &code)
{
    const int dot = code.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : code.left(dot);
}

QString ActiveStatuses()
{
    return QStringLiteral("('%1','%2','%3','%4','%5')")
        .arg(meta::PersonStatus::Applicant, meta::PersonStatus::Activist, meta::PersonStatus::DevelopmentTarget,
            meta::PersonStatus::Probationary, meta::PersonStatus::Full);
}

// The items that hold a unit code besides those the lookups name.
const QList<QPair<QString, QString>> &UnitCodeItems()
{
    static const QList<QPair<QString, QString>> items = {{QStringLiteral("A01"), QStringLiteral("A0160")},
        {QStringLiteral("C01"), QStringLiteral("C0104")}, {QStringLiteral("C02"), QStringLiteral("C0257")},
        {QStringLiteral("C03"), QStringLiteral("C0301")}, {QStringLiteral("C03"), QStringLiteral("C0323")}};
    return items;
}

} // namespace

TReceiveMode ReceiveModeOf(const QString &text)
{
    if (text == QLatin1String("8"))
        return TReceiveMode::ArchitectReceive;
    if (text == QLatin1String("10"))
        return TReceiveMode::InfoClassReceive;
    if (text == QLatin1String("11"))
        return TReceiveMode::InfoResume;
    return TReceiveMode::InfoReceive;
}

TUnitReceive::TUnitReceive(db::Connection &connection, QString userOrgCode)
    : m_connection(connection), m_userOrgCode(std::move(userOrgCode))
{ }

TUnitReceive::~TUnitReceive() = default;

void TUnitReceive::Open(const QString &packagePath, TReceiveMode mode, const QString &newCode)
{
    m_package.reset();
    m_tables.clear();
    m_mode = mode;
    // The kind and the unit come from the descriptor alone: a package this
    // mode does not receive is refused before a byte of it is extracted.
    const auto checkKind = [&](const packages::TPackageInfo &info) { m_target = targetOf(info, mode, newCode); };
    std::unique_ptr<packages::TOpenedPackage> package;
    try {
        package = std::make_unique<packages::TOpenedPackage>(packagePath, checkKind);
    } catch (const packages::TPackageError &e) {
        throw TExchangeError(QStringLiteral("无效的数据包！\n") + e.message());
    }
    m_package = std::move(package);
    checkNames();
}

QString TUnitReceive::targetOf(const packages::TPackageInfo &info, TReceiveMode mode, const QString &newCode)
{
    const QString type = info.Value(packages::TPackageValue::DataType);
    const QString code = info.Value(packages::TPackageValue::OrgCode);

    switch (mode) {
    case TReceiveMode::ArchitectReceive:
        throw TExchangeError(QStringLiteral("信息体系结构包请用【信息集接收】功能接收"));
    case TReceiveMode::InfoReceive:
        if (type == KindText(TExportKind::Return)) {
            if (m_connection.scalar(QStringLiteral("SELECT count(*) FROM D01")).toInt() > 0)
                throw TExchangeError(QStringLiteral("接收返还信息，数据库不能存在数据，请先清空库中的数据"));
        } else if (type == KindText(TExportKind::ReportUp)) {
            if (m_userOrgCode.isEmpty())
                throw TExchangeError(QStringLiteral("空库无法接收上报信息"));
            if (ParentCode(code) != m_userOrgCode && code != m_userOrgCode)
                throw TExchangeError(
                    QStringLiteral("当前用户根单位编码为【%1】，与数据包编码不匹配，无法接收。").arg(m_userOrgCode));
        } else {
            throw TExchangeError(QStringLiteral("【信息接收】功能只能接收信息上报包及信息返还包信息"));
        }
        return code;
    case TReceiveMode::InfoResume:
        if (type != KindText(TExportKind::Backup))
            throw TExchangeError(QStringLiteral("您选择的不是信息备份包，请重新选择"));
        if (code != m_userOrgCode)
            throw TExchangeError(QStringLiteral("不是本机构的备份信息"));
        return code;
    case TReceiveMode::InfoClassReceive: {
        if (type != KindText(TExportKind::TransferOut))
            throw TExchangeError(QStringLiteral("您选择的不是整建制转出信息包，请重新选择"));
        if (!records::IsUnitCode(newCode))
            throw TExchangeError(
                QStringLiteral("党组织代码“%1”不符合编码规则（每级三位数字或大写字母，以“.”分隔），无法整建制转入")
                    .arg(newCode));
        const QVariantMap params{{QStringLiteral(":C"), newCode}};
        if (newCode.isEmpty()
            || m_connection.scalar(QStringLiteral("SELECT count(*) FROM D01 WHERE ") + InSubtree("D0107", ":C"), params)
                    .toInt()
                > 0)
            throw TExchangeError(QStringLiteral("党组织代码“%1”已被使用，无法整建制转入").arg(newCode));
        const QString parent = ParentCode(newCode);
        if (parent.isEmpty()
            || m_connection
                    .scalar(
                        QStringLiteral("SELECT count(*) FROM D01 WHERE D0107 = :P"), {{QStringLiteral(":P"), parent}})
                    .toInt()
                == 0)
            throw TExchangeError(QStringLiteral("库中没有代码为“%1”的上级党组织，无法整建制转入").arg(parent));
        return newCode;
    }
    }
    return code;
}

QStringList TUnitReceive::localColumns(const QString &table)
{
    QStringList columns;
    for (const QString &column : packages::LocalTable(m_connection, table).Columns)
        columns << column.toUpper();
    return columns;
}

void TUnitReceive::checkNames()
{
    QStringList tables;
    for (const QString &table : m_package->Tables()) {
        const QString upper = table.toUpper();
        if (!upper.startsWith(QLatin1Char('A')) && !upper.startsWith(QLatin1Char('C')) && !IsUnitTable(upper))
            throw TExchangeError(QStringLiteral("数据包中的表“%1”不是人员或党组织的信息集").arg(table));
        QStringList local;
        try {
            local = localColumns(upper);
        } catch (const packages::TPackageError &e) {
            throw TExchangeError(QStringLiteral("数据包无法接收：") + e.message());
        }
        const QString key = IsUnitTable(upper) ? QStringLiteral("D0107") : QStringLiteral("A0000");
        if (!local.contains(key))
            throw TExchangeError(QStringLiteral("本地的表%1没有%2，无法接收").arg(upper, key));
        packages::TRecordSetReader reader(m_package->DataFile(table));
        for (const packages::TRecordSetColumn &column : reader.Columns())
            if (!local.contains(column.Name.toUpper()))
                throw TExchangeError(QStringLiteral("数据包中%1的列%2在本地数据库中不存在，没有接收任何信息")
                                         .arg(upper, column.Name.toUpper()));
        tables << upper;
    }
    for (const QString &required : {QStringLiteral("D01"), QStringLiteral("A01")})
        if (!tables.contains(required))
            throw TExchangeError(QStringLiteral("数据包中没有%1，无法接收").arg(required));
    m_tables = tables;
}

TReceiveResult TUnitReceive::Receive(int initRecordCount, int changeDegree, const Progress &progress)
{
    if (!m_package)
        throw TExchangeError(QStringLiteral("请先选择文件路径"));
    const packages::TPackageInfo &info = m_package->Info();
    TReceiveResult result;
    result.OrgCode = info.Value(packages::TPackageValue::OrgCode);
    result.OrgName = info.Value(packages::TPackageValue::OrgName);
    result.DataType = info.Value(packages::TPackageValue::DataType);
    result.ItemCount = info.Value(packages::TPackageValue::ItemCount).toLongLong();
    result.TargetCode = m_target;
    result.LocalPersons = m_connection.scalar(QStringLiteral("SELECT count(A0000) FROM A01")).toLongLong();
    // A receive is long work: no statement of it is held to the time-out.
    db::LongRunning longRunning(m_connection);
    try {
        db::Transaction transaction(m_connection);
        merge(progress);
        LogReceive(m_connection);
        transaction.commit();
    } catch (const svc::TAppError &e) {
        throw TExchangeError(
            (m_mode == TReceiveMode::InfoResume ? QStringLiteral("恢复失败！\n") : QStringLiteral("接收失败！\n"))
            + e.message());
    }
    m_package.reset();
    result.Statistics = StatisticsWanted(result.LocalPersons, result.ItemCount, initRecordCount, changeDegree);
    if (result.Statistics) {
        if (progress)
            progress(QStringLiteral("正在进行信息整理..."), m_tables.size() + 2, m_tables.size() + 2);
        RefreshStatistics(m_connection, m_tables);
    }
    return result;
}

void TUnitReceive::merge(const Progress &progress)
{
    const int total = int(m_tables.size()) + 2;
    const QVariantMap target{{QStringLiteral(":C"), m_target}};
    QStringList personTables;
    for (const QString &table : m_tables)
        if (!IsUnitTable(table))
            personTables << table;

    // The data files are read on another thread while the server clears the
    // local unit and loads the files read before. The working copies have
    // their tables' columns.
    std::vector<packages::DataFilesReadAhead::File> files;
    for (const QString &table : m_tables)
        files.push_back({packages::LocalTable(m_connection, table), m_package->DataFile(table)});
    packages::DataFilesReadAhead readAhead(std::move(files));

    // The local unit goes first: its persons who are not moving elsewhere
    // lose every row the package brings again; those moving out stay, marked
    // as gone to their target.
    m_connection.exec(
        QStringLiteral("CREATE TEMP TABLE receive_leaving (a0000 varchar(50) PRIMARY KEY) ON COMMIT DROP"));
    db::Query(m_connection,
        QStringLiteral(
            "INSERT INTO receive_leaving SELECT DISTINCT A01.A0000 FROM A01 WHERE A01.A0000 IS NOT NULL AND ")
            + InSubtree(QStringLiteral("A01.A0160"), QStringLiteral(":C"))
            + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM C03 JOIN D01 ON C03.C0301 = D01.D0107 "
                             "WHERE C03.A0000 = A01.A0000 AND coalesce(C03.C0323, '') <> '' AND NOT ")
            + InSubtree(QStringLiteral("C03.C0323"), QStringLiteral(":C")) + QStringLiteral(")"))
        .bind(target)
        .exec();
    m_connection.exec(QStringLiteral("ANALYZE receive_leaving"));
    for (const QString &table : m_tables) {
        if (IsUnitTable(table))
            db::Query(m_connection,
                QStringLiteral("DELETE FROM %1 WHERE ").arg(table)
                    + InSubtree(table + QStringLiteral(".D0107"), QStringLiteral(":C")))
                .bind(target)
                .exec();
        else if (m_connection
                     .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE NOT EXISTS "
                                            "(SELECT 1 FROM receive_leaving WHERE receive_leaving.a0000 = %1.A0000))")
                                 .arg(table))
                     .toBool())
            m_connection.exec(
                QStringLiteral("DELETE FROM %1 WHERE A0000 IN (SELECT a0000 FROM receive_leaving)").arg(table));
        else
            // Every row goes (a backup or return of the whole installation):
            // emptied at once, with no dead rows left for the merge and the
            // statistics to read. Rolled back like the delete; other sessions
            // wait for the receive instead of reading rows it replaces.
            m_connection.exec(QStringLiteral("TRUNCATE %1").arg(table));
    }
    db::Query(m_connection,
        QStringLiteral("UPDATE A01 SET A0160 = C03.C0323, A0159 = '%1' FROM C03 "
                       "WHERE A01.A0000 = C03.A0000 AND coalesce(C03.C0323, '') <> '' "
                       "AND A01.A0160 <> C03.C0323 AND ")
                .arg(meta::PersonStatus::Former)
            + InSubtree(QStringLiteral("A01.A0160"), QStringLiteral(":C")))
        .bind(target)
        .exec();

    int done = 0;
    for (const QString &table : m_tables) {
        if (progress)
            progress(QStringLiteral("正在接收的信息集是: ") + table + QStringLiteral("..."), done + 1, total);
        loadWorkingCopy(table, readAhead.Take(size_t(done)));
        ++done;
    }
    checkScope();
    recode();
    // Codes enter only as the code rules allow them, whichever way they come.
    if (m_tables.contains(QStringLiteral("D01"))) {
        const QString broken = m_connection
                                   .scalar(QStringLiteral("SELECT min(D0107) FROM d01_tmp WHERE D0107 !~ :RULE"),
                                       {{QStringLiteral(":RULE"), records::UnitCodePattern()}})
                                   .toString();
        if (!broken.isEmpty())
            throw TExchangeError(QStringLiteral(
                "数据包中的党组织代码“%1”不符合编码规则（每级三位数字或大写字母，以“.”分隔），没有接收任何信息")
                                     .arg(broken));
    }

    // Every unit's parent is its code less the last section; a top code has none.
    m_connection.exec(QStringLiteral(
        "UPDATE d01_tmp SET D0127 = CASE WHEN length(D0107) > 4 THEN left(D0107, length(D0107) - 4) ELSE '' END "
        "WHERE D0127 IS DISTINCT FROM CASE WHEN length(D0107) > 4 THEN left(D0107, length(D0107) - 4) ELSE '' END"));

    // Incoming persons with a transfer target are moving out.
    if (m_tables.contains(QStringLiteral("C03")))
        db::Query(m_connection,
            QStringLiteral("UPDATE a01_tmp SET A0160 = c03_tmp.C0323, A0159 = '%1' FROM c03_tmp "
                           "WHERE a01_tmp.A0000 = c03_tmp.A0000 AND coalesce(c03_tmp.C0323, '') <> '' AND ")
                    .arg(meta::PersonStatus::Former)
                + InSubtree(QStringLiteral("a01_tmp.A0160"), QStringLiteral(":C")))
            .bind(target)
            .exec();

    // Conflicts: an incoming active person replaces the local one; a local
    // active person keeps his rows against an inactive copy; any other local
    // rows of incoming persons go.
    for (const QString &table : personTables)
        m_connection.exec(QStringLiteral("DELETE FROM %1 USING a01_tmp WHERE %1.A0000 = a01_tmp.A0000 "
                                         "AND a01_tmp.A0159 IN %2")
                              .arg(table, ActiveStatuses()));
    // The local active persons are the same for every set: A01 is read
    // once, not once a set.
    m_connection.exec(QStringLiteral("CREATE TEMP TABLE receive_active ON COMMIT DROP AS "
                                     "SELECT DISTINCT A0000 FROM A01 WHERE A0159 IN %1 AND A0000 IS NOT NULL")
                          .arg(ActiveStatuses()));
    m_connection.exec(QStringLiteral("ANALYZE receive_active"));
    for (const QString &table : personTables)
        m_connection.exec(QStringLiteral("DELETE FROM %1 USING receive_active WHERE %1.A0000 = receive_active.A0000")
                              .arg(WorkingCopy(table)));
    for (const QString &table : personTables)
        m_connection.exec(QStringLiteral("DELETE FROM %1 USING a01_tmp WHERE %1.A0000 = a01_tmp.A0000").arg(table));

    if (progress)
        progress(QStringLiteral("正在写入接收的信息..."), ++done, total);
    for (const QString &table : m_tables) {
        m_connection.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, WorkingCopy(table)));
        m_connection.exec(QStringLiteral("DROP TABLE %1").arg(WorkingCopy(table)));
    }
    // A top that already has no parent (NULL or '') is left as it is.
    m_connection.exec(
        QStringLiteral("UPDATE D01 SET D0127 = '' WHERE D0107 = (SELECT D0107 FROM D01 ORDER BY D0107 LIMIT 1) "
                       "AND coalesce(D0127, '') <> ''"));
    if (progress)
        progress(QStringLiteral("接收完成"), ++done, total);
}

void TUnitReceive::loadWorkingCopy(const QString &table, const std::optional<packages::TCopyRows> &rows)
{
    // A temporary table of this session that lives only inside this
    // transaction: a rollback or the end of the session removes it, and a
    // server killed during the receive leaves no file of it behind for the
    // next start to trip over (as an unlogged table's did). Its rows cost
    // no write-ahead log either.
    const QString copy = WorkingCopy(table);
    m_connection.exec(
        QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT * FROM %2 WHERE false").arg(copy, table));
    if (rows)
        packages::LoadCopyRows(m_connection, copy, *rows);
    else
        packages::LoadRecordSet(m_connection, copy, m_package->DataFile(table));
    // The planner learns what the merge joins and filters on. With the
    // counts known it joins a large copy by hashing and a small one through
    // the local table's key index, so the copies need no index of their own.
    QString columns = QStringLiteral("D0107");
    if (table == QLatin1String("A01"))
        columns = QStringLiteral("A0000, A0159, A0160");
    else if (!IsUnitTable(table))
        columns = QStringLiteral("A0000");
    m_connection.exec(QStringLiteral("ANALYZE %1 (%2)").arg(copy, columns));
}

void TUnitReceive::checkScope()
{
    // The package's persons: those its A01 places in its unit's subtree and
    // those its C03 moves into it, as the export chose them.
    const QVariantMap source{{QStringLiteral(":P"), m_package->Info().Value(packages::TPackageValue::OrgCode)}};
    m_connection.exec(QStringLiteral("CREATE TEMP TABLE receive_scope (a0000 varchar(50) PRIMARY KEY) ON COMMIT DROP"));
    QString persons = QStringLiteral("SELECT A0000 FROM a01_tmp WHERE ") + InSubtree(QStringLiteral("A0160"), ":P");
    if (m_tables.contains(QStringLiteral("C03")))
        persons += QStringLiteral(" UNION SELECT A0000 FROM c03_tmp WHERE ") + InSubtree(QStringLiteral("C0323"), ":P");
    db::Query(m_connection,
        QStringLiteral("INSERT INTO receive_scope SELECT DISTINCT a0000 FROM (%1) AS s WHERE a0000 IS NOT NULL")
            .arg(persons))
        .bind(source)
        .exec();

    // Every row outside: units not under the package's unit, rows of
    // persons who are not the package's.
    constexpr int listed = 20;
    QStringList outside;
    qint64 count = 0;
    for (const QString &table : m_tables) {
        const QString copy = WorkingCopy(table);
        const bool unit = IsUnitTable(table);
        const QString key = unit ? QStringLiteral("D0107") : QStringLiteral("A0000");
        const QString condition = unit
            ? QStringLiteral("NOT coalesce(%1, false)").arg(InSubtree(QStringLiteral("D0107"), ":P"))
            : QStringLiteral("NOT EXISTS (SELECT 1 FROM receive_scope WHERE receive_scope.a0000 = %1.A0000)").arg(copy);
        db::Query rows(m_connection,
            QStringLiteral("SELECT coalesce(%1, 'NULL'), count(*) OVER () FROM %2 WHERE %3 ORDER BY 1 LIMIT %4")
                .arg(key, copy, condition)
                .arg(listed));
        rows.bind(source).exec();
        bool first = true;
        while (rows.next()) {
            if (first)
                count += rows.value(1).toLongLong();
            first = false;
            if (outside.size() < listed)
                outside << QStringLiteral("%1 %2=%3").arg(table, key, rows.text(0));
        }
    }
    if (count > 0)
        throw TExchangeError(QStringLiteral("数据包中有%1条记录不属于%2及其下级党组织，没有接收任何信息：\n%3%4")
                                 .arg(count)
                                 .arg(m_package->Info().Value(packages::TPackageValue::OrgCode), outside.join(u'\n'),
                                     count > outside.size() ? QStringLiteral("\n……") : QString()));
}

void TUnitReceive::recode()
{
    const QString source = m_package->Info().Value(packages::TPackageValue::OrgCode);
    if (source == m_target)
        return;
    // Every item of the package's sets that holds a unit code: the unit
    // keys, the items the lookups tie to D0107, and the fixed unit items.
    QList<QPair<QString, QString>> items;
    for (const QString &table : m_tables)
        if (IsUnitTable(table))
            items.append({table, QStringLiteral("D0107")});
    items.append(UnitCodeItems());
    db::Query lookups(m_connection,
        QStringLiteral("SELECT DISTINCT upper(btrim(SOURCETABLE)), upper(btrim(SOURCEFIELD)) "
                       "FROM OS_LOOKUP WHERE upper(btrim(FROMFIELD)) = 'D0107'"));
    lookups.exec();
    while (lookups.next())
        items.append({lookups.text(0), lookups.text(1)});

    QSet<QString> done;
    const QVariantMap codes{{QStringLiteral(":P"), source}, {QStringLiteral(":C"), m_target}};
    for (const auto &[table, item] : items) {
        // Only names the package brought and the working copy has.
        if (!m_tables.contains(table) || !packages::IsPlainTableName(item) || done.contains(table + '.' + item))
            continue;
        if (!localColumns(WorkingCopy(table)).contains(item))
            continue;
        done.insert(table + '.' + item);
        db::Query(m_connection,
            QStringLiteral("UPDATE %1 SET %2 = :C || substr(%2, length(:P) + 1) WHERE ").arg(WorkingCopy(table), item)
                + InSubtree(item, QStringLiteral(":P")))
            .bind(codes)
            .exec();
    }
}

} // namespace exchange
