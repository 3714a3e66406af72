/*
 * Runs the outbound transfer of persons, by exchange package or through the transfer register.
 * Queries on A01 and D01 list and read the persons, while Check and CheckReceiver vet the entered
 * values. The file way names every package up front, then goes from the last person to the first:
 * WritePackage writes and re-reads one package, and RecordDeparture changes the database. The
 * network way calls RecordDeparture alone, which adds the register row through TDataManager.
 * RecordDeparture locks the person's A01 row and re-checks the status before it writes, so each
 * person's change stands or fails on its own.
 */
#include "membership/TransferOut.h"

#include "membership/PartyMemberChange.h"
#include "membership/TransferRegister.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/PartyCodes.h"
#include "packages/Package.h"
#include "packages/PackageError.h"
#include "packages/RecordSetFile.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "rules/DateCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace workflows {

using packages::TPackageValue;

namespace {

// Expects at least one person, since it reads front(); DoneMessage returns early on an empty list.
// For three persons the text is the first name followed by "等3名党员".
QString memberText(const std::vector<TTransferPerson> &persons)
{
    QString text = persons.front().name;
    if (persons.size() > 1)
        text += QStringLiteral("等%1名党员").arg(persons.size());
    return text;
}

// Table and item names are joined into SQL text rather than bound, so each must be a letter
// followed by letters, digits or underscores before it is used.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

[[noreturn]] void refuse(const QString &message) { throw svc::TAppError(svc::TErrorKind::Refused, message); }

// The column order here is the order personOf assigns fields in; both hold nine entries and must
// change together.
const char *const kPersonColumns = "A01.A0000,A01.A0101,A01.A0160,COALESCE(D01.D0101,''),A01.A0159,"
                                   "COALESCE(A01.A0104,''),COALESCE(A01.A0107,''),COALESCE(A01.A0111,''),"
                                   "COALESCE(A01.A0117,'')";

TTransferPerson personOf(db::Query &query)
{
    TTransferPerson person;
    // The pointers follow the kPersonColumns order, so query column i lands in fields[i], and
    // every value is trimmed.
    QString *fields[] = {&person.key, &person.name, &person.unit, &person.unitName, &person.status, &person.sex,
        &person.born, &person.native, &person.nation};
    for (int i = 0; i < 9; ++i)
        *fields[i] = query.value(i).toString().trimmed();
    return person;
}

} // namespace

TComeOut::TComeOut(db::Connection &connection, const meta::TCustomStructure &views, QDate today)
    : m_connection(connection), m_views(views), m_today(today)
{ }

std::vector<TTransferType> TComeOut::DepartureTypes() const
{
    // The code range is compared as text, and Check accepts a type only when it appears in this
    // list.
    db::Query query(m_connection,
        QStringLiteral("SELECT CODE,CODE_NAME FROM ZB60 WHERE (CODE >= '211') AND (CODE <='274') ORDER BY CODE"));
    query.exec();
    std::vector<TTransferType> types;
    while (query.next())
        types.push_back({query.value(0).toString().trimmed(), query.value(1).toString().trimmed()});
    return types;
}

std::vector<TTransferPerson> TComeOut::AvailablePersons(const QString &unit, bool applicants) const
{
    // Applicants are codes '1' to '3', sorted by name. Members are '4' or '5' and are left out
    // once a register row exists for them, sorted by SORTID and then by name.
    const QString condition = applicants
        ? QStringLiteral("A01.A0159 IN ('1','2','3') ORDER BY A01.A0101")
        : QStringLiteral("A01.A0159 IN ('4','5') AND A01.A0000 NOT IN (SELECT PARTYMEMBERID FROM "
                         "SYS_PARTYMEMBER_TRANSFER) ORDER BY A01.SORTID,A01.A0101");
    db::Query query(m_connection,
        QStringLiteral("SELECT %1 FROM A01 LEFT JOIN D01 ON D01.D0107 = A01.A0160 WHERE A01.A0160 = :UNIT AND %2")
            .arg(QLatin1String(kPersonColumns), condition));
    // The LEFT JOIN keeps persons whose unit has no D01 row; COALESCE then gives them an empty
    // unit name.
    query.bind(QStringLiteral("UNIT"), unit).exec();
    std::vector<TTransferPerson> persons;
    while (query.next())
        persons.push_back(personOf(query));
    return persons;
}

