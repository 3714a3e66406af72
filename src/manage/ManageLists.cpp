/*
 * Answers what each of the four management screens lists and how, working on query builders
 * without touching a database except to read one person's status. ManageScreen and the status
 * lists give each screen its fixed facts; ScreenOfStatus and ScreenOfPerson run the same lists
 * backwards to find the screen a person belongs on. ScreenList turns a view's column definition
 * into the screen's base list, with its own status condition and sort. UnitList and NameSearch
 * expect that base list, clone it and add a tree-selection or search condition, so the status
 * filter and sort carry over.
 */
#include "manage/ManageLists.h"

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "metadata/PartyCodes.h"
#include "platform/Database.h"
#include "query/UnitScope.h"
#include "units/OrgTree.h"

#include <array>

namespace records {

using query::BracketedCondition;
using query::TSQLBuilder;
using query::TSQLCondition;

namespace {

// One entry per TManageKind, with values in the field order of TManageScreenInfo. The historical
// screen carries 0 for its add and list-settings actions, so it has no such buttons.
const std::array<TManageScreenInfo, 4> kScreens = {{
    {TManageKind::Org, QStringLiteral("TfmOrgManage"), QStringLiteral("党组织信息管理"),
     QStringLiteral("党组织查询结果"), QStringLiteral("PartyOrg"), 231,
     QStringLiteral("D0107"), QStringLiteral("D0101"), 23111, 23172, 23173, 23199},
    {TManageKind::Member, QStringLiteral("TfmPMManage"), QStringLiteral("党员信息管理"),
     QStringLiteral("党员查询结果"), QStringLiteral("PartyMember"), 233,
     QStringLiteral("A0000"), QStringLiteral("A0101"), 23331, 23373, 23333, 23399},
    {TManageKind::Applicant, QStringLiteral("TfmAppPMManage"), QStringLiteral("入党申请人信息管理"),
     QStringLiteral("申请入党人查询结果"), QStringLiteral("ApplyPartyMember"), 236,
     QStringLiteral("A0000"), QStringLiteral("A0101"), 23671, 23673, 23672, 23699},
    {TManageKind::History, QStringLiteral("TfmHisPMManage"), QStringLiteral("历史党员信息管理"),
     QStringLiteral("历史党员查询结果"), QStringLiteral("PartyMember"), 234,
     QStringLiteral("A0000"), QStringLiteral("A0101"), 0, 23473, 23433, 0},
}};

// Throws TSQLBuildError instead of returning null, so every builder function below either gets a
// usable field or fails as a whole before the list runs.
meta::TDBField *item(const TSQLBuilder &builder, const char *table, const char *field)
{
    meta::TDBField *found = builder.Model().FindField(QString::fromLatin1(table), QString::fromLatin1(field));
    if (!found)
        throw query::TSQLBuildError(QStringLiteral("结构中没有信息项%1.%2").arg(QLatin1String(table), QLatin1String(field)));
    return found;
}

void addSort(TSQLBuilder &builder, const char *table, const char *field)
{
    builder.AddSort(std::make_shared<query::TSQLSort>(item(builder, table, field)));
}

bool isPersonScreen(TManageKind kind) { return kind != TManageKind::Org; }

} // namespace

const TManageScreenInfo &ManageScreen(TManageKind kind)
{
    for (const TManageScreenInfo &screen : kScreens)
        if (screen.kind == kind)
            return screen;
    // With all four kinds in the table, this is reached only by a value outside the enumeration;
    // it then answers with the organisation screen.
    return kScreens.front();
}

QStringList ListedStatuses(TManageKind kind)
{
    switch (kind) {
    case TManageKind::Member:
        return meta::ListedMemberStatuses();
    case TManageKind::Applicant:
        return meta::ApplicantStatuses();
    case TManageKind::History:
        // The historical screen lists exactly one status, the former one.
        return {meta::PersonStatus::Former};
    case TManageKind::Org:
        break;
    }
    return {};
}

std::optional<TManageKind> ScreenOfStatus(const QString &status)
{
    // Kinds are tried in this order, so a status listed by more than one screen goes to the first.
    // The organisation screen is never a result. The status is trimmed, so a padded stored value
    // still matches.
    for (TManageKind kind : {TManageKind::Member, TManageKind::Applicant, TManageKind::History})
        if (ListedStatuses(kind).contains(status.trimmed()))
            return kind;
    return std::nullopt;
}

std::optional<TManageKind> ScreenOfPerson(db::Connection &connection, const QString &personKey)
{
    return ScreenOfStatus(connection
                              .scalar(QStringLiteral("SELECT A0159 FROM A01 WHERE A0000 = :K"),
                                      {{QStringLiteral(":K"), personKey}})
                              .toString());
}

TSQLBuilder ScreenList(const TSQLBuilder &columns, TManageKind kind)
{
    TSQLBuilder builder = columns.Clone();
    // Sorts copied from the column definition are removed one by one from the front, so only the
    // screen's own order below applies.
    while (builder.SortCount() > 0)
        builder.DeleteSort(0);
    // Units get no status condition and are ordered by SORTID, then by unit code.
    if (!isPersonScreen(kind)) {
        addSort(builder, "D01", "SORTID");
        addSort(builder, "D01", "D0107");
        return builder;
    }
    // The statuses become one comma-joined value of an IN test, e.g. "5,4,7" for the member
    // screen. Persons are then ordered by A0160, SORTID and name.
    builder.AddCondition(BracketedCondition(item(builder, "A01", "A0159"), query::coIn, ListedStatuses(kind).join(u',')));
    addSort(builder, "A01", "A0160");
    addSort(builder, "A01", "SORTID");
    addSort(builder, "A01", "A0101");
    return builder;
}

namespace {

// A "begins with" or "contains" test whose "%" and "_" stand for themselves:
// unit codes and typed names are never patterns.
std::shared_ptr<query::TSQLCondition> literalMatch(meta::TDBField *item, query::TConditionOperator op,
                                                   const QString &text)
{
    auto condition = BracketedCondition(item, op, text);
    condition->LiteralPattern = true;
    return condition;
}

} // namespace

// Clones the base list, so the caller's builder keeps no tree condition and can be reused for the
// next selection.
TSQLBuilder UnitList(const TSQLBuilder &screenList, TManageKind kind, const TOrgNode &unit, const QString &scopeCode)
{
    TSQLBuilder builder = screenList.Clone();
    meta::TDBField *code = item(builder, "D01", "D0107");
    if (kind == TManageKind::Org) {
        builder.AddCondition(query::SubtreeCondition(code, scopeCode));
        // Keeps units within the scope subtree that share the selected unit's parent, which
        // includes the selected unit itself.
        meta::TDBField *parent = item(builder, "D01", "D0127");
        // The top unit has no parent: its siblings are the other units without one.
        builder.AddCondition(unit.parent.trimmed().isEmpty()
                                 ? BracketedCondition(parent, query::coNull, {})
                                 : BracketedCondition(parent, query::coEqual, unit.parent.trimmed()));
        return builder;
    }
    // A party group lists the persons of the units below it, as a committee does.
    static const QStringList ownPersonTypes = {QStringLiteral("631"), QStringLiteral("632"), QStringLiteral("799")};
    // The unit type is trimmed before the lookup, so a padded type code still counts.
    const bool ownPersonsOnly = kind == TManageKind::History || ownPersonTypes.contains(unit.type.trimmed());
    builder.AddCondition(ownPersonsOnly ? BracketedCondition(code, query::coEqual, unit.code.trimmed())
                                        : query::SubtreeCondition(code, unit.code));
    return builder;
}

// Every search is first limited to the subtree of unitCode, on both kinds of screen.
TSQLBuilder NameSearch(const TSQLBuilder &screenList, TManageKind kind, const QString &unitCode, const QString &text)
{
    TSQLBuilder builder = screenList.Clone();
    const QString typed = text.trimmed();
    builder.AddCondition(query::SubtreeCondition(item(builder, "D01", "D0107"), unitCode));
    if (!isPersonScreen(kind)) {
        builder.AddCondition(literalMatch(item(builder, "D01", "D0101"), query::coContain, typed));
        return builder;
    }
    // Two conditions form one bracketed group, "(name contains text OR initials = TEXT)": the name
    // carries the opening bracket and the OR link to the next condition, the initials the closing
    // bracket, so they must be added in this order. Typing "zs" thus matches names containing "zs"
    // or initials equal to "ZS".
    auto name = std::make_shared<TSQLCondition>(item(builder, "A01", "A0101"));
    name->Operator = query::coContain;
    name->Value = typed;
    name->LiteralPattern = true;
    name->LeftBracket = QStringLiteral("(");
    name->Link = query::clOr;
    // Initials are stored in upper case, so typed ones match in any case.
    auto initials = std::make_shared<TSQLCondition>(item(builder, "A01", "AKKY"));
    initials->Operator = query::coEqual;
    initials->Value = typed.toUpper();
    initials->RightBracket = QStringLiteral(")");
    builder.AddCondition(name);
    builder.AddCondition(initials);
    return builder;
}

QStringList HiddenActions(TManageKind kind, TVersionType version)
{
    // The member screen hides one action on single and area installations; the organisation screen
    // hides two on every other kind. Any other pair hides nothing.
    if (kind == TManageKind::Member && (version == TVersionType::vtSingle || version == TVersionType::vtArea))
        return {QStringLiteral("Action23344")};
    if (kind == TManageKind::Org && version != TVersionType::vtSingle)
        return {QStringLiteral("Action23183"), QStringLiteral("Action23184")};
    return {};
}

QString NotYetProvided(const QString &feature)
{
    // The feature name is trimmed before it is put into the message.
    return QStringLiteral("“%1”将在后续版本中提供。").arg(feature.trimmed());
}

} // namespace records
