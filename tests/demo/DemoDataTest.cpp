// The demo-data generator: what it writes must look like records entered
// through the screens: usable codes only, persons in units that hold persons,
// identity numbers that agree with birth date and sex, dates in the order the
// field rules and the status derivation expect. Runs are reproducible from
// their seed, and a cancelled or refused run leaves nothing behind.
#include "platform/Database.h"
#include "demo/DemoData.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <QDate>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Converts Qt text to a UTF-8 std::string, because SCOPED_TRACE and the gtest streams used below
// take standard strings.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// A fixed reference day keeps runs reproducible: generated dates are bounded by it, not by today,
// and the date test compares every value against it as yyyyMMdd text.
const QDate kReferenceDay(2024, 6, 15);
// The tables a run writes. The row total, the dump hash and the cancel check all walk this one
// list, so a table missing from it goes unchecked by all three.
const QStringList kGeneratedTables = {"D01", "D16", "D30", "A01", "A08", "A98", "C01", "C02", "C03"};

// Twelve units and 300 persons keep the run fast, yet the status test below relies on this size
// for all five status values to appear. The seed defaults to 7 so every test starts from the same
// data.
DemoDataOptions smallRun(quint64 seed = 7)
{
    DemoDataOptions options;
    options.units = 12;
    options.persons = 300;
    options.seed = seed;
    options.referenceDay = kReferenceDay;
    return options;
}

// Returns each result row as a list of text values, so tests compare columns without caring about
// their SQL types.
std::vector<QStringList> rows(db::Connection &connection, const QString &sql)
{
    return db::rowsAsText(connection, sql);
}

// Reads the first value of a scalar query as a 64-bit count.
qint64 count(db::Connection &connection, const QString &sql) { return connection.scalar(sql).toLongLong(); }

// One hash over every generated table, each dumped in a canonical order.
QString dumpHash(db::Connection &connection)
{
    // Each table's rows are cast to text, sorted and joined by newlines before md5, so the hash
    // ignores physical row order. COALESCE turns an empty table's NULL aggregate into the hash of
    // an empty string, so empty tables still add an entry.
    QStringList hashes;
    for (const QString &table : kGeneratedTables)
        hashes << connection
                      .scalar(QStringLiteral("SELECT md5(COALESCE(string_agg(t::text, E'\\n' ORDER BY t::text), '')) "
                                             "FROM %1 t")
                                  .arg(table.toLower()))
                      .toString();
    // Per-table hashes are joined in list order, so two databases compare equal only when every
    // listed table matches.
    return hashes.join(QLatin1Char(','));
}

// Same check character as on identity cards (ISO 7064 mod 11-2).
QChar checkCharacter(const QString &first17)
{
    // One weight for each of the 17 leading characters, applied position by position.
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += first17.at(i).digitValue() * weights[i];
    // The weighted sum taken mod 11 lies in 0..10 and so always indexes within this 11-character
    // string. Each of the 17 characters must be a digit, or digitValue yields -1 and the sum is
    // wrong.
    return QLatin1Char("10X98765432"[sum % 11]);
}

class DemoDataTest : public DatabaseTest {
protected:
    // Each call runs a fresh generator on the fixture's database; without options it is the small
    // run.
    DemoDataSummary generate(const DemoDataOptions &options = smallRun())
    {
        return DemoDataGenerator(db()).generate(options);
    }
    // These fixture versions are bound to db(); the :: prefix reaches the free functions that
    // these member names would otherwise hide.
    qint64 count(const QString &sql) { return ::count(db(), sql); }
    std::vector<QStringList> rows(const QString &sql) { return ::rows(db(), sql); }
};

TEST_F(DemoDataTest, WritesTheRequestedUnitsAndPersons)
{
    const DemoDataSummary summary = generate();
    EXPECT_EQ(summary.topUnit, QStringLiteral("001"));
    EXPECT_EQ(summary.units, 12);
    EXPECT_EQ(summary.members + summary.applicants, 300);
    // d01 holds the units and a01 the persons, so both counts must match the options exactly.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d01")), 12);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM a01")), 300);
    // Members are the persons whose a0159 is '4' or '5'; the total of 300 checked above leaves the
    // rest as applicants.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM a01 WHERE a0159 IN ('4','5')")), summary.members);
    // Every status occurs in a run of this size.
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT a0159) FROM a01")), 5);
    // The summary's row count must equal the rows actually present across every listed table,
    // counted one table at a time.
    qint64 written = 0;
    for (const QString &table : kGeneratedTables)
        written += count(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    EXPECT_EQ(summary.rows, written);
}