std::optional<TTransferPerson> TComeOut::ReadPerson(const QString &personKey) const
{
    db::Query query(m_connection,
        QStringLiteral("SELECT %1 FROM A01 LEFT JOIN D01 ON D01.D0107 = A01.A0160 WHERE A01.A0000 = :KEY")
            .arg(QLatin1String(kPersonColumns)));
    query.bind(QStringLiteral("KEY"), personKey).exec();
    // An unknown key gives nullopt rather than a person with empty fields.
    if (!query.next())
        return std::nullopt;
    return personOf(query);
}

std::optional<QString> TComeOut::CheckReceiver(const TTransferOutInput &input)
{
    if (input.receivingUnit.isEmpty())
        return QStringLiteral("请先选择一个接收党组织！");
    const QString days = input.validDays.trimmed();
    if (days.isEmpty())
        return QStringLiteral("请输入有效期天数");
    bool number = false;
    const int value = days.toInt(&number);
    // Accepts whole numbers from 1 to 90 inclusive after trimming. For example " 30 " passes,
    // while "0", "91" and "3.5" are refused.
    if (!number || value < 1 || value > 90)
        return QStringLiteral("有效期只能大于0并且小于90天");
    return std::nullopt;
}

std::optional<QString> TComeOut::Check(const TTransferOutInput &input, TTransferWay way) const
{
    // The receiving unit and validity are checked only for the network way; the file way never
    // reads them.
    if (way == TTransferWay::Network) {
        if (auto problem = CheckReceiver(input))
            return problem;
    }
    if (input.type.isEmpty())
        return QStringLiteral("请选择转出人员变动类别！");
    // Runs the DepartureTypes query on every call, so a code deleted from ZB60 is refused right
    // away.
    const bool knownType =
        std::ranges::any_of(DepartureTypes(), [&](const TTransferType &type) { return type.code == input.type; });
    if (!knownType)
        return QStringLiteral("请选择转出人员变动类别！");
    if (input.date.isEmpty())
        return QStringLiteral("请填写转离党支部日期！");
    if (input.date.size() != 8)
        return QStringLiteral("转离党支部日期长度应为8位！");
    // An invalid m_today falls back to the current date at the moment of the check.
    if (!records::IsValidItemDate(
            QStringLiteral("C0317"), input.date, m_today.isValid() ? m_today : QDate::currentDate()))
        return QStringLiteral("请填写正确的转离党支部日期！");
    if (input.newUnitName.trimmed().isEmpty())
        return QStringLiteral("请填写转往新单位党组织名称！");
    return std::nullopt;
}

QStringList TComeOut::PackageBaseNames(
    const std::vector<TTransferPerson> &persons, const QString &date, const QString &folder)
{
    QStringList names;
    for (const TTransferPerson &person : persons) {
        const QString base = person.name + QStringLiteral("_转出信息") + date;
        QString name = base;
        // Checks both the names already picked in this run and the .rar files on disk. Two persons
        // with the same name and date, where "<base>.rar" already exists, get "(2)" and "(3)".
        for (int n = 2; names.contains(name) || QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral(".rar")));
             ++n)
            name = base + QStringLiteral("(%1)").arg(n);
        names.append(name);
    }
    return names;
}

std::vector<std::pair<QString, QStringList>> TComeOut::PackageTables(bool applicant) const
{
    const meta::TCustomBusiness *view =
        m_views.FindBusiness(applicant ? QStringLiteral("ApplyPartyMember") : QStringLiteral("PartyMember"));
    // Applicants and members use different business views, and a missing view stops the package
    // before anything is written.
    if (!view)
        refuse(QStringLiteral("没有人员的业务视图，不能生成转出文件！"));
    std::vector<std::pair<QString, QStringList>> tables;
    QStringList seen;
    for (int t = 0; t < view->TableCount(); ++t) {
        const meta::TDBTable *table = view->Table(t)->Table;
        // Tables owned by the view itself are skipped, and a repeated name is taken once
        // regardless of case.
        if (table->OwnerType == meta::otSelf || seen.contains(table->Name, Qt::CaseInsensitive))
            continue;
        seen.append(table->Name);
        if (!isPlainName(table->Name))
            refuse(QStringLiteral("“%1”不是有效的表名").arg(table->Name));
        QStringList items;
        for (int f = 0; f < table->FieldCount(); ++f) {
            const meta::TDBField *field = table->Field(f);
            // Fields owned by the view and computed fields are left out, and a table with no field
            // left is not packaged.
            if (field->OwnerType == meta::otSelf || dynamic_cast<const meta::TComputeDBField *>(field))
                continue;
            if (!isPlainName(field->FieldName))
                refuse(QStringLiteral("“%1”不是有效的指标名").arg(field->FieldName));
            items.append(field->FieldName);
        }
        if (!items.isEmpty())
            tables.emplace_back(table->Name, items);
    }
    return tables;
}

