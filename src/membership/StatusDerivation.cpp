/*
 * Derives a person's status (A0159) and party unit (A0160) after a save, and writes the records
 * that follow from it: probation, leaving, branch departure and punishment rows.
 * DerivePersonStatus takes the saved values and the names of the saved sets, and runs one block
 * per saved set in a fixed order inside the caller's transaction. Each block reads what it needs
 * beyond the saved row from the database, so a later block sees the earlier blocks' writes. The
 * statuscodes functions translate between leaving kinds, evaluations and punishment codes, and
 * MemberStatus turns membership dates into a status.
 */
#include "membership/StatusDerivation.h"

#include "metadata/PartyCodes.h"
#include "platform/Database.h"
#include "forms/RecordSet.h"

#include <QMap>
#include <stdexcept>

namespace records {

// Pairs go through Set, so keys are upper-cased here too; a repeated item keeps its last value.
TSavedValues::TSavedValues(std::initializer_list<std::pair<QString, QString>> values)
{
    for (const auto &[item, value] : values)
        Set(item, value);
}

// Copies every column of the set's current row as text, so a card save and a sheet save give the
// derivation the same input.
TSavedValues TSavedValues::FromCurrentRow(const TRecordSet &set)
{
    TSavedValues saved;
    for (const QString &column : set.Columns())
        saved.Set(column, set.Text(column));
    return saved;
}

TSavedValues TSavedValues::FromValues(const QVariantMap &values)
{
    TSavedValues saved;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        saved.Set(it.key(), it.value().toString());
    return saved;
}

// Item names are stored upper-cased and Text upper-cases its lookup, so "c0184" and "C0184" reach
// the same value.
void TSavedValues::Set(const QString &item, const QString &value) { m_values.insert(item.toUpper(), value); }

// An item that was not saved reads as an empty string, never as null, and surrounding blanks are
// trimmed; the blocks test emptiness alone.
QString TSavedValues::Text(const QString &item) const { return m_values.value(item.toUpper()).trimmed(); }

namespace statuscodes {

namespace {
// Trims the code before the lookup; an unknown code gives an empty string, which callers treat as
// "no mapping".
QString mapped(const QMap<QString, QString> &map, const QString &code) { return map.value(code.trimmed()); }

// Shared with LeavingKindOfPunishment, which builds its reverse map from it; every value is
// distinct, so the reverse map is one-to-one.
const QMap<QString, QString> kPunishmentOfLeavingKind = {
    {"221", "4322"}, {"222", "4323"}, {"231", "4327"}, {"232", "4326"},
    {"241", "4324"}, {"242", "4325"}, {"251", "4315"},
};
} // namespace

QString DepartureTypeOfLeavingKind(const QString &leavingKind)
{
    static const QMap<QString, QString> map = {
        {"211", "005"}, {"212", "005"}, {"213", "005"}, {"221", "003"}, {"222", "003"}, {"231", "003"},
        {"232", "003"}, {"241", "003"}, {"242", "003"}, {"251", "003"}, {"261", "004"},
    };
    return mapped(map, leavingKind);
}

QString PunishmentOfLeavingKind(const QString &leavingKind) { return mapped(kPunishmentOfLeavingKind, leavingKind); }

// Example: "4322" gives "221" and "4315" gives "251"; a punishment outside the forward map, such
// as "4328", gives an empty kind.
QString LeavingKindOfPunishment(const QString &punishment)
{
    // The reverse map is built once, on the first call.
    static const QMap<QString, QString> map = [] {
        QMap<QString, QString> reverse;
        for (auto it = kPunishmentOfLeavingKind.begin(); it != kPunishmentOfLeavingKind.end(); ++it)
            reverse.insert(it.value(), it.key());
        return reverse;
    }();
    return mapped(map, punishment);
}

QString PunishmentOfEvaluation(const QString &evaluation)
{
    static const QMap<QString, QString> map = {
        {"09", "1171"}, {"11", "4311"}, {"12", "4312"}, {"13", "4313"}, {"14", "4314"},
        {"15", "4315"}, {"21", "4321"}, {"22", "4322"}, {"23", "4323"}, {"24", "4324"},
        {"25", "4325"}, {"26", "4326"}, {"27", "4327"}, {"28", "4328"},
    };
    return mapped(map, evaluation);
}

// Only some evaluations end a membership: "09", "11" … "14" and "21" carry a punishment but give
// no leaving kind.
QString LeavingKindOfEvaluation(const QString &evaluation)
{
    static const QMap<QString, QString> map = {
        {"15", "251"}, {"22", "221"}, {"23", "222"}, {"24", "241"},
        {"25", "242"}, {"26", "232"}, {"27", "231"}, {"28", "232"},
    };
    return mapped(map, evaluation);
}

} // namespace statuscodes

// Example: joined and full set, left empty gives Full; joined, full and left set with restored
// empty gives Former; joined with a branch departure but no leaving gives nothing, and the caller
// then keeps the stored status.
std::optional<QString> MemberStatus(const TMembershipDates &d)
{
    // A restoration cancels a leaving, so someone who left and was restored counts as still in.
    const bool stillIn = d.left.isEmpty() || !d.restored.isEmpty();
    if (!d.joined.isEmpty() && stillIn && d.branchDeparture.isEmpty())
        return d.full.isEmpty() ? meta::PersonStatus::Probationary : meta::PersonStatus::Full;
    if (!d.joined.isEmpty() && !d.full.isEmpty() && !d.left.isEmpty() && d.restored.isEmpty())
        return meta::PersonStatus::Former;
    return std::nullopt;
}

namespace {

// The punishments (ZB18) that end a membership: expulsion and the removals
// (4315, 4322 … 4328). Codes are members of this set, never compared as
// text ranges, so a grouping code such as "432" is no punishment.
bool endsMembership(const QString &punishment)
{
    static const QStringList codes = {"4315", "4322", "4323", "4324", "4325", "4326", "4327", "4328"};
    return codes.contains(punishment);
}

// One run of the derivation for one person: every value it needs beyond the
// saved row is read again from the database, inside the caller's transaction.
class TDerivation {
public:
    TDerivation(db::Connection &connection, const QString &key, const TSavedValues &saved, const QString &source)
        : m_connection(connection), m_key(key), m_saved(saved), m_source(source)
    {
    }