TEST_F(DemoDataTest, CodedItemsHoldUsableLeafCodes)
{
    generate();
    int checkedItems = 0;
    // Each os_lookup row names a set, an item in it and the table its codes come from; all three
    // are trimmed and upper-cased, so case and padding in the catalogue do not matter.
    for (const QStringList &lookup : rows(QStringLiteral(
             "SELECT upper(trim(sourcetable)), upper(trim(sourcefield)), upper(trim(fromtable)) FROM os_lookup "
             "ORDER BY 1, 2"))) {
        const QString &set = lookup[0], &item = lookup[1], &table = lookup[2];
        SCOPED_TRACE(utf8(set + QLatin1Char('.') + item + QStringLiteral(" -> ") + table));
        // Items looked up in D01 must name an existing unit code; every other item needs a row in
        // its code table whose invalid and code_leaf columns are both '1'.
        const QString target = table == QLatin1String("D01")
                                   ? QStringLiteral("SELECT 1 FROM d01 c WHERE c.d0107 = s.%1").arg(item.toLower())
                                   : QStringLiteral("SELECT 1 FROM %1 c WHERE c.code = s.%2 AND c.invalid = '1' "
                                                    "AND c.code_leaf = '1'")
                                         .arg(table.toLower(), item.toLower());
        // Counts filled values with no matching code; NULL and empty values are skipped, and any
        // count above zero fails.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 s WHERE COALESCE(s.%2, '') <> '' AND NOT EXISTS (%3)")
                            .arg(set.toLower(), item.toLower(), target)),
                  0);
        // Only items holding at least one filled value count toward coverage, so a walk over empty
        // sets cannot pass.
        if (count(QStringLiteral("SELECT count(*) FROM %1 s WHERE COALESCE(s.%2, '') <> ''")
                      .arg(set.toLower(), item.toLower()))
            > 0)
            ++checkedItems;
    }
    // The walk reached the coded items the generator fills, not just empty sets.
    EXPECT_GE(checkedItems, 30);
}

TEST_F(DemoDataTest, ItemsEveryRecordNeedsAreFilled)
{
    generate();
    // Set and item pairs that every generated row must carry. The first check below also fails on
    // an empty table, which would otherwise pass the second check trivially.
    const std::vector<std::pair<QString, QString>> required = {
        {"A01", "A0101"}, {"A01", "AKKY"},  {"A01", "A0104"},  {"A01", "A0107A"}, {"A01", "A0111"},
        {"A01", "A0117"}, {"A01", "A0184"}, {"A01", "A0159"},  {"A01", "A0160"},  {"A01", "SORTID"},
        {"A08", "A0801"}, {"A08", "A0807"}, {"A98", "A9801"},  {"A98", "A9811"},  {"C01", "C0101"},
        {"C01", "C0104"}, {"C02", "C0201A"}, {"C02", "C0211"}, {"C03", "C0301"},  {"C03", "C0304"},
        {"C03", "C0307"}, {"D01", "D0101"}, {"D01", "D0121"},  {"D01", "D0123"},  {"D01", "SORTID"},
    };
    for (const auto &[set, item] : required) {
        SCOPED_TRACE(utf8(set + QLatin1Char('.') + item));
        EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM %1").arg(set)), 0);
        // Casting to text lets one query serve items of any type, and NULL and empty both count as
        // missing.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE COALESCE(%2::text, '') = ''").arg(set, item)), 0);
    }
}