QStringList PersonSets(const meta::TCustomStructure &views)
{
    QStringList tables;
    // Every view except "PartyOrg" counts. Names are kept once, case-insensitively, with the first
    // spelling seen, in view and table order.
    for (int b = 0; b < views.BusinessCount(); ++b) {
        const meta::TCustomBusiness *view = views.Business(b);
        if (view->BusinessType == QLatin1String("PartyOrg"))
            continue;
        for (int t = 0; t < view->TableCount(); ++t) {
            const QString name = view->Table(t)->Table->Name;
            if (!isPlainName(name))
                refuse(QStringLiteral("“%1”不是有效的表名").arg(name));
            if (!tables.contains(name, Qt::CaseInsensitive))
                tables.append(name);
        }
    }
    return tables;
}

QStringList TComeOut::WritePackage(const TTransferPerson &person, const TTransferOutInput &input, const QString &path)
{
    // The status carried in the person value picks the view and the DataType text; RecordDeparture
    // later re-reads the status from the database.
    const bool applicant = meta::ApplicantStatuses().contains(person.status);
    packages::TPackageWriter writer;
    QHash<QString, qint64> written;
    // The value AddStatement returns for each table is kept so the rows read back can be checked
    // against it.
    for (const auto &[table, items] : PackageTables(applicant))
        written.insert(table,
            writer.AddStatement(m_connection, table,
                QStringLiteral("select %1 from %2 where A0000 = :KEY").arg(items.join(u','), table),
                {{QStringLiteral("KEY"), person.key}}));
    // The descriptor is GBK: a value it cannot hold is named by its row.
    const QString a01 = QStringLiteral("A01"), key = QStringLiteral("A0000");
    // The unit's name and the person's descriptor values are checked before anything is saved, so
    // a value the descriptor cannot hold stops the package naming its row.
    packages::CheckGbkValue(
        QStringLiteral("D01"), QStringLiteral("D0107"), person.unit, QStringLiteral("D0101"), person.unitName);
    for (const auto &[column, value] :
        {std::pair{QStringLiteral("A0101"), person.name}, {QStringLiteral("A0104"), person.sex},
            {QStringLiteral("A0107"), person.born}, {QStringLiteral("A0111"), person.native},
            {QStringLiteral("A0117"), person.nation}, {QStringLiteral("A0160"), person.unit}})
        packages::CheckGbkValue(a01, key, person.key, column, value);
    packages::TPackageInfo info;
    info.SetValue(TPackageValue::OrgName, person.unitName);
    info.SetValue(TPackageValue::OrgCode, person.unit);
    info.SetValue(TPackageValue::DataType, applicant ? QStringLiteral("申请人转出") : QStringLiteral("党员转出"));
    info.SetValue(TPackageValue::TransferDate, input.date);
    info.SetValue(TPackageValue::PartyMemberId, person.key);
    info.SetValue(TPackageValue::PartyMemberName, person.name);
    info.SetValue(TPackageValue::PartyMemberType, person.status);
    info.SetValue(TPackageValue::Sex, person.sex);
    info.SetValue(TPackageValue::Born, person.born);
    info.SetValue(TPackageValue::Native, person.native);
    info.SetValue(TPackageValue::Nation, person.nation);
    writer.Save(info, path);

    // Read back what was written before anything depends on it: the
    // descriptor names the person and every table has all its rows.
    const packages::TOpenedPackage opened(path);
    // The descriptor's person key and the table list must both match what the writer holds;
    // otherwise the package is rejected.
    if (opened.Info().Value(TPackageValue::PartyMemberId) != person.key || opened.Tables() != writer.Tables())
        throw packages::TPackageError(QStringLiteral("转出文件%1与写入的内容不符").arg(path));
    // Every data file is read to its end, and its row count must equal the value AddStatement
    // returned for that table.
    for (const QString &table : opened.Tables()) {
        packages::TRecordSetReader reader(opened.DataFile(table));
        qint64 rows = 0;
        while (reader.Next())
            ++rows;
        if (rows != written.value(table))
            throw packages::TPackageError(QStringLiteral("转出文件%1的%2表行数不符").arg(path, table));
    }
    return opened.Tables();
}

