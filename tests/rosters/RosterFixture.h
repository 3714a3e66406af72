// A demo database of a dozen units for rosters, the run's model and views,
// and helpers that shape the unit tree the way a case needs it.
#pragma once

#include "query/SQLBuilder.h"
#include "rosters/RosterKind.h"
#include "rosters/RosterStatements.h"
#include "support/RecordsFixture.h"

class RosterTest : public RecordsTest {
protected:
    void SetUp() override;

    // The kind's conditions and, when given, "unit code begins with".
    query::TSQLBuilder Base(const QString &kind, const QString &unit = {});
    rosters::TRosterWork Work(const QString &kind, const std::vector<rosters::TRosterColumn> &columns, bool oneSheet,
        const QString &unit = {});
    // A new unit below the parent, copied from the parent's row.
    QString AddUnit(const QString &parent, const QString &section, const QString &type, const QString &name);
    // Moves the persons of one unit (all, or at most count) into another.
    void MovePersons(const QString &from, const QString &to, int count = -1);
    qint64 Count(const QString &sql, const QVariantMap &params = {});
    // Branches (631, 632) with members in or below them, by code, as (code,
    // members); with loose units, also party groups and units without an
    // organisation (711, 799) with members that lie in no such branch.
    std::vector<std::pair<QString, qint64>> BranchesWithMembers(bool withLooseUnits = false);
};

const std::vector<rosters::TRosterColumn> &NameAndSex();
