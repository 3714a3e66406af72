// Codes of the standard model that the program's own logic depends on, named
// once here instead of as literals in each subsystem.
#pragma once

#include <QString>
#include <QStringList>

namespace meta {

// A0159: where a person stands.
namespace PersonStatus {
inline const QString Applicant = QStringLiteral("1");
inline const QString Activist = QStringLiteral("2");
inline const QString DevelopmentTarget = QStringLiteral("3");
inline const QString Probationary = QStringLiteral("4");
inline const QString Full = QStringLiteral("5");
inline const QString Former = QStringLiteral("6");
inline const QString FlowedIn = QStringLiteral("7"); // a member who flowed in from elsewhere
} // namespace PersonStatus

// The statuses of a party member in the usual sense: probationary and full.
inline QStringList MemberStatuses() { return {PersonStatus::Probationary, PersonStatus::Full}; }
// The statuses the member screen lists and member statistics count: full,
// probationary and flowed-in members.
inline QStringList ListedMemberStatuses()
{
    return {PersonStatus::Full, PersonStatus::Probationary, PersonStatus::FlowedIn};
}
// The statuses of an applicant, from the application to the development target.
inline QStringList ApplicantStatuses()
{
    return {PersonStatus::Applicant, PersonStatus::Activist, PersonStatus::DevelopmentTarget};
}

// Which screen saved a person's record; the status derivation reads the
// branch record from the saved values only after a card's save.
namespace SaveSource {
inline const QString InformationSheet = QStringLiteral("0");
inline const QString RegistrationCard = QStringLiteral("1");
} // namespace SaveSource

// Unit types (D0121) of branches: the units that hold persons themselves.
inline bool IsBranchType(const QString &unitType)
{
    static const QStringList types = {QStringLiteral("631"), QStringLiteral("632"), QStringLiteral("711"),
                                      QStringLiteral("799")};
    return types.contains(unitType.trimmed());
}

// The condition on A01 that a person is a member (probationary or full).
inline QString IsMemberCondition()
{
    return QStringLiteral("A01.A0159 IN ('%1','%2')").arg(PersonStatus::Probationary, PersonStatus::Full);
}

} // namespace meta