std::vector<TTransferPackage> TComeOut::TransferByFile(const std::vector<TTransferPerson> &persons,
    const TTransferOutInput &input, const QString &folder, const TTransferDone &done)
{
    // The whole input is checked once before any folder or package is made.
    if (const auto problem = Check(input, TTransferWay::File))
        refuse(*problem);
    // A folder made here holds persons' packages: private to the user.
    if (!QFileInfo(folder).isDir()
        && (!QDir().mkpath(folder)
            || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
        throw packages::TPackageError(QStringLiteral("不能创建文件夹%1").arg(folder));
    // Every name is fixed before the first package, so no package of this
    // run can take another's name.
    const QStringList bases = PackageBaseNames(persons, input.date, folder);
    std::vector<TTransferPackage> written;
    // Persons go from the last to the first, so the returned packages and the done calls come in
    // reverse input order. bases[i] still belongs to persons[i].
    for (int i = int(persons.size()) - 1; i >= 0; --i) {
        const TTransferPerson &person = persons[i];
        const QString path = QDir(folder).filePath(bases[i] + QStringLiteral(".rar"));
        // A failure in writing or in recording removes this person's package and rethrows. Persons
        // finished earlier keep their packages and departures.
        try {
            WritePackage(person, input, path);
            // Called with an empty user unit, since the file way adds no register row.
            RecordDeparture(person, input, TTransferWay::File, {});
        } catch (...) {
            QFile::remove(path);
            throw;
        }
        written.push_back({person.key, path});
        if (done)
            done(person);
    }
    return written;
}

bool IsNetworked(TVersionType installation)
{
    return installation == TVersionType::vtNetWorkClient || installation == TVersionType::vtNetWorkServer;
}

void TComeOut::TransferByNetwork(TVersionType installation, const std::vector<TTransferPerson> &persons,
    const TTransferOutInput &input, const QString &userUnit, const TTransferDone &done)
{
    if (!IsNetworked(installation))
        refuse(QStringLiteral("只有网络版才能通过网络转出，请选择通过文件转出！"));
    if (const auto problem = Check(input, TTransferWay::Network))
        refuse(*problem);
    // Each person's status is checked just before that person's departure, so a non-member part
    // way through leaves the later-indexed persons already transferred.
    for (int i = int(persons.size()) - 1; i >= 0; --i) {
        if (!IsMemberStatus(persons[i].status))
            refuse(QStringLiteral("“%1”不是党员，不能通过网络转出！").arg(persons[i].name));
        RecordDeparture(persons[i], input, TTransferWay::Network, userUnit);
        if (done)
            done(persons[i]);
    }
}

void TComeOut::RecordDeparture(
    const TTransferPerson &person, const TTransferOutInput &input, TTransferWay way, const QString &userUnit)
{
    // Every write below is inside this transaction, and a refusal or error throws before commit.
    db::Transaction transaction(m_connection);
    // The person's row stays locked until the change commits, so no other
    // change of status comes between the check and the writes.
    const QString status = m_connection
                               .scalar(QStringLiteral("SELECT Trim(A0159) FROM A01 WHERE A0000 = :KEY FOR UPDATE"),
                                   {{QStringLiteral("KEY"), person.key}})
                               .toString();
    const bool member = IsMemberStatus(status);
    // A status that is neither a member status nor an applicant status stops the departure, and so
    // does an existing register row for the person.
    if (!member && !meta::ApplicantStatuses().contains(status))
        refuse(QStringLiteral("%1为已转出党员，不能再转出！").arg(person.name));
    if (!m_connection
             .scalar(QStringLiteral("SELECT PARTYMEMBERID FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID = :KEY"),
                 {{QStringLiteral("KEY"), person.key}})
             .isNull())
        refuse(QStringLiteral("“%1”已在组织关系转接中，不能再次转出！").arg(person.name));

    if (member) {
        QVariantMap values{{"DATE", input.date}, {"UNIT", person.unit}, {"TYPE", input.type},
            {"NEWUNIT", input.newUnitName.trimmed()}, {"KEY", person.key}};
        if (way == TTransferWay::Network) {
            // The earlier C0317 and C0321 are read before the C03 update overwrites them, and they
            // go into the register row for restoring later.
            db::Query old(m_connection, QStringLiteral("select c0317,c0321 from c03 where a0000 = :KEY"));
            old.bind(QStringLiteral("KEY"), person.key).exec();
            TTransferRecord record;
            if (old.next()) {
                record.oldOutDate = old.value(0).toString().trimmed();
                record.oldOutType = old.value(1).toString().trimmed();
            }
            record.personKey = person.key;
            record.personName = person.name;
            record.sendingCaption = person.unitName;
            record.receivingUnit = input.receivingUnit;
            record.receivingCaption = input.newUnitName.trimmed();
            // The same base that PackageBaseNames starts from, without any "(n)" suffix.
            record.fileName = person.name + QStringLiteral("_转出信息") + input.date;
            // The database works out the expiry date as its current date plus the trimmed day
            // count, as "YYYY-MM-DD". With validDays "30" that is thirty days after the database's
            // today.
            record.usableDate = m_connection
                                    .scalar(QStringLiteral("SELECT to_char(current_date + CAST(:DAYS AS integer),"
                                                           "'YYYY-MM-DD')"),
                                        {{QStringLiteral("DAYS"), input.validDays.trimmed().toInt()}})
                                    .toString();
            record.personStatus = status;
            record.outDate = input.date;
            TDataManager(m_connection).AddTransfer(record, userUnit);
        }
        // UNIT is bound to the person's unit and serves both as the value of C0323 and as the
        // C0301 condition, so only the C03 row of that unit changes.
        db::Query(m_connection,
            QStringLiteral("UPDATE C03 SET C0317 = :DATE,C0323 = :UNIT,C0321 = :TYPE,C0327 = :NEWUNIT "
                           "WHERE C0301 = :UNIT AND A0000 = :KEY"))
            .bind(values)
            .exec();
        // Only the file way sets the status to Former; the network way keeps the status, and the
        // register row holds a copy.
        if (way == TTransferWay::File)
            db::Query(m_connection, QStringLiteral("UPDATE A01 SET A0159 = :STATUS WHERE A0000 = :KEY"))
                .bind({{"STATUS", meta::PersonStatus::Former}, {"KEY", person.key}})
                .exec();
    } else {
        // Applicants can leave only by file, and the refusal here comes before any delete.
        if (way == TTransferWay::Network)
            refuse(QStringLiteral("“%1”不是党员，不能通过网络转出！").arg(person.name));
        // A01 last: the other sets may refer to the person's main row.
        QStringList tables = PersonSets(m_views);
        // stable_partition moves A01 to the end and keeps every other table in its original order.
        std::stable_partition(tables.begin(), tables.end(),
            [](const QString &name) { return name.compare(QLatin1String("A01"), Qt::CaseInsensitive) != 0; });
        for (const QString &table : tables)
            db::Query(m_connection, QStringLiteral("DELETE FROM %1 WHERE A0000 = :KEY").arg(table))
                .bind(QStringLiteral("KEY"), person.key)
                .exec();
    }
    transaction.commit();
}

QString TComeOut::DoneMessage(
    const std::vector<TTransferPerson> &persons, const TTransferOutInput &input, TTransferWay way)
{
    // An empty list gives an empty message.
    if (persons.empty())
        return {};
    if (way == TTransferWay::Network)
        return memberText(persons) + QStringLiteral("的组织关系已转出!");
    return memberText(persons) + QStringLiteral("转往") + input.newUnitName.trimmed()
        + QStringLiteral("党委的文件已生成!");
}

} // namespace workflows