TEST_F(DemoDataTest, UnitsFormOneTreeAndPersonsSitInUnitsThatHoldPersons)
{
    generate();
    // Each query counts violations, so every one must return zero. For the first, count(*) - 1 is
    // zero only with exactly one root unit: two roots give 1, none gives -1. A unit code is groups
    // of three digits joined by dots, and a child's code is its parent's plus one group, e.g. 001
    // and 001.002; the parent's dots are escaped before it becomes a regex prefix. The LEFT JOIN
    // counts a person whose a0160 names no unit as a violation too, since the missing d0121
    // becomes '' and is not in the list.
    const std::vector<std::pair<const char *, QString>> violations = {
        {"one top unit", "SELECT count(*) - 1 FROM d01 WHERE COALESCE(d0127, '') = ''"},
        {"parent exists", "SELECT count(*) FROM d01 u WHERE COALESCE(u.d0127, '') <> '' "
                          "AND NOT EXISTS (SELECT 1 FROM d01 p WHERE p.d0107 = u.d0127)"},
        {"code = parent code + section", "SELECT count(*) FROM d01 WHERE d0107 !~ '^[0-9]{3}(\\.[0-9]{3})*$' "
                                         "OR (COALESCE(d0127, '') <> '' AND d0107 !~ ('^' || replace(d0127, '.', '\\.') "
                                         "|| '\\.[0-9]{3}$'))"},
        {"person's unit holds persons", "SELECT count(*) FROM a01 a LEFT JOIN d01 u ON u.d0107 = a.a0160 "
                                        "WHERE COALESCE(u.d0121, '') NOT IN ('631', '632', '711', '799')"},
        {"member's branch is his unit", "SELECT count(*) FROM a01 a JOIN c03 b ON b.a0000 = a.a0000 "
                                        "WHERE b.c0301 <> a.a0160"},
        {"applicant applied in his unit", "SELECT count(*) FROM a01 a JOIN c01 c ON c.a0000 = a.a0000 "
                                          "WHERE a.a0159 IN ('1','2','3') AND c.c0104 <> a.a0160"},
        {"A0162 is a workplace of the unit", "SELECT count(*) FROM a01 a WHERE NOT EXISTS (SELECT 1 FROM d16 w "
                                             "WHERE w.d0107 = a.a0160 AND w.d1601a = a.a0162)"},
        {"SORTID unique per unit and group", "SELECT count(*) FROM (SELECT a0160, a0159 IN ('4','5','6'), sortid "
                                             "FROM a01 GROUP BY 1, 2, 3 HAVING count(*) > 1) d"},
    };
    for (const auto &[rule, sql] : violations) {
        SCOPED_TRACE(rule);
        EXPECT_EQ(count(sql), 0);
    }
    // Guards against passing vacuously: at least one unit must be of a kind that holds persons.
    EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM d01 WHERE d0121 IN ('631','632','711','799')")), 0);
}

TEST_F(DemoDataTest, IdentityNumbersAgreeWithBirthDateAndSex)
{
    generate();
    const auto persons = rows(QStringLiteral("SELECT a0184, a0107a, a0104 FROM a01"));
    // One row per generated person, matching the small run's 300.
    ASSERT_EQ(persons.size(), 300u);
    QSet<QString> seen;
    for (const QStringList &person : persons) {
        const QString &id = person[0];
        SCOPED_TRACE(utf8(id));
        // Eighteen characters: seventeen digits and the check character.
        ASSERT_EQ(id.size(), 18);
        EXPECT_EQ(id.at(17), checkCharacter(id.left(17)));
        // The eight characters from index 6 must equal A0107A, the birth date in the same yyyyMMdd
        // form.
        EXPECT_EQ(id.mid(6, 8), person[1]);
        // An odd digit at index 16 must go with sex code "1", and an even one with any other code.
        EXPECT_EQ(id.at(16).digitValue() % 2 == 1, person[2] == QLatin1String("1"));
        // A repeated identity number fails.
        EXPECT_FALSE(seen.contains(id));
        seen.insert(id);
    }
}

