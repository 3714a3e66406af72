/*
 * Turns a roster kind, a request and the caller's base query into one SQL statement per sheet.
 * BuildRosterWork clones the base builder and adds the request's columns and sorts. Per branch, it
 * then adds one subtree condition for each unit RosterBranches returns. Otherwise it keeps one
 * statement, after EXISTS shows that it yields a row. A missing item or an empty result is refused
 * with TRosterRefused. AddKindConditions adds the status filter a kind implies, and
 * RosterSheetLabel builds sheet names.
 */
#include "rosters/RosterStatements.h"

#include "metadata/OpenStructure.h"
#include "metadata/PartyCodes.h"
#include "platform/Database.h"
#include "query/SQLBuilder.h"
#include "query/UnitScope.h"
#include "rosters/RosterKind.h"

#include <map>

namespace rosters {

namespace {

// Throws rather than returning null, so no caller ever receives a null field.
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

// These are compared with the type column D0121 that RosterBranches reads from D01.
const QStringList kBranchTypes = {QStringLiteral("631"), QStringLiteral("632")};
const QStringList kLooseTypes = {QStringLiteral("711"), QStringLiteral("799")};

} // namespace

void AddKindConditions(const TRosterKind &kind, query::TSQLBuilder &builder)
{
    using namespace meta::PersonStatus;
    // Kinds other than these four leave the list empty and add no condition.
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
    // The units holding persons of the set: the base conditions only, the
    // caller's fields and sorts give way.
    query::TSQLBuilder holding = base.Clone();
    // Strips the clone down to one distinct column, A0160, while keeping the base conditions. Each
    // row is then a unit code that holds at least one person of the set.
    while (holding.FieldCount() > 0)
        holding.DeleteSQLField(0);
    while (holding.SortCount() > 0)
        holding.DeleteSort(0);
    holding.SetMainTable(QStringLiteral("A01"));
    holding.AddField(item(holding, QStringLiteral("A01"), QStringLiteral("A0160")));
    holding.SetDistinct(true);
    db::LongRunning longRunning(connection);
    QStringList holders;
    {
        db::Query query(connection, holding.GetSQL(false, true, true));
        query.exec();
        while (query.next())
            holders << query.text(0);
    }

    struct Unit {
        QString name, type;
    };
    // Every unit, keyed by D0107, with D0101 as its name and D0121 as its type.
    std::map<QString, Unit> units;
    {
        db::Query query(connection, QStringLiteral("SELECT D0107, D0101, D0121 FROM D01"));
        query.exec();
        while (query.next())
            units[query.text(0)] = {query.text(1), query.text(2)};
    }
    // A unit is listed for the persons in it and in every unit below it:
    // each branch on the way up from a holding unit, or the holding party
    // group or unit without an organisation itself when no branch is above it.
    std::map<QString, QString> listed;
    for (const QString &holder : holders) {
        bool inBranch = false;
        // Walks up the code by dropping the last "."-separated part, starting with the holder
        // itself: "01.02.03", then "01.02", then "01". For "01", lastIndexOf gives -1, which is
        // clamped to 0, so the code becomes empty and the walk ends. Every branch on the way is
        // listed, not only the nearest one.
        for (QString code = holder; !code.isEmpty(); code = code.left(std::max(0, int(code.lastIndexOf(u'.'))))) {
            const auto unit = units.find(code);
            if (unit != units.end() && kBranchTypes.contains(unit->second.type)) {
                // emplace keeps the first entry for a code, so a unit reached from many holders is
                // listed once.
                listed.emplace(code, unit->second.name);
                inBranch = true;
            }
        }
        const auto own = units.find(holder);
        // A loose unit is listed only for its own persons, and only when no branch lies above it.
        if (!inBranch && own != units.end() && kLooseTypes.contains(own->second.type))
            listed.emplace(holder, own->second.name);
    }
    // std::map keeps the result ordered by code, compared as strings.
    return {listed.begin(), listed.end()};
}

TRosterWork BuildRosterWork(
    db::Connection &connection, const TRosterKind &kind, const query::TSQLBuilder &base, const TRosterRequest &request)
{
    if (request.Columns.empty())
        throw TRosterRefused(kNoRosterColumns);
    TRosterWork work;
    work.Kind = kind.Type;
    work.Title = request.Title;

    // Works on a clone, so base stays untouched; RosterBranches is later given base, not this
    // builder.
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
    // SORTID is added last, in the default direction, to order rows that tie on every column.
    if (kind.MainTable == u"A01" || kind.IsLeader())
        roster.AddSort(std::make_shared<query::TSQLSort>(item(roster, kind.MainTable, QStringLiteral("SORTID"))));

    // The branch split needs both the request and the kind to allow it; otherwise the roster is a
    // single sheet.
    if (request.OneSheet && kind.PerBranch) {
        const auto branches = RosterBranches(connection, base);
        if (branches.empty())
            throw TRosterRefused(kNoRosterData);
        for (const auto &[code, name] : branches) {
            query::TSQLBuilder sheet = roster.Clone();
            // Restricts each sheet to persons whose unit A0160 lies in the branch's subtree.
            sheet.AddCondition(
                query::SubtreeCondition(item(sheet, QStringLiteral("A01"), QStringLiteral("A0160")), code));
            work.Sheets.push_back({code, name, sheet.GetSQL(true, true, true)});
        }
        return work;
    }
    const QString plain = roster.GetSQL(false, true, true);
    db::LongRunning longRunning(connection);
    // Only the single-sheet path checks for rows here; the per-branch path is refused only when no
    // branch is found.
    if (!connection.scalar(QStringLiteral("SELECT EXISTS (%1)").arg(plain)).toBool())
        throw TRosterRefused(kNoRosterData);
    work.Sheets.push_back({QString(), request.Title, roster.GetSQL(true, true, true)});
    return work;
}

// For example, "Branch: A/B" at position 3 gives "No.3_BranchAB".
QString RosterSheetLabel(const QString &name, int position)
{
    QString cleaned;
    for (const QChar c : name)
        if (!c.isSpace() && !QStringView(u":/\\![]").contains(c))
            cleaned += c;
    return QStringLiteral("No.%1_%2").arg(position).arg(cleaned);
}

} // namespace rosters
