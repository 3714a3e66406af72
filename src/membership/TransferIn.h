// Transfer of persons in: a person's package from another installation
// read into the database and placed into a receiving branch (mode "0"), or
// the register rows accepted by the user's managing unit placed into one
// branch (mode "1").
#pragma once

#include "packages/PackageInfo.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}
namespace packages {
class TOpenedPackage;
}

namespace workflows {

// Where and how the persons enter: the branch, the entry type (ZB60 "111"
// to "173") and the entry date "YYYYMMDD".
struct TPlacementInput {
    QString branch;
    QString type;
    QString date;
};

// A register row waiting for placement.
struct TWaitingTransfer {
    QString key;
    QString name;
    QString sendingCaption;
    QString receivingCaption;
    QString personStatus;
    QString outDate;
};

// The person a package brings, as the package page shows it.
struct TPackagePerson {
    QString name;
    QString sex; // KZ55 name
    QString born;
    QString native; // ZB01_1 CODE_ABR2
    QString nation; // GB3304 name
    QString status; // KZ15 name
};

class TReceivePartyMember {
public:
    TReceivePartyMember(db::Connection &connection, const meta::TCustomStructure &views, QDate today = {});
    ~TReceivePartyMember();

    // The entry types, "111" to "173", as code and name.
    std::vector<std::pair<QString, QString>> EntryTypes() const;

    // Opens and checks a package: readable, the kind the screen receives.
    // Throws svc::TAppError (Refused) with the page's message.
    void Open(const QString &packagePath, bool applicant);
    bool IsOpen() const { return m_package != nullptr; }
    const packages::TPackageInfo &Info() const;
    // The descriptor's person with the code tables' names.
    TPackagePerson Person() const;

    // The message when the unit cannot receive persons, or nothing.
    std::optional<QString> CheckBranch(const QString &unit, bool network) const;

    // Receives the opened package into the branch: the person's rows of
    // every table of the package replace those in the database, and the
    // person is placed, in one transaction. Refused (svc::TAppError) with the
    // page's message for missing input, a person who is in the database
    // and not gone, tables that are no person sets, rows of another person.
    void Receive(const TPlacementInput &input);

    // Register rows in state "3" or "5" whose receiving managing unit lies
    // under the user's unit.
    std::vector<TWaitingTransfer> Waiting(const QString &userUnit) const;
    // Places every waiting row into the branch: each person placed and the
    // departure of the sending side cleared, "3" to "4", "5" deleted; one
    // transaction. Returns the persons placed.
    int PlaceWaiting(const QString &userUnit, const TPlacementInput &input);

private:
    std::optional<QString> CheckInput(const TPlacementInput &input, bool network) const;
    void Place(const QString &personKey, const TPlacementInput &input);
    QString CodeName(const QString &table, const QString &column, const QString &code) const;

    db::Connection &m_connection;
    const meta::TCustomStructure &m_views;
    QDate m_today;
    std::unique_ptr<packages::TOpenedPackage> m_package;
};

} // namespace workflows
