#include "rosters/RosterStatements.h"

#include "metadata/OpenStructure.h"
#include "metadata/PartyCodes.h"
#include "platform/Database.h"
#include "query/SQLBuilder.h"
#include "rosters/RosterKind.h"

#include <QRegularExpression>

namespace rosters {

namespace {

meta::TDBField *item(const query::TSQLBuilder &builder, const QString &table, const QString &field)
{
    meta::TDBField *found = builder.Model().FindField(table, field);
    if (!found)
        throw TRosterRefused(QStringLiteral("信息项%1.%2不存在，无法打印名册").arg(table, field));
    return found;
}

std::shared_ptr<query::TSQLCondition> condition(const query::TSQLBuilder &builder, const QString &table,
    const QString &field, query::TConditionOperator op, const QString &value)
{
    return query::BracketedCondition(item(builder, table, field), op, value);
}

const QStringList kBranchTypes = {QStringLiteral("631"), QStringLiteral("632")};
const QStringList kLooseTypes = {QStringLiteral("711"), QStringLiteral("799")};

} // namespace

void AddKindConditions(const TRosterKind &kind, query::TSQLBuilder &builder)
{
    using namespace meta::PersonStatus;
    QStringList statuses;
    if (kind.Type == u"PartyMember")
        statuses = meta::MemberStatuses();
    else if (kind.Type == u"ApplyPartyMember")
        statuses = meta::ApplicantStatuses();
    else if (kind.Type == u"ActiveMember")
        statuses = {Activist};
    else if (kind.Type == u"ArrangedMember")
        statuses = {DevelopmentTarget};
    if (!statuses.isEmpty())
        builder.AddCondition(
            condition(builder, QStringLiteral("A01"), QStringLiteral("A0159"), query::coIn, statuses.join(u',')));
}

std::vector<std::pair<QString, QString>> RosterBranches(db::Connection &connection, const query::TSQLBuilder &base)
{
    // The base conditions only: the caller's fields and sorts give way.
    query::TSQLBuilder branches = base.Clone();
    while (branches.FieldCount() > 0)
        branches.DeleteSQLField(0);
    while (branches.SortCount() > 0)
        branches.DeleteSort(0);
    branches.SetMainTable(QStringLiteral("A01"));
    branches.AddFieldByName(QStringLiteral("D01"), QStringLiteral("D0107"));
    branches.AddFieldByName(QStringLiteral("D01"), QStringLiteral("D0101"));
    branches.AddFieldByName(QStringLiteral("D01"), QStringLiteral("D0121"));
    branches.AddCondition(condition(branches, QStringLiteral("D01"), QStringLiteral("D0121"), query::coIn,
        (kBranchTypes + kLooseTypes).join(u',')));
    branches.AddSort(std::make_shared<query::TSQLSort>(item(branches, QStringLiteral("D01"), QStringLiteral("D0107"))));
    branches.SetDistinct(true);
    QString sql = branches.GetSQL(false, true, true);
    // A unit is listed for the persons in it and in every unit below it.
    static const QRegularExpression exactJoin(
        QStringLiteral("ON\\s+A01\\.A0160\\s*=\\s*D01\\.D0107"), QRegularExpression::CaseInsensitiveOption);
    if (!sql.contains(exactJoin))
        throw TRosterRefused(QStringLiteral("无法按支部生成名册：人员与党组织的连接不是按党组织代码"));
    sql.replace(exactJoin, QStringLiteral("ON A01.A0160 LIKE D01.D0107||'%'"));

    struct Unit {
        QString code, name, type;
    };
    std::vector<Unit> units;
    db::Query query(connection, sql);
    query.exec();
    while (query.next())
        units.push_back({query.text(0), query.text(1), query.text(2)});

    QStringList branchCodes;
    for (const Unit &unit : units)
        if (kBranchTypes.contains(unit.type))
            branchCodes << unit.code;
    const auto inBranch = [&](const QString &code) {
        for (const QString &branch : branchCodes)
            if (code.startsWith(branch + u'.'))
                return true;
        return false;
    };
    std::vector<std::pair<QString, QString>> listed;
    for (const Unit &unit : units)
        if (kBranchTypes.contains(unit.type) || !inBranch(unit.code))
            listed.emplace_back(unit.code, unit.name);
    return listed;
}

TRosterWork BuildRosterWork(
    db::Connection &connection, const TRosterKind &kind, const query::TSQLBuilder &base, const TRosterRequest &request)
{
    if (request.Columns.empty())
        throw TRosterRefused(kNoRosterColumns);
    TRosterWork work;
    work.Kind = kind.Type;
    work.Title = request.Title;

    query::TSQLBuilder roster = base.Clone();
    roster.SetMainTable(kind.MainTable);
    std::vector<meta::TDBField *> sortFirst, sortRest;
    for (const TRosterColumn &column : request.Columns) {
        meta::TDBField *field = item(roster, column.Table, column.Field);
        roster.AddField(field);
        work.Headings << column.Caption;
        (column.SortFirst && sortFirst.empty() ? sortFirst : sortRest).push_back(field);
    }
    for (const auto *keys : {&sortFirst, &sortRest})
        for (meta::TDBField *field : *keys)
            roster.AddSort(std::make_shared<query::TSQLSort>(field, request.Descending));
    if (kind.MainTable == u"A01" || kind.IsLeader())
        roster.AddSort(std::make_shared<query::TSQLSort>(item(roster, kind.MainTable, QStringLiteral("SORTID"))));

    if (request.OneSheet && kind.PerBranch) {
        const auto branches = RosterBranches(connection, base);
        if (branches.empty())
            throw TRosterRefused(kNoRosterData);
        for (const auto &[code, name] : branches) {
            query::TSQLBuilder sheet = roster.Clone();
            sheet.AddCondition(
                condition(sheet, QStringLiteral("A01"), QStringLiteral("A0160"), query::coLeftContain, code));
            work.Sheets.push_back({code, name, sheet.GetSQL(true, true, true)});
        }
        return work;
    }
    const QString plain = roster.GetSQL(false, true, true);
    if (!connection.scalar(QStringLiteral("SELECT EXISTS (%1)").arg(plain)).toBool())
        throw TRosterRefused(kNoRosterData);
    work.Sheets.push_back({QString(), request.Title, roster.GetSQL(true, true, true)});
    return work;
}

QString RosterSheetLabel(const QString &name, int position)
{
    QString cleaned;
    for (const QChar c : name)
        if (!c.isSpace() && !QStringView(u":/\\![]").contains(c))
            cleaned += c;
    return QStringLiteral("No.%1_%2").arg(position).arg(cleaned);
}

} // namespace rosters
