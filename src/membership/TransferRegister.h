// The transfer register of networked installations (SYS_PARTYMEMBER_TRANSFER):
// adding a row, reading the register screen's tabs, moving rows between
// states, dismissal, expiry and the reminders' pending set.
//
// Every command acts on one row at a time and re-reads that row's flag
// under a row lock: a row another client moved on since the list was read
// is reported (false or TTransferOutcome::Changed), never overwritten. A
// command with several statements (the put-back of a person and the row's
// new state, a revocation) runs in one transaction per row.
#pragma once

#include "membership/TransferStates.h"

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace workflows {

// What the transfer out writes for one person.
struct TTransferRecord {
    QString personKey; // A0000
    QString personName; // A0101
    QString sendingCaption; // name of the person's unit
    QString receivingUnit; // D0107 of the chosen receiving unit
    QString receivingCaption; // its name
    QString fileName; // "<name>_转出信息<transfer date>"
    QString usableDate; // last valid day, "YYYY-MM-DD"
    QString personStatus; // A0159 before the transfer
    QString outDate; // "YYYYMMDD"
    QString oldOutDate; // C03.C0317 before the transfer
    QString oldOutType; // C03.C0321 before the transfer
};

// A row as the register screen lists it.
struct TTransferRow {
    QString key;
    QString name;
    QString personStatus;
    QString sendingUnit; // managing unit, D0107
    QString sendingUnitName; // its D0101
    QString sendingCaption; // the person's unit name
    QString receivingUnit;
    QString receivingUnitName;
    QString receivingCaption;
    QString outDate;
    QString receiveDate;
    QString usableDate;
    QString flag; // as read; commands expect it unchanged

    // "<managing unit name>下<unit name>", as the organisation columns show it.
    QString SendingText() const { return sendingUnitName + QStringLiteral("下") + sendingCaption; }
    QString ReceivingText() const { return receivingUnitName + QStringLiteral("下") + receivingCaption; }
};

enum class TTransferOutcome { Marked, Deleted, Changed };

class TDataManager {
public:
    explicit TDataManager(db::Connection &connection) : m_connection(connection) { }

    // The first unit at or above the code whose type is not a grass-roots
    // type. Throws svc::TAppError (Refused) for a missing unit or parent and
    // for a parent chain that comes back to a unit already passed.
    QString ManagingUnitOf(const QString &code) const;
    // True when the unit exists and is a managing unit.
    bool IsManagingUnit(const QString &code) const;

    // Adds the person's row: a user of a grass-roots unit requests ("0",
    // sending side from the unit's parent), a user of a managing unit
    // approves at once ("1"). Throws on failure: a person already in
    // transfer (Conflict), an unknown unit, a database error.
    void AddTransfer(const TTransferRecord &record, const QString &userUnit);

    // Sets the flag when the row still has the flag the list showed; false
    // when the row is gone or another client changed it.
    bool SetFlag(const QString &personKey, const QString &flag, const QString &shownFlag);

    // The rows of a tab for the user, after the tab's rows requested by a
    // managing unit in state "0" were moved to "1". Ordered by name.
    std::vector<TTransferRow> ReadTab(TTransferTab tab, const TTransferUser &user);
    // One row by key, whatever its state; key empty when there is none.
    TTransferRow ReadRow(const QString &personKey);

    // "同意接收": "1" to "3" with today's acceptance date, and back when the
    // placement is cancelled ("3" to "1", acceptance date emptied).
    bool Accept(const QString &personKey);
    bool UndoAccept(const QString &personKey);

    // Dismissal of one row from a tab by its current flag (TDismissal):
    // put-back, mark or delete in one transaction.
    TTransferOutcome Dismiss(TTransferTab tab, const QString &personKey, const TTransferUser &user);

    // Rows of the user's scope whose last valid day is before the database's
    // current date, oldest first.
    std::vector<TTransferRow> ExpiredRows(const TTransferUser &user);
    // Revokes one expired row of the user's scope: the person is put back
    // and the row deleted, in one transaction. False when the row is no
    // longer there or no longer expired.
    bool Revoke(const QString &personKey, const TTransferUser &user);

    // Union of the pending-set bits of the unit's rows.
    int PendingBits(const QString &unit);

private:
    void PutBack(const QString &personKey);
    QString UnitType(const QString &code) const;

    db::Connection &m_connection;
};

} // namespace workflows