TEST_F(DemoDataTest, DatesAreValidAndInTheOrderTheRulesDemand)
{
    generate();
    // Every date item: eight digits of a real day between 1890 and the reference day.
    const QString reference = kReferenceDay.toString(QStringLiteral("yyyyMMdd"));
    // Date items come from os_field, leaving out computed fields and tables the generator does not
    // write.
    for (const QStringList &item : rows(QStringLiteral(
             "SELECT upper(tablename), upper(fieldname) FROM os_field WHERE fieldtype = 'dbftDate' "
             "AND COALESCE(computesql, '') = '' AND upper(tablename) IN ('A01','A08','A98','C01','C02','C03',"
             "'D01','D16','D30')"))) {
        SCOPED_TRACE(utf8(item.join(QLatin1Char('.'))));
        for (const QStringList &value : rows(QStringLiteral("SELECT %2 FROM %1 WHERE COALESCE(%2, '') <> ''")
                                                 .arg(item[0], item[1]))) {
            // Strict yyyyMMdd parsing gives an invalid date for an impossible day such as
            // 20230230, which stops this item's check.
            const QDate day = QDate::fromString(value[0], QStringLiteral("yyyyMMdd"));
            ASSERT_TRUE(day.isValid()) << utf8(value[0]);
            EXPECT_GE(day.year(), 1890);
            // D0177 alone may lie beyond the reference day; a rule below requires it to come after
            // D0171.
            if (item[1] != QLatin1String("D0177")) {
                // Comparing as text works because both sides are eight-digit yyyyMMdd, where text
                // order and date order agree.
                EXPECT_LE(value[0], reference);
            }
        }
    }

    // The inner join on C01 keeps only persons with a C01 row; the left joins keep those without
    // C02 or C03, whose columns then read NULL. A comparison against NULL is not true, so a
    // missing date passes the order rules; the pairing and status rules test NULL explicitly.
    const QString persons = QStringLiteral("FROM a01 a JOIN c01 c ON c.a0000 = a.a0000 "
                                           "LEFT JOIN c02 p ON p.a0000 = a.a0000 LEFT JOIN c03 b ON b.a0000 = a.a0000 ");
    // Each condition describes a violation. The status rules tie A0159 to how far a record has
    // gone, e.g. status '2' needs C0177 filled but neither C0181 nor a C02 row.
    const std::vector<std::pair<const char *, QString>> violations = {
        {"birth < application", "a.a0107a >= c.c0101"},
        {"application < activist", "c.c0177 <= c.c0101"},
        {"activist < development target", "c.c0181 <= c.c0177"},
        {"target < branch meeting", "c.c0184 <= c.c0181"},
        {"branch meeting < approval", "c.c0187 <= c.c0184"},
        {"training after activist", "c.c0123 <= c.c0177 OR c.c0123 <= c.c0101"},
        {"training date and result together", "(c.c0123 IS NULL) <> (c.c0124 IS NULL)"},
        {"activist has contacts", "c.c0177 IS NOT NULL AND c.c0122 IS NULL"},
        {"joining = branch meeting", "p.a0000 IS NOT NULL AND p.c0201a IS DISTINCT FROM c.c0184"},
        {"joining after 1 July 1921", "p.c0201a <= '19210701'"},
        {"probation of one to two years", "p.c0217 IS NOT NULL AND (to_date(p.c0217, 'YYYYMMDD') - "
                                          "to_date(p.c0201a, 'YYYYMMDD') NOT BETWEEN 365 AND 730)"},
        {"entering the branch not before joining", "b.c0304 < p.c0201a"},
        {"status 1", "a.a0159 = '1' AND (c.c0177 IS NOT NULL OR p.a0000 IS NOT NULL)"},
        {"status 2", "a.a0159 = '2' AND (c.c0177 IS NULL OR c.c0181 IS NOT NULL OR p.a0000 IS NOT NULL)"},
        {"status 3", "a.a0159 = '3' AND (c.c0181 IS NULL OR c.c0184 IS NOT NULL OR p.a0000 IS NOT NULL)"},
        {"status 4", "a.a0159 = '4' AND (p.a0000 IS NULL OR p.c0217 IS NOT NULL OR b.a0000 IS NULL)"},
        {"status 5", "a.a0159 = '5' AND (p.c0217 IS NULL OR b.a0000 IS NULL OR b.c0317 IS NOT NULL)"},
        {"members joined through admission", "p.a0000 IS NOT NULL AND (p.c0211 <> '111' OR c.c0187 IS NULL)"},
        {"entry type: developed here or transferred in", "b.c0307 <> '001' AND b.c0307 NOT LIKE '1%'"},
    };
    for (const auto &[rule, condition] : violations) {
        SCOPED_TRACE(rule);
        // Builds SELECT count(*), the shared joins, WHERE and one condition into a single query
        // per rule.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) ") + persons + QStringLiteral("WHERE ") + condition), 0);
    }

    // Rules within single records, each written as a count of violating rows.
    const std::vector<std::pair<const char *, QString>> recordRules = {
        {"entry < graduation", "SELECT count(*) FROM a08 WHERE a0804 >= a0807"},
        {"no degree for the lower levels", "SELECT count(*) FROM a08 WHERE a0851 IS NOT NULL AND a0801 IN "
                                           "('22','23','2C','2D','4','41','44','47','6','7','8','9')"},
        {"college level names its kind", "SELECT count(*) FROM a08 WHERE a0837 IS NULL AND a0801 IN "
                                         "('22','21','1B','1a','13','12','11')"},
        {"no front line for students and the retired",
         "SELECT count(*) FROM a98 WHERE a9831 IS NOT NULL AND (a9811 LIKE '3%' OR a9811 LIKE '5%')"},
        {"other party has a joining date", "SELECT count(*) FROM a01 WHERE a0141 <> '12' AND a0144 IS NULL"},
        {"elected not before founded", "SELECT count(*) FROM d01 WHERE d0171 < d0144"},
        {"term ends after election", "SELECT count(*) FROM d01 WHERE d0177 <= d0171"},
        {"committees have a term", "SELECT count(*) FROM d01 WHERE d0121 IN ('111','121','123','131','132','133',"
                                   "'134','14','141','142','143','144','145','611','621','631','632') "
                                   "AND COALESCE(d0174, '') <> '9' AND (d0171 IS NULL OR d0177 IS NULL)"},
        {"expected >= present", "SELECT count(*) FROM d01 WHERE d0178 < d0179"},
        {"evaluation start <= end", "SELECT count(*) FROM d01 WHERE d0181 > d0184"},
        {"postal code of six digits", "SELECT count(*) FROM d01 WHERE d0192 !~ '^[0-9]{6}$'"},
        {"staff >= workers and technicians", "SELECT count(*) FROM d16 WHERE d1691 < d1694 OR d1691 < d1697"},
        {"leaders appointed on election", "SELECT count(*) FROM d30 l JOIN d01 u ON u.d0107 = l.d0107 "
                                          "WHERE l.d3017 IS DISTINCT FROM u.d0171 OR l.d3007 NOT LIKE 'H%'"},
    };
    for (const auto &[rule, sql] : recordRules) {
        SCOPED_TRACE(rule);
        EXPECT_EQ(count(sql), 0);
    }
}