    void ApplicationBlock();
    void PartyBlock();
    void BranchBlock();
    void EvaluationBlock();
    void QualificationBlock();
    void PunishmentBlock();
    void FlowBlock();

private:
    QString text(const QString &item) const { return m_saved.Text(item); }

    db::Query run(const QString &sql, const QVariantMap &values = {});
    QString stored(const QString &sql);
    bool hasRow(const QString &set);
    TMembershipDates storedMembership();

    void setStatus(const QString &status);
    void setUnit(const QString &unit);
    void setStatusAndUnit(const QString &status, const QString &unit);
    void applyMemberRule(const TMembershipDates &dates);
    void addPunishment(const QString &code, const QString &date, const QString &reason);
    void recordLeaving(const QString &date, const QString &reason, const QString &kind);
    void clearDeparture();

    db::Connection &m_connection;
    const QString m_key;
    // A reference to the caller's values, so a TDerivation must not outlive them; it lives only
    // inside DerivePersonStatus.
    const TSavedValues &m_saved;
    const QString m_source;
};

// Every statement binds :KEY to the person, so each SQL text must name :KEY; the extra values are
// bound by their names.
db::Query TDerivation::run(const QString &sql, const QVariantMap &values)
{
    db::Query query(m_connection, sql);
    query.bind(QStringLiteral("KEY"), m_key);
    // An empty value is written as '' like the rest of the records, not NULL.
    for (auto it = values.begin(); it != values.end(); ++it)
        query.bind(it.key(), it.value().toString().isNull() ? QVariant(QStringLiteral("")) : it.value());
    query.exec();
    return query;
}

// The first column of the first row, or a null string when the person has no row, which callers
// read as "not stored".
QString TDerivation::stored(const QString &sql)
{
    db::Query query = run(sql);
    return query.next() ? query.text(0) : QString();
}

bool TDerivation::hasRow(const QString &set)
{
    // The set names are this file's constants, never outside input.
    return run(QStringLiteral("SELECT * FROM %1 WHERE %1.A0000 = :KEY").arg(set)).next();
}

// Reads the membership dates as they are stored now, not as saved; with no C02 row only the branch
// departure can be set, and MemberStatus then returns nothing.
TMembershipDates TDerivation::storedMembership()
{
    TMembershipDates dates;
    db::Query party = run(QStringLiteral("SELECT C0201A,C0217,C0221A,C0247 FROM C02 WHERE C02.A0000 = :KEY"));
    if (party.next())
        dates = {party.text(0), party.text(1), party.text(2), party.text(3), {}};
    dates.branchDeparture = stored(QStringLiteral("SELECT C0317 FROM C03 WHERE C03.A0000 = :KEY"));
    return dates;
}

void TDerivation::setStatus(const QString &status)
{
    run(QStringLiteral("UPDATE A01 SET A0159 = :STATUS WHERE A01.A0000 = :KEY"), {{"STATUS", status}});
}

void TDerivation::setUnit(const QString &unit)
{
    run(QStringLiteral("UPDATE A01 SET A0160 = :UNIT WHERE A01.A0000 = :KEY"), {{"UNIT", unit}});
}

void TDerivation::setStatusAndUnit(const QString &status, const QString &unit)
{
    run(QStringLiteral("UPDATE A01 SET A0159 = :STATUS,A0160 = :UNIT WHERE A01.A0000 = :KEY"),
        {{"STATUS", status}, {"UNIT", unit}});
}

// When the dates fit no rule the stored status is left as it is.
void TDerivation::applyMemberRule(const TMembershipDates &dates)
{
    if (const auto status = MemberStatus(dates))
        setStatus(*status);
}

// Writes the punishment unless the person already has it on that date. Only
// a mapped code makes a row: a punishment row without a code means nothing.
void TDerivation::addPunishment(const QString &code, const QString &date, const QString &reason)
{
    // An unmapped leaving kind or evaluation reaches here as an empty code and writes nothing.
    if (code.isEmpty())
        return;
    // Duplicates are judged on code and date only, so saving the same punishment again with
    // another reason adds no second row.
    const bool present = run(QStringLiteral("SELECT * FROM A14 WHERE A0000 = :KEY AND A1404 = :CODE AND A1407A = :DATE"),
                             {{"CODE", code}, {"DATE", date}})
                             .next();
    if (present)
        return;
    if (reason.isEmpty())
        run(QStringLiteral("INSERT INTO A14(A0000,A1404,A1407,A1407A)  VALUES(:KEY,:CODE,:DATE,:DATE)"),
            {{"CODE", code}, {"DATE", date}});
    else
        run(QStringLiteral("INSERT INTO A14(A0000,A1404,A1407,A1407A,A1417)  VALUES(:KEY,:CODE,:DATE,:DATE,:REASON)"),
            {{"CODE", code}, {"DATE", date}, {"REASON", reason}});
}

// The leaving written by an evaluation or a punishment: the party record's
// leaving and, when the person has not left the branch yet and the date
// follows the entry, the branch departure. The member rule then runs again
// on the stored values, so that the status follows the new leaving date.
void TDerivation::recordLeaving(const QString &date, const QString &reason, const QString &kind)
{
    // The party record is rewritten only when the leaving date changes, so a second save with the
    // same date keeps the kind and reason already stored.
    if (date != stored(QStringLiteral("SELECT C0221A FROM C02 WHERE C02.A0000 = :KEY")))
        run(QStringLiteral("UPDATE C02 SET C0221 = :DATE,C0221A = :DATE,C0227 = :REASON,C0231 = :KIND "
                           "WHERE C02.A0000 = :KEY"),
            {{"DATE", date}, {"REASON", reason}, {"KIND", kind}});
    db::Query branch = run(QStringLiteral("SELECT C0304,C0317 FROM C03 WHERE C03.A0000 = :KEY"));
    // The dates are compared as text, so the entry and departure dates must share one format for
    // "later" to hold.
    if (branch.next() && branch.text(1).isEmpty() && date > branch.text(0))
        run(QStringLiteral("UPDATE C03 SET C0317 = :DATE,C0321 = '003' WHERE C03.A0000 = :KEY"), {{"DATE", date}});
    applyMemberRule(storedMembership());
}

void TDerivation::clearDeparture()
{
    run(QStringLiteral("UPDATE C03 SET C0317 = '',C0321 = '' WHERE C03.A0000 = :KEY"));
}

// Handles a saved application record: sets the applicant stage while there is no party record, and
// on approval creates the party and branch records and makes the person probationary.
void TDerivation::ApplicationBlock()
{
    const QString unit = text("C0104");
    const bool activist = !text("C0177").isEmpty(), target = !text("C0181").isEmpty();
    const bool admitted = !text("C0184").isEmpty(), approved = !text("C0187").isEmpty();

    // The stage is chosen by precedence: development target over activist over plain applicant,
    // and only before admission or approval.
    if (!hasRow("C02") && !text("C0101").isEmpty() && !admitted && !approved)
        setStatusAndUnit(target     ? meta::PersonStatus::DevelopmentTarget
                         : activist ? meta::PersonStatus::Activist
                                    : meta::PersonStatus::Applicant,
                         unit);

    if (!approved)
        return;
    // Only an applicant is admitted: re-saving the application record of a
    // member, or of someone who has gone, must not make them probationary.
    // An empty status is a person whose records are being entered for the
    // first time.
    const QString status = stored(QStringLiteral("SELECT A0159 FROM A01 WHERE A01.A0000 = :KEY"));
    if (!status.isEmpty() && !meta::ApplicantStatuses().contains(status))
        return;
    const QString joined = text("C0184");
    // Missing party or branch records are created with the admission date as their start; existing
    // ones are kept.
    if (!hasRow("C02"))
        run(QStringLiteral("INSERT INTO C02(A0000,C0201,C0201A,C0211,C0257)  VALUES(:KEY,:DATE,:DATE,'111',:UNIT)"),
            {{"DATE", joined}, {"UNIT", unit}});
    if (!hasRow("C03"))
        run(QStringLiteral("INSERT INTO C03(A0000,C0301,C0304,C0307,C0317,C0321)  VALUES(:KEY,:UNIT,:DATE,'001','','')"),
            {{"UNIT", unit}, {"DATE", joined}});
    setStatusAndUnit(meta::PersonStatus::Probationary, unit);
}

// Handles a saved party record: aligns the outcome of probation with the kind of leaving, applies
// the member rule, and records a leaving or a restoration in the branch record and the punishment
// rows.
void TDerivation::PartyBlock()
{
    // The outcome of probation and the kind of leaving say the same thing
    // twice; when they disagree the outcome of probation wins.
    const QString outcome = text("C0218");
    QString kind = text("C0231");
    // Example: outcome "2" with kind "221" rewrites the kind to "222"; an empty outcome with kind
    // "221" writes the implied outcome "15".
    static const QMap<QString, QString> kindOfOutcome = {{"15", "221"}, {"2", "222"}};
    if (kindOfOutcome.contains(outcome)) {
        if (kind != kindOfOutcome[outcome]) {
            kind = kindOfOutcome[outcome];
            run(QStringLiteral("UPDATE C02 SET C0231 = :V WHERE C02.A0000 = :KEY"), {{"V", kind}});
        }
    } else if (const QString implied = kindOfOutcome.key(kind); !implied.isEmpty()) {
        // QMap::key gives an empty string for a kind outside the map, so only "221" and "222"
        // imply an outcome.
        run(QStringLiteral("UPDATE C02 SET C0218 = :V WHERE C02.A0000 = :KEY"), {{"V", implied}});
    }

    TMembershipDates dates{text("C0201A"), text("C0217"), text("C0221A"), text("C0247"), {}};
    // The registration card saves the branch record in the same row, so its C0317 is current;
    // other sources take it from the database.
    dates.branchDeparture = m_source == meta::SaveSource::RegistrationCard
                                ? text("C0317")
                                : stored(QStringLiteral("SELECT C0317 FROM C03 WHERE C03.A0000 = :KEY"));
    applyMemberRule(dates);

    const bool left = !dates.left.isEmpty() && dates.restored.isEmpty();
    // Overrides the member rule: someone who left and has no application record is made Former
    // even when the rule gave no status.
    if (left && !hasRow("C01"))
        setStatus(meta::PersonStatus::Former);

    // The branch departure is written from the leaving only when the person was both joined and
    // full; its type follows the leaving kind and the unit is the stored A0160.
    if (!dates.joined.isEmpty() && !dates.full.isEmpty() && left) {
        const QString unit = stored(QStringLiteral("SELECT A0160 FROM A01 WHERE A01.A0000 = :KEY"));
        run(QStringLiteral("UPDATE C03 SET C0317 = :DATE,C0321 = :TYPE,C0323 = :UNIT WHERE C03.A0000 = :KEY"),
            {{"DATE", dates.left}, {"TYPE", statuscodes::DepartureTypeOfLeavingKind(kind)}, {"UNIT", unit}});
    } else if (!dates.joined.isEmpty() && !dates.full.isEmpty() && !dates.left.isEmpty()) {
        // Restored: the restoration is a new entry into the branch, and with
        // the departure cleared the member rule makes the person a member again.
        run(QStringLiteral("UPDATE C03 SET C0304 = :DATE,C0307 = '002' WHERE C03.A0000 = :KEY"),
            {{"DATE", dates.restored}});
        clearDeparture();
        dates.branchDeparture.clear();
        applyMemberRule(dates);
    }

    // Only the kinds of leaving that carry a punishment (221 … 251 as codes).
    if (const QString punishment = statuscodes::PunishmentOfLeavingKind(kind); !punishment.isEmpty())
        addPunishment(punishment, dates.left, {});
}

// Handles a saved branch record: undoes a Former status when the departure is cleared or no longer
// matches the unit, or turns a departure of a leaving type into a leaving, and then moves the
// person to the branch's unit.
void TDerivation::BranchBlock()
{
    const QString status = stored(QStringLiteral("SELECT A0159 FROM A01 WHERE A01.A0000 = :KEY"));
    const QString unit = stored(QStringLiteral("SELECT A0160 FROM A01 WHERE A01.A0000 = :KEY"));
    // The status to return to is Probationary or Full, decided by whether a full-membership date
    // is stored.
    const QString member = stored(QStringLiteral("SELECT C0217 FROM C02 WHERE C02.A0000 = :KEY")).isEmpty()
                               ? meta::PersonStatus::Probationary
                               : meta::PersonStatus::Full;
    const QString departedFrom = text("C0323"), departure = text("C0317"), entry = text("C0304");

    // A Former person whose recorded departure unit is empty or differs from the current unit is
    // taken back to member status.
    if (status == meta::PersonStatus::Former && (departedFrom.isEmpty() || departedFrom != unit)) {
        if (departedFrom.isEmpty())
            clearDeparture();
        setStatus(member);
    }

    // An empty departure clears the departure type and unit as well and sets the member status.
    if (departure.isEmpty()) {
        run(QStringLiteral("UPDATE C03 SET C0317 = '',C0321 = '',C0323 = '' WHERE C03.A0000 = :KEY"));
        setStatus(member);
    } else if (!entry.isEmpty() && departure > entry
               && QStringList({"003", "004", "005"}).contains(text("C0321"))) {
        run(QStringLiteral("UPDATE C03 SET C0323 = :UNIT WHERE C03.A0000 = :KEY"), {{"UNIT", text("C0301")}});
        // Only the date: the kind and reason of leaving were written by the
        // leaving itself, and re-saving the branch record must keep them.
        run(QStringLiteral("UPDATE C02 SET C0221 = :DATE,C0221A = :DATE WHERE C02.A0000 = :KEY"),
            {{"DATE", departure}});
        setStatus(meta::PersonStatus::Former);
    }

    // Runs after both branches above, so the unit always follows a non-empty C0301.
    if (!text("C0301").isEmpty())
        setUnit(text("C0301"));
}

// Handles a saved evaluation: an outcome with a date adds its punishment, and an outcome that ends
// the membership records a leaving.
void TDerivation::EvaluationBlock()
{
    const QString outcome = text("C0604"), date = text("C0602"), reason = text("C0607");
    if (outcome.isEmpty())
        return;
    // Example: outcome "22" dated D adds punishment "4322" on D, and then records a leaving of
    // kind "221" on D.
    if (!date.isEmpty())
        addPunishment(statuscodes::PunishmentOfEvaluation(outcome), date, reason);
    // Expulsion and the removals (15, 22 … 28 as codes) end the membership.
    if (const QString kind = statuscodes::LeavingKindOfEvaluation(outcome); !kind.isEmpty())
        recordLeaving(date, reason, kind);
}

// Handles a saved qualification row: rows with A0624 "999" get the fixed A0631 text.
void TDerivation::QualificationBlock()
{
    if (text("A0624") == QLatin1String("999"))
        run(QStringLiteral("UPDATE A06 SET A0631 = '<无>' WHERE A06.A0000 = :KEY AND A06.A0624= '999'"));
}

// Handles a saved punishment: only codes that end a membership record a leaving, using the
// punishment's date and reason.
void TDerivation::PunishmentBlock()
{
    const QString code = text("A1404");
    if (endsMembership(code))
        recordLeaving(text("A1407A"), text("A1417"), statuscodes::LeavingKindOfPunishment(code));
}

// Handles a saved flow record: a kind starting with '2' sets FlowedIn, an empty kind sets the
// status again from the stored membership dates, and any other kind changes nothing.
void TDerivation::FlowBlock()
{
    const QString kind = text("C0921");
    if (kind.startsWith(QLatin1Char('2')))
        setStatus(meta::PersonStatus::FlowedIn);
    else if (kind.isEmpty())
        applyMemberRule(storedMembership());
}

} // namespace

// Runs the blocks for the saved sets in a fixed order: application, party, branch, evaluation,
// qualification, punishment, flow. Set names are matched without regard to case, and a set not in
// the list runs no block.
void DerivePersonStatus(db::Connection &connection, const QString &personKey, const TSavedValues &saved,
                        const QStringList &setNames, const QString &source)
{
    // Refuses to run outside a transaction, so the derived writes cannot be stored apart from the
    // save that caused them.
    if (connection.transactionDepth() == 0)
        throw std::logic_error("the status derivation must run inside the transaction of the save");
    const auto saves = [&](const char *set) { return setNames.contains(QLatin1String(set), Qt::CaseInsensitive); };

    // Commit is reached only after every block has run; an exception from any block skips it.
    db::Transaction transaction(connection);
    TDerivation derivation(connection, personKey, saved, source);
    if (saves("C01"))
        derivation.ApplicationBlock();
    if (saves("C02"))
        derivation.PartyBlock();
    if (saves("C03"))
        derivation.BranchBlock();
    if (saves("C06"))
        derivation.EvaluationBlock();
    if (saves("A06"))
        derivation.QualificationBlock();
    if (saves("A14"))
        derivation.PunishmentBlock();
    if (saves("C09"))
        derivation.FlowBlock();
    transaction.commit();
}

// Adapts a saved record set to the free function, taking the person's key and current row from the
// set.
void TStatusDerivation::DerivePersonStatus(db::Connection &connection, const TRecordSet &saved,
                                           const QStringList &setNames, const QString &source)
{
    records::DerivePersonStatus(connection, saved.Key(), TSavedValues::FromCurrentRow(saved), setNames, source);
}

} // namespace records
