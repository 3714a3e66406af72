// Transfer of members and applicants out of the user's units: by file (one
// exchange package per person, carried to the receiving organisation) or, on
// networked installations, through the transfer register.
//
// The file way makes and verifies each person's package before it touches
// the database, then records the departure in one transaction; a failure
// in either step removes that person's package and leaves the person as
// they were.
#pragma once

#include "context/SystemInfo.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}

namespace workflows {

// A person offered for the transfer, with what the package descriptor shows.
struct TTransferPerson {
    QString key; // A0000
    QString name; // A0101
    QString unit; // A0160
    QString unitName; // its D0101
    QString status; // A0159
    QString sex; // A0104
    QString born; // A0107
    QString native; // A0111
    QString nation; // A0117
};

enum class TTransferWay { File, Network };

// What the transfer data page holds.
struct TTransferOutInput {
    QString type; // ZB60 code, "211" to "274"
    QString date; // "YYYYMMDD"
    QString newUnitName; // C0327
    QString receivingUnit = {}; // network: the chosen unit's D0107
    QString validDays = QStringLiteral("90"); // network: the register row's validity
};

// A ZB60 code with its name, as the type lists offer it.
struct TTransferType {
    QString code;
    QString name;
};

// Told of each person whose transfer is complete, as soon as it is.
using TTransferDone = std::function<void(const TTransferPerson &person)>;

// One package written by the file way.
struct TTransferPackage {
    QString personKey;
    QString path;
};

// Whether persons move through the transfer register on this kind of
// installation: only where all units share one database.
bool IsNetworked(TVersionType installation);

// The sets of every person view (all views but "PartyOrg"): those an
// applicant transferred out is removed from, and the only tables a
// received package may write. Throws svc::TAppError for a set name that is
// no plain identifier.
QStringList PersonSets(const meta::TCustomStructure &views);

class TComeOut {
public:
    // views: the run's business views (the person's sets and the sets an
    // applicant is removed from). today: the day the date check measures
    // against; invalid means the current date.
    TComeOut(db::Connection &connection, const meta::TCustomStructure &views, QDate today = {});

    // The departure types, "211" to "274", in code order.
    std::vector<TTransferType> DepartureTypes() const;

    // The persons of a unit the transfer offers: members without a register
    // row, or applicants.
    std::vector<TTransferPerson> AvailablePersons(const QString &unit, bool applicants) const;
    // One person by key; nothing for an unknown key.
    std::optional<TTransferPerson> ReadPerson(const QString &personKey) const;

    // The first problem of the entered values, in the pages' order.
    std::optional<QString> Check(const TTransferOutInput &input, TTransferWay way) const;
    // The first problem of the network way's receiving unit and validity.
    static std::optional<QString> CheckReceiver(const TTransferOutInput &input);

    // "<name>_转出信息<date>", made distinct among the persons and from the
    // files already in the folder with "(2)", "(3)", ... in the persons' order.
    static QStringList PackageBaseNames(
        const std::vector<TTransferPerson> &persons, const QString &date, const QString &folder);

    // The file way for the persons, from the last to the first: each
    // person's package "<folder>/<base>.rar", then the departure. Stops at
    // the first person refused or failed (svc::TAppError or db::Error with
    // the reason); the persons done before stay transferred, and the
    // failed person's package is removed. Returns the packages written.
    std::vector<TTransferPackage> TransferByFile(const std::vector<TTransferPerson> &persons,
        const TTransferOutInput &input, const QString &folder, const TTransferDone &done = {});

    // The network way for members: per person, from the last to the first,
    // the register row and the departure in one transaction (status kept).
    // Refused on an installation that is not networked (installation), where
    // no other unit shares the database to take the register row up.
    void TransferByNetwork(TVersionType installation, const std::vector<TTransferPerson> &persons,
        const TTransferOutInput &input, const QString &userUnit, const TTransferDone &done = {});

    // "<first>[等<N>名党员]转往<new unit>党委的文件已生成!" or, for the
    // network way, "<first>[等<N>名党员]的组织关系已转出!".
    static QString DoneMessage(
        const std::vector<TTransferPerson> &persons, const TTransferOutInput &input, TTransferWay way);

    // The person's package alone, at path (no database change); the tables
    // it holds. Used by the file way before the departure is recorded.
    QStringList WritePackage(const TTransferPerson &person, const TTransferOutInput &input, const QString &path);

private:
    // The departure of one person, in one transaction; network adds the
    // register row.
    void RecordDeparture(
        const TTransferPerson &person, const TTransferOutInput &input, TTransferWay way, const QString &userUnit);
    // The sets of the person's view that a package holds, with their items.
    std::vector<std::pair<QString, QStringList>> PackageTables(bool applicant) const;

    db::Connection &m_connection;
    const meta::TCustomStructure &m_views;
    QDate m_today;
};

} // namespace workflows