TEST_F(DemoDataTest, InitialsComeFromThePinyinDictionary)
{
    generate();
    // The initials must equal what tessaly_name_initials computes from the name in the database;
    // IS DISTINCT FROM also counts a NULL on either side as a mismatch.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT count(*) FROM a01 WHERE akky IS DISTINCT FROM tessaly_name_initials(a0101)")),
              0);
    // One initial for each character of the name.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM a01 WHERE length(akky) <> length(a0101)")), 0);
}

TEST_F(DemoDataTest, SameSeedGivesTheSameDataAndAnotherSeedOtherData)
{
    generate(smallRun(7));
    // The baseline: seed 7 on the fixture's own database.
    const QString first = dumpHash(db());

    TestCluster &cluster = TestCluster::instance();
    // Seed 7 again must reproduce the baseline hash exactly; seed 8 must give a different one.
    for (const auto &[seed, same] : std::vector<std::pair<quint64, bool>>{{7, true}, {8, false}}) {
        SCOPED_TRACE(seed);
        // Each seed runs in a database of its own, so nothing from the baseline run mixes in.
        const QString name = cluster.createDatabase();
        {
            // The scope closes this connection before the drop below; PostgreSQL refuses to drop a
            // database that still has connections.
            db::Connection other(cluster.settings(name));
            DemoDataGenerator(other).generate(smallRun(seed));
            EXPECT_EQ(dumpHash(other) == first, same);
        }
        cluster.dropDatabase(name);
    }
}

TEST_F(DemoDataTest, CancelledRunLeavesNoRows)
{
    DemoDataGenerator generator(db());
    // The progress callback cancels once a step whose text starts with "persons" is reported, so
    // the cancel lands partway through a run.
    EXPECT_THROW(generator.generate(smallRun(), [&](const QString &text, int) {
        if (text.startsWith(QLatin1String("persons")))
            generator.cancel();
    }),
                 DemoDataCancelled);
    // Every listed table must be empty: what the run wrote before the cancel is gone.
    for (const QString &table : kGeneratedTables) {
        SCOPED_TRACE(utf8(table));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 0);
    }
    // No transaction may be left open on the fixture's connection.
    EXPECT_EQ(db().transactionDepth(), 0);
    // The generator stays usable after a cancel.
    EXPECT_EQ(generator.generate(smallRun()).units, 12);
}

TEST_F(DemoDataTest, ExistingUnitsRefuseDemoDataUnlessAddedOnPurpose)
{
    generate();
    const QString before = dumpHash(db());
    // A second plain run into a database that already has units must throw, and its message must
    // point to --force.
    try {
        generate();
        FAIL() << "a second run into a database with units was not refused";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("--force"), std::string::npos) << e.what();
    }
    // The refused run changed no row in any listed table.
    EXPECT_EQ(dumpHash(db()), before);

    DemoDataOptions beside = smallRun(9);
    // With addToExistingUnits the new tree takes the next top code, 002, beside 001, and the
    // counts double: 24 units and 600 persons.
    beside.addToExistingUnits = true;
    EXPECT_EQ(generate(beside).topUnit, QStringLiteral("002"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d01")), 24);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM a01")), 600);
}

TEST_F(DemoDataTest, RejectsATreeWithoutRoomForPersons)
{
    DemoDataOptions options = smallRun();
    // A single unit leaves only the top unit; the generator refuses it, and the zero unit count
    // below shows nothing was written.
    options.units = 1;
    EXPECT_THROWN_MESSAGE(generate(options), "demo data needs at least 2 units");
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM d01")), 0);
}

} // namespace
