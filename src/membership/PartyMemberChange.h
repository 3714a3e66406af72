// Leaving the party, death and suspension of membership: the checks of the
// entered values, the question, and the rows each event writes (party
// record, branch record, for leaving a punishment row, the status "6"), in
// one transaction together with the operation-log entry.
#pragma once

#include "membership/MemberChangeLog.h"

#include <QString>
#include <optional>
#include <span>

class IUiService;
namespace db { class Connection; }
namespace records { class IRecordRules; }

namespace workflows {

// The member whose membership ends.
struct TChangedMember {
    QString key;      // A0000
    QString name;     // A0101
    QString unit;     // A0160
    QString unitName; // D0101
    QString joined;   // C02.C0201
};

// What the page of the event holds; leaving uses every field, death the date
// and the type, suspension the date only.
struct TMemberChangeInput {
    QString date = {};
    QString type = {};           // C0231: the leaving or death type
    QString reason = {};         // KZ43 code
    QString authority = {};      // approving authority
    QString authorityLevel = {}; // KZ53 code
};

// A type the page offers as a radio button, with the C0231 code it writes.
struct TChangeKind {
    const char *caption;
    const char *code;
};

// The types of leaving or of death in the page's order; none for suspension,
// whose type is fixed.
std::span<const TChangeKind> ChangeKinds(TStatusChange change);

// Probationary "4" and full "5": the statuses a change of membership starts from.
bool IsMemberStatus(const QString &status);

enum class TMemberChangeField { Date, Type, Reason, Authority, AuthorityLevel };

struct TMemberChangeProblem {
    QString message;
    TMemberChangeField field;
};

enum class TMemberChangeResult { Refused, Cancelled, Saved };

class TPartyMemberChange {
public:
    TPartyMemberChange(db::Connection &connection, IUiService &ui, IMemberChangeLog &log,
                       const records::IRecordRules &rules);

    // "党员出党--选择党员" while choosing, "党员出党--信息维护" while entering.
    static QString Caption(TStatusChange change, bool entering);

    // The member with name, unit and joining date; nothing for an unknown key.
    std::optional<TChangedMember> ReadMember(const QString &personKey) const;

    // The first problem of the entered values, in the order the page checks them.
    std::optional<TMemberChangeProblem> Check(TStatusChange change, const TChangedMember &member,
                                              const TMemberChangeInput &input) const;

    // "确  定": shows the first problem, or asks, writes and reports "保存成功".
    // A refusal or a cancelled question keeps the page and its input.
    // A database error rolls everything back and reaches the caller, as
    // does a member who is no longer one (checked with the row locked) or a
    // record a statement did not find (svc::TAppError, kind Conflict).
    TMemberChangeResult Confirm(TStatusChange change, const TChangedMember &member, const TMemberChangeInput &input);

private:
    void Write(TStatusChange change, const TChangedMember &member, const TMemberChangeInput &input);

    db::Connection &m_connection;
    IUiService &m_ui;
    IMemberChangeLog &m_log;
    const records::IRecordRules &m_rules;
};

} // namespace workflows
