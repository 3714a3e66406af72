// One unit-scope rule for the search, roster and statistics jobs: a unit
// argument must be an existing unit (a part of a code is refused), and a unit
// counts its own subtree by whole sections, its code never read as a pattern.
#include "query/QueryFixture.h"

#include "main/admin/commands/RosterCommand.h"
#include "main/admin/commands/SearchCommand.h"
#include "main/admin/commands/StatCommand.h"
#include "platform/Database.h"
#include "query/SearchJob.h"
#include "rosters/RosterJob.h"
#include "statistics/StatJob.h"

#include <QBuffer>

namespace {

class UnitScopeJobTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        // A code from old data whose "_" is a LIKE wildcard, and a unit it
        // would match as a pattern.
        db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('001.0_1', '旧代码支部', '631', '001'), "
                  "('001.011', '第十一支部', '631', '001')");
        db().exec("INSERT INTO A01 (A0000, A0101, A0104, A0159, A0160) VALUES ('G1', '甲', '1', '5', '001.0_1'), "
                  "('G2', '乙', '1', '5', '001.011'), ('G3', '丙', '2', '4', '001.011')");
    }

    // The members (full or probationary) each job lists or counts for a unit.
    int searched(const QString &unit)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        query::RunSearch(db(), admin::ParseSearch({"--business", "PartyMember", "--unit", unit, "--columns", "A0000"}),
            out, [](const QString &) {});
        return int(QString::fromUtf8(out.data()).split("\r\n", Qt::SkipEmptyParts).size()) - 1;
    }
    int rostered(const QString &unit)
    {
        rosters::TRosterJobRequest request =
            admin::ParseRoster({"--kind", "PartyMember", "--template", "党员基本名册", "--unit", unit, "--sql"});
        QStringList statements;
        rosters::TRosterJobIo io;
        io.Output = [&](const QString &line) { statements << line; };
        rosters::RunRoster(db(), request, io);
        int persons = 0;
        for (const QString &statement : statements)
            persons += int(rows(statement).size());
        return persons;
    }
    int counted(const QString &unit)
    {
        // 103 per unit: men, women, full and probationary members.
        QStringList lines;
        stats::RunStat(db(), admin::ParseStat({"run", "--id", "103", "--units", unit}),
            [&](const QString &line) { lines << line; });
        const QStringList cells = lines.value(2).split(u'\t');
        return cells.value(1).toInt() + cells.value(2).toInt();
    }
};

TEST_F(UnitScopeJobTest, AUnitCountsItsOwnSubtreeByWholeSections)
{
    const struct {
        const char *unit;
        int members; // counted by hand from the fixture
    } cases[] = {
        {"001.0_1", 1}, // 甲 only, not the persons of 001.011
        {"001.011", 2},
        {"001.001", 2}, // 张三, 李四
        {"001", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        const QString unit = QString::fromUtf8(c.unit);
        EXPECT_EQ(searched(unit), c.members) << "search";
        EXPECT_EQ(rostered(unit), c.members) << "roster";
        EXPECT_EQ(counted(unit), c.members) << "stat run";
    }
}

TEST_F(UnitScopeJobTest, APartOfAUnitCodeIsRefusedByEveryJob)
{
    for (const char *unit : {"001.00", "001.0", "00", "001.001.00", "001.%"}) {
        SCOPED_TRACE(unit);
        const QString expected = QStringLiteral("党组织%1不存在！").arg(QString::fromUtf8(unit));
        const std::pair<const char *, std::function<int(const QString &)>> jobs[] = {
            {"search", [this](const QString &code) { return searched(code); }},
            {"roster", [this](const QString &code) { return rostered(code); }},
            {"stat run", [this](const QString &code) { return counted(code); }},
        };
        for (const auto &[job, runJob] : jobs) {
            try {
                const int listed = runJob(QString::fromUtf8(unit));
                ADD_FAILURE() << job << " went through with " << listed << " persons";
            } catch (const db::Error &error) {
                EXPECT_EQ(error.message(), expected) << job;
            }
        }
    }
}

} // namespace
