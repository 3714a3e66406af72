/*
 * Brings transferred persons into this installation in one of two ways. Open reads a package and
 * checks its kind; Receive then checks the input and the package's tables and rows, replaces the
 * person's rows of each table inside one transaction, sets the status from the package and calls
 * Place. Waiting lists the register rows in flag "3" or "5" under the user's unit, and
 * PlaceWaiting places each of them in one transaction and clears the sending side's departure.
 * Place writes the branch, entry date and type into C03 and the unit and relation name into A01.
 * CheckInput serves both ways; its network switch changes the messages and the order of the
 * checks.
 */
#include "membership/TransferIn.h"

#include "membership/TransferOut.h"
#include "metadata/PartyCodes.h"
#include "packages/Package.h"
#include "packages/PackageError.h"
#include "packages/RecordSetFile.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "query/UnitScope.h"
#include "rules/DateCheck.h"

#include <algorithm>

namespace workflows {

using packages::TPackageValue;

namespace {

// Every refusal is a Refused TAppError carrying the page's message; being noreturn, nothing after
// a refuse runs.
[[noreturn]] void refuse(const QString &message) { throw svc::TAppError(svc::TErrorKind::Refused, message); }

// Appended to either prefix that CheckBranch picks.
const QString kBranchTypes = QStringLiteral("“党支部、联合支部、党小组、未建党组织”，请重新选择！");

} // namespace

TReceivePartyMember::TReceivePartyMember(db::Connection &connection, const meta::TCustomStructure &views, QDate today)
    : m_connection(connection), m_views(views), m_today(today)
{ }

TReceivePartyMember::~TReceivePartyMember() = default;

std::vector<std::pair<QString, QString>> TReceivePartyMember::EntryTypes() const
{
    db::Query query(m_connection,
        QStringLiteral("SELECT CODE,CODE_NAME FROM ZB60 WHERE (CODE >= '111') AND (CODE <= '173') ORDER BY CODE"));
    query.exec();
    std::vector<std::pair<QString, QString>> types;
    while (query.next())
        types.emplace_back(query.value(0).toString().trimmed(), query.value(1).toString().trimmed());
    return types;
}

void TReceivePartyMember::Open(const QString &packagePath, bool applicant)
{
    // The old package is dropped first, so a failed Open leaves IsOpen false rather than keeping
    // it.
    m_package.reset();
    if (packagePath.trimmed().isEmpty())
        refuse(QStringLiteral("请先选择文件路径"));
    // The kind is the descriptor's: a package of another kind is refused
    // before anything of it is extracted.
    const auto checkKind = [applicant](const packages::TPackageInfo &info) {
        const QString kind = info.Value(TPackageValue::DataType);
        if (applicant && kind != QStringLiteral("申请人转出"))
            refuse(QStringLiteral("选择的不是申请人员转入信息包，请重新选择"));
        if (!applicant && kind != QStringLiteral("党员转出"))
            refuse(QStringLiteral("选择的不是党员转入信息包，请重新选择"));
    };
    std::unique_ptr<packages::TOpenedPackage> package;
    try {
        package = std::make_unique<packages::TOpenedPackage>(packagePath, checkKind);
    } catch (const packages::TPackageError &error) {
        // A package error becomes a refusal: the invalid-package line followed by the error's own
        // message.
        refuse(QStringLiteral("无效的数据包！\n") + error.message());
    }
    m_package = std::move(package);
}

// Needs an opened package, since m_package is dereferenced without a check.
const packages::TPackageInfo &TReceivePartyMember::Info() const { return m_package->Info(); }

QString TReceivePartyMember::CodeName(const QString &table, const QString &column, const QString &code) const
{
    // Table and column are this file's own names, the code is bound.
    return m_connection
        .scalar(QStringLiteral("SELECT %1 as a FROM %2 WHERE CODE = :CODE").arg(column, table),
            {{QStringLiteral("CODE"), code}})
        .toString()
        .trimmed();
}

TPackagePerson TReceivePartyMember::Person() const
{
    const packages::TPackageInfo &info = Info();
    // Name and birth date come straight from the descriptor; the four coded values are turned into
    // names from their code tables.
    return {info.Value(TPackageValue::PartyMemberName),
        CodeName(QStringLiteral("KZ55"), QStringLiteral("CODE_NAME"), info.Value(TPackageValue::Sex)),
        info.Value(TPackageValue::Born),
        CodeName(QStringLiteral("ZB01_1"), QStringLiteral("CODE_ABR2"), info.Value(TPackageValue::Native)),
        CodeName(QStringLiteral("GB3304"), QStringLiteral("CODE_NAME"), info.Value(TPackageValue::Nation)),
        CodeName(QStringLiteral("KZ15"), QStringLiteral("CODE_NAME"), info.Value(TPackageValue::PartyMemberType))};
}

std::optional<QString> TReceivePartyMember::CheckBranch(const QString &unit, bool network) const
{
    const QString type =
        m_connection.scalar(QStringLiteral("select d0121 from d01 where d0107 = :CODE"), {{"CODE", unit}}).toString();
    if (meta::IsBranchType(type))
        return std::nullopt;
    // The network page gets the shorter prefix; the message ends with the list of allowed branch
    // types.
    return (network ? QStringLiteral("组织类型应为") : QStringLiteral("接收组织类型应为")) + kBranchTypes;
}

std::optional<QString> TReceivePartyMember::CheckInput(const TPlacementInput &input, bool network) const
{
    // A valid date given at construction fixes the day that the date check compares against.
    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    // The entry types are read again from ZB60 on each call.
    const bool knownType = std::ranges::any_of(
        EntryTypes(), [&](const std::pair<QString, QString> &type) { return type.first == input.type; });
    const QString noType =
        network ? QStringLiteral("请选择转入人员变动类别！") : QStringLiteral("转入党支部变动类型不能为空！");
    // The order differs by mode: off the network an empty branch is reported first, on it only
    // after the dates, so an input without branch and type gets the branch message off the network
    // and the type message on it.
    if (!network && input.branch.isEmpty())
        return QStringLiteral("接收党支部不能为空！");
    if (input.type.isEmpty())
        return noType;
    // A type typed in (the job) that is no entry type says so, rather than
    // that none was given.
    if (!knownType)
        return QStringLiteral("“%1”不是转入党支部的变动类型（应为111至173的代码）！").arg(input.type);
    // The date must be exactly eight characters before the item's date rule is applied.
    if (input.date.size() != 8)
        return QStringLiteral("转离党支部日期长度应为8位！");
    if (!records::IsValidItemDate(QStringLiteral("C0304"), input.date, today))
        return QStringLiteral("请填写正确的进入党支部日期！");
    if (network && input.branch.isEmpty())
        return QStringLiteral("请先选择一个接收党组织！");
    // Once every field passes, the last check is the branch's organisation type.
    return CheckBranch(input.branch, network);
}

void TReceivePartyMember::Receive(const TPlacementInput &input)
{
    if (!m_package)
        refuse(QStringLiteral("请选择要转入的有效数据包！"));
    // Receive always uses the non-network messages.
    if (const auto problem = CheckInput(input, false))
        refuse(*problem);
    const packages::TPackageInfo &info = Info();
    const QString key = info.Value(TPackageValue::PartyMemberId).trimmed();
    const QString status = info.Value(TPackageValue::PartyMemberType).trimmed();
    const bool applicantPackage = info.Value(TPackageValue::DataType) == QStringLiteral("申请人转出");
    // Applicant packages must carry an applicant status and member packages a member status;
    // anything else, or an empty key, is refused.
    const QStringList allowed = applicantPackage ? meta::ApplicantStatuses() : meta::MemberStatuses();
    if (key.isEmpty() || !allowed.contains(status))
        refuse(QStringLiteral("无效的数据包！\n数据包没有有效的人员标识或人员状态"));

    // Only the person sets of this installation, and only rows of the
    // package's person, may be written.
    const QStringList sets = PersonSets(m_views);
    // Every table is checked in full before anything is written, so a bad package leaves the
    // database untouched.
    const QStringList tables = m_package->Tables();
    if (!tables.contains(QStringLiteral("A01"), Qt::CaseInsensitive))
        refuse(QStringLiteral("无效的数据包！\n数据包没有人员基本信息A01"));
    for (const QString &table : tables) {
        if (!sets.contains(table, Qt::CaseInsensitive))
            refuse(QStringLiteral("无效的数据包！\n%1不是人员信息集").arg(table));
        packages::TRecordSetReader reader(m_package->DataFile(table));
        if (reader.ColumnIndex(QStringLiteral("A0000")) < 0)
            refuse(QStringLiteral("无效的数据包！\n%1没有人员标识A0000").arg(table));
        while (reader.Next())
            if (reader.Value(QStringLiteral("A0000")).toString().trimmed() != key)
                refuse(QStringLiteral("无效的数据包！\n%1含有其他人员的信息").arg(table));
    }

    // All deletes, loads and updates from here up to commit belong to this transaction; a refuse
    // below throws before commit.
    db::Transaction transaction(m_connection);
    const QVariant present = m_connection.scalar(
        QStringLiteral("SELECT Trim(A0159) FROM A01 WHERE A0000 = :KEY FOR UPDATE"), {{QStringLiteral("KEY"), key}});
    if (!present.isNull() && present.toString() != meta::PersonStatus::Former)
        refuse(QStringLiteral("此人员在数据库中已存在，不予处理！"));
    // The main row last out and first in: other sets may refer to it.
    QStringList order = tables;
    // A01 is moved to the end while the other tables keep their order: for tables A01, C03, A14
    // the deletes run C03, A14, A01, and after the reverse the loads run A01, A14, C03.
    std::stable_partition(order.begin(), order.end(),
        [](const QString &name) { return name.compare(QLatin1String("A01"), Qt::CaseInsensitive) != 0; });
    for (const QString &table : order)
        db::Query(m_connection, QStringLiteral("DELETE FROM %1 WHERE A0000 = :KEY").arg(table))
            .bind(QStringLiteral("KEY"), key)
            .exec();
    std::reverse(order.begin(), order.end());
    for (const QString &table : order)
        packages::LoadRecordSet(m_connection, table, m_package->DataFile(table));
    // The status is set from the descriptor after loading, whatever the loaded A01 row carried.
    db::Query(m_connection, QStringLiteral("UPDATE A01 SET A0159 = :STATUS WHERE A0000 = :KEY"))
        .bind({{"STATUS", status}, {"KEY", key}})
        .exec();
    // Placement runs before the commit, so the load and the placement stand or fall together.
    Place(key, input);
    transaction.commit();
}

void TReceivePartyMember::Place(const QString &personKey, const TPlacementInput &input)
{
    // KEY and BRANCH are shared by the queries below; the C03 update binds DATE and TYPE on top of
    // them.
    const QVariantMap key{{QStringLiteral("KEY"), personKey}, {QStringLiteral("BRANCH"), input.branch}};
    db::Query(
        m_connection, QStringLiteral("UPDATE C03 SET C0304 = :DATE, C0307 = :TYPE, C0301 = :BRANCH WHERE A0000 = :KEY"))
        .bind(key)
        .bind({{"DATE", input.date}, {"TYPE", input.type}})
        .exec();
    db::Query(m_connection, QStringLiteral("UPDATE A01 SET A0160 = :BRANCH WHERE A0000 = :KEY")).bind(key).exec();
    const QString relation = QStringLiteral("SELECT D1601A FROM D16 WHERE D0107 = :UNIT");
    QVariant name = m_connection.scalar(relation, {{QStringLiteral("UNIT"), input.branch}});
    // Without a D16 row for the branch, a unit of type "711" takes the relation name from the unit
    // held in its D0127.
    if (name.isNull()) {
        db::Query unit(m_connection, QStringLiteral("SELECT D0121,D0127 FROM D01 WHERE D0107 = :UNIT"));
        unit.bind(QStringLiteral("UNIT"), input.branch).exec();
        if (unit.next() && unit.value(0).toString().trimmed() == QLatin1String("711"))
            name = m_connection.scalar(relation, {{QStringLiteral("UNIT"), unit.value(1).toString().trimmed()}});
    }
    db::Query(m_connection, QStringLiteral("UPDATE A01 SET A0162 = :NAME WHERE A0000 = :KEY"))
        .bind(key)
        .bind(QStringLiteral("NAME"), name.isNull() ? QString(QLatin1String("")) : name.toString().trimmed())
        .exec();
}

std::vector<TWaitingTransfer> TReceivePartyMember::Waiting(const QString &userUnit) const
{
    db::Query query(m_connection,
        QStringLiteral("select PARTYMEMBERID,PARTYMEMBERNAME,COMEOUTORGCAPTION,RECEIVEORGCAPTION,PERSONSTATUS,outdate "
                       "from sys_partymember_transfer where (:UNIT = '' OR ")
            + query::InSubtree(QStringLiteral("RECEIVEORGNAME"), QStringLiteral(":UNIT"))
            + QStringLiteral(") and flag IN ('3','5') ORDER BY PARTYMEMBERNAME,PARTYMEMBERID"));
    query.bind(QStringLiteral("UNIT"), userUnit).exec();
    std::vector<TWaitingTransfer> rows;
    while (query.next()) {
        TWaitingTransfer row;
        // The pointers follow the order of the selected columns, so the six must stay in step with
        // the SELECT.
        QString *fields[] = {
            &row.key, &row.name, &row.sendingCaption, &row.receivingCaption, &row.personStatus, &row.outDate};
        for (int i = 0; i < 6; ++i)
            *fields[i] = query.value(i).toString().trimmed();
        rows.push_back(row);
    }
    return rows;
}

int TReceivePartyMember::PlaceWaiting(const QString &userUnit, const TPlacementInput &input)
{
    // The input is checked once, with the network messages, and applies to every row placed.
    if (const auto problem = CheckInput(input, true))
        refuse(*problem);
    db::Transaction transaction(m_connection);
    int placed = 0;
    // The list is read inside the transaction, but each row's flag is read again below.
    for (const TWaitingTransfer &row : Waiting(userUnit)) {
        // The row is read again under a lock: another client may have placed it.
        const QString flag = m_connection
                                 .scalar(QStringLiteral("SELECT FLAG FROM SYS_PARTYMEMBER_TRANSFER "
                                                        "WHERE PARTYMEMBERID = :KEY FOR UPDATE"),
                                     {{QStringLiteral("KEY"), row.key}})
                                 .toString();
        // A row that has left "3" and "5" meanwhile is skipped and not counted.
        if (flag != QLatin1String("3") && flag != QLatin1String("5"))
            continue;
        Place(row.key, input);
        // The sending side's departure goes, so the status rules apply again.
        db::Query(
            m_connection, QStringLiteral("UPDATE C03 SET C0317 = '', C0321 = '', C0327 = NULL WHERE A0000 = :KEY"))
            .bind(QStringLiteral("KEY"), row.key)
            .exec();
        db::Query(m_connection,
            flag == QLatin1String("3")
                ? QStringLiteral("UPDATE SYS_PARTYMEMBER_TRANSFER SET FLAG = '4' WHERE PARTYMEMBERID = :KEY")
                : QStringLiteral("DELETE FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID = :KEY"))
            .bind(QStringLiteral("KEY"), row.key)
            .exec();
        ++placed;
    }
    // The count covers only the rows placed: of three waiting rows where one was placed by another
    // client meanwhile, two are returned.
    transaction.commit();
    return placed;
}

} // namespace workflows
