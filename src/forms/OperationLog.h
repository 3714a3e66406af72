// The operation log of network installations: who changed which record of
// organisations, members and applicants, in which information set, and the
// values before and after (table LOGINFO).
//
// A screen prepares one pending entry just before it saves or deletes, while
// the old values are still at hand, and writes it after the save inside the
// same transaction as the change: a rolled-back save leaves no entry, and a
// saved record is never reported as failed because of its log. A
// stand-alone installation records nothing; every call does nothing there.
#pragma once

#include "forms/LogValueText.h"
#include "context/SystemInfo.h"

#include <QDateTime>
#include <QVariantMap>
#include <optional>

namespace codes { class TCodeTables; }
namespace db { class Connection; }
namespace meta { class TDBTable; class TOpenStructure; }

// One row of LOGINFO.
struct TLogEntry {
    QString LogTime; // "yyyy-MM-dd HH:mm:ss.zzz" of the preparation
    QString LogUser;
    QString LogOperate;
    QString LogAction;
    QString LogTarget;
    QString LogTable;
    QString LogTableCaption;
    QString LogOldValue;
    QString LogNewValue;
    int LogStatus = 0;
    QString LogErrorInfo;
};

enum class TRecordState { Edit, Insert, Delete };
// The status changes of a member, in the order of their kinds 0, 1, 2.
enum class TStatusChange { LeaveParty, Death, StopMembership };

class TOperationLog {
public:
    // The model and code lists give the items' captions and code names.
    TOperationLog(TVersionType kind, const meta::TOpenStructure &structure, codes::TCodeTables &codes);

    // False on a stand-alone installation.
    bool Records() const { return m_kind != TVersionType::vtSingle; }
    const std::optional<TLogEntry> &Pending() const { return m_pending; }

    // Business names are those of the business views ("PartyOrg",
    // "PartyMember", "ApplyPartyMember"); a record is named by its key: the
    // unit code (D0107) of an organisation, the person key (A0000) of a
    // member or applicant. Values are keyed by item name (any case); items
    // the program maintains and lookup fields are left out.

    // A row of an information set saved (Edit, Insert) or deleted; the unit
    // information (D16) of an organisation too. Edit logs the items whose
    // value changed, before and after; Insert the new non-empty values;
    // Delete the old non-empty ones. Throws std::invalid_argument for an
    // unknown set.
    void PrepareRecordChange(const QString &business, const QString &tableName, TRecordState state,
                             const QString &recordKey, const QVariantMap &oldValues, const QVariantMap &newValues);
    // A registration card saved: the items are those the card's statement
    // selects as "<set>.<item>", in its order; the record is named from the
    // card's values (D0101 and D0107, or A0160 and A0101).
    void PrepareCardChange(const QString &business, TRecordState state, const QString &cardSql,
                           const QVariantMap &oldValues, const QVariantMap &newValues);
    // A whole person or organisation deleted.
    void PrepareRecordDeletion(const QString &business, const QString &recordKey);
    void PrepareStatusChange(TStatusChange change, const QString &personKey);
    void PrepareBatchModification(const QString &business, const QString &tableName, int count);
    // Values follow through AddBatchValue.
    void PrepareBatchAddition(const QString &business, const QString &tableName, int count);
    // Adds "[caption:value]" of an item of the pending batch addition when its
    // displayed value is not empty.
    void AddBatchValue(const QString &itemName, const QVariant &value);

    // Inserts the pending entry with the user's login name, once per
    // preparation (writing twice inserts once); when its time is taken
    // already for this user it is stored at the next free millisecond. Must run inside the transaction of the change it records:
    // throws std::logic_error outside a transaction, db::Error when the
    // insert fails. True when a row was inserted.
    bool Write(db::Connection &connection, const QString &loginName);

private:
    struct Values;
    TLogEntry &Prepare(const QString &business, const QString &action, const QString &target,
                       const QString &table, const QString &caption);
    const meta::TDBTable &Table(const QString &tableName) const;
    QString Target(const QString &business, const QString &recordKey);
    void AddPieces(const meta::TDBTable &table, const QString &fieldName, TRecordState state, const Values &values);
    QString NextTime();

    TVersionType m_kind;
    const meta::TOpenStructure &m_structure;
    TLogValueText m_text;
    std::optional<TLogEntry> m_pending;
    QDateTime m_lastTime;
    bool m_written = false;
};
