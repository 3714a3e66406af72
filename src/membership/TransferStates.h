// The states of a transfer register row, the tabs of the register screen
// and which rows each user sees and may dismiss there, the reminders' texts.
// Pure rules; the statements that apply them are in TransferRegister.h.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace workflows {

// FLAG of a register row.
namespace TransferFlag {
inline const QString Requested = QStringLiteral("0"); // waiting for the sending managing unit
inline const QString Approved = QStringLiteral("1"); // waiting for the receiving side
inline const QString Refused = QStringLiteral("2"); // refused by the receiving side
inline const QString Accepted = QStringLiteral("3"); // accepted, waiting for placement
inline const QString Placed = QStringLiteral("4"); // placed into a receiving unit
inline const QString PlaceAndDrop = QStringLiteral("5"); // listed like "3", deleted at placement
inline const QString RefusedSystemDone = QStringLiteral("6"); // refused, dismissed by the system user
inline const QString RefusedUnitDone = QStringLiteral("7"); // refused, dismissed by a unit user
inline const QString DoneUnitDone = QStringLiteral("8"); // completed, dismissed by a unit user
inline const QString DoneSystemDone = QStringLiteral("9"); // completed, dismissed by the system user
} // namespace TransferFlag

// Who works on the register: the user's unit (D0107) and whether the user
// is the system user, who sees every managing unit below the unit.
struct TTransferUser {
    QString unit;
    bool isSystem = false;
};

// The register screen's tabs, in their order.
enum class TTransferTab { Out = 0, In = 1, Refused = 2, Completed = 3 };

QString TabCaption(TTransferTab tab);
// The register column that ties a tab's rows to the user's unit:
// COMEOUTORGNAME for the sending side's tabs, RECEIVEORGNAME for "要求转入".
QString TabUnitColumn(TTransferTab tab);
// The flags the user sees on the tab.
QStringList TabFlags(TTransferTab tab, bool isSystem);

// Unit types (D0121) of grass-roots units; any other type is a managing unit.
bool IsGrassRootsType(const QString &unitType);

// A transfer that reached the receiving side's unit (placed, or completed and
// dismissed by one side): the person is no longer put back into the
// sending unit, whose status and departure the register would only restore
// stale.
bool IsCompletedFlag(const QString &flag);

// What dismissing a row with the current flag does; nothing when the user
// may not dismiss a row in that state on that tab (another client moved it).
struct TDismissal {
    bool deleteRow = false;
    QString newFlag; // when not deleted
    // The person is put back into the unit: departure cleared, former
    // status written back. Only a unit user's dismissal of a transfer that
    // did not complete: a completed one keeps the person where they went.
    bool putBack = false;
};
std::optional<TDismissal> Dismissal(TTransferTab tab, bool isSystem, const QString &flag);

// Bits of the pending-set reminder, one per kind of pending row.
namespace PendingBit {
constexpr int Out = 1; // "0"
constexpr int In = 2; // "1"
constexpr int Refused = 4; // "2"
constexpr int Completed = 8; // "3", "4"
constexpr int RefusedDone = 16; // "6"
constexpr int CompletedDone = 32; // "9"
} // namespace PendingBit
int PendingBitOf(const QString &flag);

// The question of the pending-set reminder for the bits; empty for none.
// A unit user with only requests to approve gets the short question; the
// system user always the list of what is pending.
QString PendingQuestion(int bits, bool isSystem);
// The question of the expiry reminder naming one expired person.
QString ExpiryQuestion(const QString &personName);

} // namespace workflows
