// A person's status (A01.A0159) and unit (A01.A0160) are never typed: they
// follow from the dates and codes of the application, party, branch,
// evaluation, punishment and flow records. After one of these is saved,
// DerivePersonStatus brings the status, the unit and the dependent rows
// (party record, branch record, punishment rows) into line with it.
#pragma once

#include "forms/RecordHooks.h"

#include <QHash>
#include <QVariantMap>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <utility>

namespace db { class Connection; }

namespace records {

class TRecordSet;

// The values of the row just saved, by item name (any case). A missing item
// reads as empty, like an empty column.
class TSavedValues {
public:
    TSavedValues() = default;
    TSavedValues(std::initializer_list<std::pair<QString, QString>> values);
    // The current row of a record set.
    static TSavedValues FromCurrentRow(const TRecordSet &set);
    // Values by item name, as a card hands over what it posted.
    static TSavedValues FromValues(const QVariantMap &values);

    void Set(const QString &item, const QString &value);
    // Trimmed text of the item.
    QString Text(const QString &item) const;
    bool Filled(const QString &item) const { return !Text(item).isEmpty(); }

private:
    QHash<QString, QString> m_values; // keyed by upper-case item name
};

// The code maps that tie the kind of leaving (C02.C0231), the branch
// departure type (C03.C0321), the punishment (A14.A1404) and the evaluation
// outcome (C06.C0604) together. A code without a counterpart maps to empty.
namespace statuscodes {
QString DepartureTypeOfLeavingKind(const QString &leavingKind);
QString PunishmentOfLeavingKind(const QString &leavingKind);
QString LeavingKindOfPunishment(const QString &punishment);
QString PunishmentOfEvaluation(const QString &evaluation);
QString LeavingKindOfEvaluation(const QString &evaluation);
} // namespace statuscodes

// The dates the member rule looks at.
struct TMembershipDates {
    QString joined;          // C02.C0201A
    QString full;            // C02.C0217
    QString left;            // C02.C0221A
    QString restored;        // C02.C0247
    QString branchDeparture; // C03.C0317
};

// "5" full member, "4" probationary member or "6" gone; nothing when the
// dates decide none of them.
std::optional<QString> MemberStatus(const TMembershipDates &dates);

// Runs the blocks of the named sets (C01, C02, C03, C06, A06, A14, C09, in
// that order) for the person. Source "0" is the information sheet, "1" the
// registration cards (whose saved values hold the branch record too).
// Must run inside the transaction of the save (std::logic_error otherwise);
// it works in a savepoint of its own and lets a db::Error escape, so a
// failure leaves neither the save nor any derived row.
void DerivePersonStatus(db::Connection &connection, const QString &personKey, const TSavedValues &saved,
                        const QStringList &setNames, const QString &source);

// The derivation as the generated forms call it after a post: the saved
// values are the set's current row, the person its key.
class TStatusDerivation : public IStatusDerivation {
public:
    void DerivePersonStatus(db::Connection &connection, const TRecordSet &saved, const QStringList &setNames,
                            const QString &source) override;
};

} // namespace records
