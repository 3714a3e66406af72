/*
 * Ends a membership by leaving, death or suspension. Per-event text tables supply the captions,
 * the confirmation question and the date messages. ReadMember gathers the person, the unit and the
 * joining date, and Check returns the first problem in the page's order. Confirm shows that
 * problem, or asks the user and then calls Write, which makes every change and the log entry in
 * one transaction. Exceptions from Write are not caught by Confirm and reach its caller.
 */
#include "membership/PartyMemberChange.h"

#include "metadata/PartyCodes.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "forms/RecordHooks.h"
#include "membership/StatusDerivation.h"

namespace workflows {

namespace {

// The texts of one kind of event.
struct TEventTexts {
    const char *title;
    const char *question; // "确定<name>" + question
    const char *emptyDate;
    const char *wrongDate;
};

TEventTexts texts(TStatusChange change)
{
    // Suspension leaves the switch and takes the final return, so every event gets a full set of
    // texts.
    switch (change) {
    case TStatusChange::LeaveParty:
        return {"党员出党", "出党吗?", "请输入出党时间", "请输入正确的出党时间"};
    case TStatusChange::Death:
        return {"党员死亡", "已死亡吗?", "请输入党员死亡时间", "请输入正确的死亡时间"};
    case TStatusChange::StopMembership:
        break;
    }
    return {"停止党籍", "停止党籍吗?", "请输入停止党籍时间", "请输入正确的停止党籍时间"};
}

// Wraps a UTF-8 literal and its field in an engaged optional, so Check can return it directly.
std::optional<TMemberChangeProblem> problem(const char *message, TMemberChangeField field)
{
    return TMemberChangeProblem{QString::fromUtf8(message), field};
}

// Listed in the page's radio-button order. The code is written to C0231 and, through statuscodes,
// also decides the punishment kind and the branch departure type that Write stores.
const TChangeKind LeavingKinds[] = {
    {"开除党籍", "251"},
    {"预备期满被取消预备党员资格", "221"},
    {"预备期未满被取消预备党员资格", "222"},
    {"劝退除名", "241"},
    {"劝退不退除名", "242"},
    {"退党除名", "232"},
    {"自行脱党除名", "231"},
};

// The death types, also in page order; their codes feed the same departure-type mapping as the
// leaving codes.
const TChangeKind DeathKinds[] = {{"其他死亡", "213"}, {"因公死亡", "212"}, {"牺牲", "211"}};

} // namespace

// The comparison is exact, so a padded value such as "4 " is not a member status; Write trims
// a0159 in its SQL before it calls this.
bool IsMemberStatus(const QString &status)
{
    return status == QLatin1String("4") || status == QLatin1String("5");
}

std::span<const TChangeKind> ChangeKinds(TStatusChange change)
{
    switch (change) {
    case TStatusChange::LeaveParty:
        return LeavingKinds;
    case TStatusChange::Death:
        return DeathKinds;
    case TStatusChange::StopMembership:
        break;
    }
    // Suspension gets an empty span, so the page shows no type buttons, and Write uses the fixed
    // kind "261" for it.
    return {};
}

TPartyMemberChange::TPartyMemberChange(db::Connection &connection, IUiService &ui, IMemberChangeLog &log,
                                       const records::IRecordRules &rules)
    : m_connection(connection), m_ui(ui), m_log(log), m_rules(rules)
{
}

QString TPartyMemberChange::Caption(TStatusChange change, bool entering)
{
    return QString::fromUtf8(texts(change).title) + (entering ? QStringLiteral("--信息维护") : QStringLiteral("--选择党员"));
}

std::optional<TChangedMember> TPartyMemberChange::ReadMember(const QString &personKey) const
{
    // Joins the person to the D01 row of their unit, matching A0160 to D0107. A person whose unit
    // has no D01 row therefore reads as unknown.
    db::Query person(m_connection,
                     QStringLiteral("select a0101,d0101,d0107 from a01,d01 where a01.a0000 = :KEY and a01.a0160 = d01.d0107"));
    person.bind(QStringLiteral("KEY"), personKey).exec();
    if (!person.next())
        return std::nullopt;
    // Columns map as name A0101, unit D0107 (equal to A0160 through the join) and unit name D0101;
    // the joining date is filled in next.
    TChangedMember member{personKey, person.text(0), person.text(2), person.text(1), {}};
    // With no C02 row the scalar is null and converts to an empty string, so the member has no
    // joining date.
    member.joined = m_connection
                        .scalar(QStringLiteral("select c0201 from c02 where c02.a0000 = :KEY"), {{"KEY", personKey}})
                        .toString()
                        .trimmed();
    return member;
}

std::optional<TMemberChangeProblem> TPartyMemberChange::Check(TStatusChange change, const TChangedMember &member,
                                                              const TMemberChangeInput &input) const
{
    const TEventTexts text = texts(change);
    // Dates compare as text, so "20100101" is before "20120301". If there is no joining date, no
    // entry counts as before it, because no string is less than an empty one.
    const bool beforeJoining = input.date < member.joined;
    // For suspension, an empty date and a date before joining both get the empty-date message, and
    // the date is validated under item c0221A. The other events use c0221 and give the wrong-date
    // message for the order.
    if (change == TStatusChange::StopMembership) {
        if (input.date.isEmpty() || beforeJoining)
            return problem(text.emptyDate, TMemberChangeField::Date);
        if (!m_rules.IsValidDate(QStringLiteral("c0221A"), input.date))
            return problem(text.wrongDate, TMemberChangeField::Date);
        return std::nullopt;
    }
    if (input.date.isEmpty())
        return problem(text.emptyDate, TMemberChangeField::Date);
    if (!m_rules.IsValidDate(QStringLiteral("c0221"), input.date) || beforeJoining)
        return problem(text.wrongDate, TMemberChangeField::Date);
    // Death needs only a type after the date. Leaving goes on to check the reason, the authority
    // (trimmed) and its level, in that order.
    if (change == TStatusChange::Death)
        return input.type.isEmpty() ? problem("请选择死亡类型", TMemberChangeField::Type) : std::nullopt;
    if (input.type.isEmpty())
        return problem("请选中出党类型", TMemberChangeField::Type);
    if (input.reason.isEmpty())
        return problem("请选中出党原因", TMemberChangeField::Reason);
    if (input.authority.trimmed().isEmpty())
        return problem("请输入批准机关", TMemberChangeField::Authority);
    if (input.authorityLevel.isEmpty())
        return problem("请选中批准机关级别", TMemberChangeField::AuthorityLevel);
    return std::nullopt;
}

TMemberChangeResult TPartyMemberChange::Confirm(TStatusChange change, const TChangedMember &member,
                                                const TMemberChangeInput &input)
{
    if (const auto found = Check(change, member, input)) {
        m_ui.information(found->message);
        return TMemberChangeResult::Refused;
    }
    // The question is "确定" + name + the event's question, e.g. the name followed by "出党吗?".
    // Declining returns Cancelled without touching the database.
    if (!m_ui.askOkCancel(QStringLiteral("确定") + member.name + QString::fromUtf8(texts(change).question)))
        return TMemberChangeResult::Cancelled;
    // If Write throws, the success message is never shown and the exception propagates from
    // Confirm.
    Write(change, member, input);
    m_ui.information(QStringLiteral("保存成功"));
    return TMemberChangeResult::Saved;
}

void TPartyMemberChange::Write(TStatusChange change, const TChangedMember &member, const TMemberChangeInput &input)
{
    // Every statement must find the member's row: one that changes nothing
    // means the records are not what the page showed, and nothing is kept.
    const auto run = [this, &member](const QString &sql, const QVariantMap &values) {
        // Each statement binds its own named values; an unbound or misspelt name would fail in
        // exec rather than being skipped.
        db::Query query(m_connection, sql);
        query.bind(values).exec();
        // Applies to the inserts too, so an insert that stores nothing is treated like an update
        // that finds no row.
        if (query.rowsAffected() == 0)
            throw svc::TAppError(svc::TErrorKind::Conflict,
                                 QStringLiteral("“%1”的记录已不完整或已被其它用户改变，没有保存任何信息！").arg(member.name));
    };
    // Suspension always writes "261"; leaving and death write the type chosen on the page.
    const QString kind = change == TStatusChange::StopMembership ? QStringLiteral("261") : input.type;

    // Everything up to the commit happens in this transaction. A throw from any statement, the
    // status check or the log write leaves it uncommitted, so nothing is kept.
    db::Transaction transaction(m_connection);
    // The member's row stays locked until the change commits, so no other
    // change of status can come between this check and the writes.
    const QVariant status = m_connection.scalar(QStringLiteral("SELECT Trim(a0159) FROM a01 WHERE a0000 = :KEY FOR UPDATE"),
                                                {{QStringLiteral(":KEY"), member.key}});
    // Example: another user has already recorded the death, so a0159 is no longer "4" or "5". The
    // change is refused here before any row is written.
    if (!IsMemberStatus(status.toString()))
        throw svc::TAppError(svc::TErrorKind::Conflict,
                             QStringLiteral("“%1”已不是党员（其它用户已改变了其状态），请先刷新！").arg(member.name));
    // The log entry is written first but inside the transaction, so it survives only if every
    // later statement succeeds.
    m_log.Write(m_connection, change, member.key);
    // Leaving stores the type, date and reason on the party record and adds a punishment row to
    // A14; the other events change only the type and date there.
    if (change == TStatusChange::LeaveParty) {
        run(QStringLiteral("update c02 set c0231 =:QuitOrgType ,c0221=:c0221a,c0227=:c0227 "
                           "where c02.a0000 = :PartyMemberAllName"),
            {{"QuitOrgType", kind}, {"c0221a", input.date}, {"c0227", input.reason}, {"PartyMemberAllName", member.key}});
        // The punishment kind comes from the leaving kind. The date goes to both a1407 and a1407a,
        // and the authority is trimmed just as Check tested it.
        run(QStringLiteral("insert into a14 (a0000,a1404,a1407,a1411a,a1407a,a1414,a1417) "
                           "values(:a0000,:a1404,:a1407,:a1411a,:a1407a,:a1414,:a1417)"),
            {{"a0000", member.key},
             {"a1404", records::statuscodes::PunishmentOfLeavingKind(kind)},
             {"a1407", input.date},
             {"a1411a", input.authority.trimmed()},
             {"a1407a", input.date},
             {"a1414", input.authorityLevel},
             {"a1417", input.reason}});
    } else {
        // For death and suspension, the date goes to c0221a together with the kind.
        run(QStringLiteral("update c02 set c0221a = :c0221,c0231 =:c0231 where c02.a0000 = :PartyMemberAllName"),
            {{"c0221", input.date}, {"c0231", kind}, {"PartyMemberAllName", member.key}});
    }
    // All three events set the status to former, which takes the person out of the member
    // statuses.
    run(QStringLiteral("update a01 set a0159 = :a0159  where a01.a0000 = :PartyMemberAllName"),
        {{"a0159", meta::PersonStatus::Former}, {"PartyMemberAllName", member.key}});
    // Leaving already wrote the date to c0221 above; this also puts it in c0221a, so after any
    // event c0221a holds the date.
    if (change == TStatusChange::LeaveParty)
        run(QStringLiteral("update c02 set c0221a = :DATE where c02.a0000 = :KEY"),
            {{"DATE", input.date}, {"KEY", member.key}});
    // The branch departure type follows from the kind: 003 leaving, 005 death, 004 suspension.
    run(QStringLiteral("update C03 set C0317 = :DATE,C0321 = :TYPE,C0323 = :UNIT where C03.a0000 = :KEY"),
        {{"DATE", input.date},
         {"TYPE", records::statuscodes::DepartureTypeOfLeavingKind(kind)},
         {"UNIT", member.unit},
         {"KEY", member.key}});
    // The commit comes after the branch record update, which is the last statement of every event.
    transaction.commit();
}

} // namespace workflows
