/*
 * Turns a stored definition into what a run counts. MakeStatLayout checks the kind, the units and
 * the stored items, takes column headers from column conditions, and takes rows either from the
 * designed row conditions (one organisation, scoped by ScopeCode) or from one row per unit. Base
 * conditions depend on the kind's business, and ReadStatUnits resolves typed unit codes into
 * units.
 */
#include "statistics/StatLayout.h"

#include "metadata/OpenStructure.h"
#include "metadata/PartyCodes.h"
#include "platform/Database.h"
#include "query/UnitScope.h"

#include <algorithm>

namespace stats {

namespace {

TConditionList unitCondition(const meta::TOpenStructure &model, const QString &code)
{
    // A unit's row counts records in the unit's subtree of D01.D0107.
    return {query::SubtreeCondition(model.FindField(u"D01", u"D0107"), code)};
}

} // namespace

TStatLayout MakeStatLayout(const TStatDefinition &definition, const meta::TOpenStructure &model,
    const std::vector<TStatUnit> &units, const TConditionList &base)
{
    const TStatKind *kind = FindStatKind(definition.Record.Kind);
    if (!kind)
        throw db::Error(
            QStringLiteral("统计表%1的种类“%2”无法统计！").arg(definition.Record.Id).arg(definition.Record.Kind));
    if (units.empty())
        throw db::Error(QStringLiteral("没有选择统计的党组织！"));
    if (kind->OneOrganisation && units.size() != 1)
        throw db::Error(QStringLiteral("“%1”只能统计一个党组织！").arg(definition.Record.Name));
    if (!definition.Skipped.isEmpty())
        throw db::Error(QStringLiteral("统计表“%1”的条件所用的信息项%2已不存在，无法统计！")
                            .arg(definition.Record.Name, definition.Skipped.join(QStringLiteral("、"))));

    TStatLayout layout;
    layout.Id = definition.Record.Id;
    layout.Title = definition.Record.Name;
    layout.Business = kind->Business;
    layout.Base = base;
    for (const TCellCondition &condition : definition.Conditions) {
        // For kinds covering several units, stored row conditions are ignored, since the units
        // become the rows.
        if (condition.IsRow && !kind->OneOrganisation)
            continue;
        TStatHeader header{
            condition.Title.isEmpty() ? HeaderText(condition) : condition.Title, BuilderConditions(condition), {}};
        (condition.IsRow ? layout.Rows : layout.Columns).push_back(std::move(header));
    }
    if (kind->OneOrganisation)
        layout.ScopeCode = units.front().Code;
    else
        for (const TStatUnit &unit : units)
            layout.Rows.push_back(
                {QString(unit.Level * 2, u' ') + unit.Name, unitCondition(model, unit.Code), unit.Code});
    return layout;
}

TConditionList StatBaseConditions(const meta::TOpenStructure &model, const TStatKind &kind)
{
    // Organisation kinds count organisations, so they have no person-status filter.
    if (kind.Business == QStringLiteral("PartyOrg"))
        return {};
    const QStringList statuses =
        kind.Business == QStringLiteral("PartyMember") ? meta::ListedMemberStatuses() : meta::ApplicantStatuses();
    // The status codes form one comma-joined IN list on A01.A0159.
    return {query::BracketedCondition(model.FindField(u"A01", u"A0159"), query::coIn, statuses.join(u','))};
}

TStatLayout MakeRunLayout(
    const TStatDefinition &definition, const meta::TOpenStructure &model, const std::vector<TStatUnit> &units)
{
    const TStatKind *kind = FindStatKind(definition.Record.Kind);
    // An unknown kind gets no base here; MakeStatLayout then throws for it.
    return MakeStatLayout(definition, model, units, kind ? StatBaseConditions(model, *kind) : TConditionList{});
}

std::vector<TStatUnit> ReadStatUnits(db::Connection &connection, const QStringList &codes)
{
    std::vector<TStatUnit> units;
    for (const QString &typed : codes) {
        // The typed code is first resolved through ExistingUnitCode, and its trimmed code and name
        // are then read from D01.
        const QString code = query::ExistingUnitCode(connection, typed);
        db::Query query(connection, QStringLiteral("SELECT TRIM(D0107), D0101 FROM D01 WHERE TRIM(D0107) = :code"));
        query.bind(QStringLiteral("code"), code).exec();
        query.next();
        const QString found = query.text(0);
        // A unit typed twice is kept once.
        if (std::none_of(units.begin(), units.end(), [&](const TStatUnit &unit) { return unit.Code == found; }))
            units.push_back({found, query.text(1), int(found.count(u'.'))});
    }
    // Codes are dotted paths of equal sections, so their order is the tree's.
    std::sort(units.begin(), units.end(), [](const TStatUnit &a, const TStatUnit &b) { return a.Code < b.Code; });
    return units;
}

} // namespace stats
