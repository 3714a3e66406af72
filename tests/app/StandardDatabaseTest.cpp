// The standard structure of a new installation: the metadata rows describe
// exactly the physical tables, every lookup reaches a code table, the business
// views name existing items, the items and codes the record rules work with
// are there, and deriving the tables from the metadata again changes nothing.
#include "platform/Database.h"
#include "support/TestCluster.h"

#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {

// gtest failure messages take std::string; converting through UTF-8 keeps non-ASCII names
// readable.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// Rows as one text, one row a line, for readable failure messages.
std::string utf8(const std::vector<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines << row.join(QLatin1Char('|'));
    return utf8(lines.join(QLatin1Char('\n')));
}

// One physical column as information_schema reports it. Absent values are read as 0, so length is
// 0 for any type without a character limit.
struct Column {
    QString type;   // information_schema data_type
    int length = 0; // character_maximum_length
    // numeric_precision and numeric_scale, checked only for dbftDouble items.
    int precision = 0;
    int scale = 0;
};

// Helpers read the live database as rows of text. Names are upper-cased so metadata and catalogue
// spellings compare equal.
class StandardDatabaseTest : public DatabaseTest {
protected:    std::vector<QStringList> rows(const QString &sql, const QVariantMap &params = {})
    {
        // Each row comes back as one string per column; the business view test expects a boolean
        // as "true".
        return db::rowsAsText(db(), sql, params);
    }

    // Physical columns of the public tables, keyed "TABLE.COLUMN" in upper case.
    std::map<QString, Column> physicalColumns()
    {
        // Every column of the public schema, including columns of views, e.g. under the key
        // "A01.A0160".
        std::map<QString, Column> columns;
        for (const QStringList &r : rows(QStringLiteral(
                 "SELECT upper(table_name), upper(column_name), data_type, "
                 "COALESCE(character_maximum_length, 0), COALESCE(numeric_precision, 0), "
                 "COALESCE(numeric_scale, 0) FROM information_schema.columns "
                 "WHERE table_schema = 'public'")))
            columns[r[0] + QLatin1Char('.') + r[1]] = {r[2], r[3].toInt(), r[4].toInt(), r[5].toInt()};
        return columns;
    }

    // Names of the sets whose business is not a code group, upper-cased and sorted.
    QStringList informationSets()
    {
        QStringList names;
        for (const QStringList &r : rows(QStringLiteral(
                 "SELECT upper(t.name) FROM os_table t JOIN os_business b ON b.businesstype = t.businesstype "
                 "WHERE b.iscodegroup = 0 ORDER BY 1")))
            names << r[0];
        return names;
    }

    // The code tables: os_table rows whose business has a non-zero iscodegroup, upper-cased and
    // sorted.
    QStringList codeTables()
    {
        QStringList names;
        for (const QStringList &r : rows(QStringLiteral(
                 "SELECT upper(t.name) FROM os_table t JOIN os_business b ON b.businesstype = t.businesstype "
                 "WHERE b.iscodegroup <> 0 ORDER BY 1")))
            names << r[0];
        return names;
    }

    // The lookup of an item: FROMTABLE, FROMFIELD, DISPLAYFIELD, PARENTFIELDNAME.
    QStringList lookupOf(const QString &table, const QString &field)
    {
        // The lookup is returned only when exactly one os_lookup row matches. No match and several
        // matches both give an empty list, which callers treat as missing.
        const auto found = rows(QStringLiteral("SELECT upper(fromtable), upper(fromfield), upper(displayfield), "
                                               "upper(COALESCE(parentfieldname, '')) FROM os_lookup "
                                               "WHERE upper(sourcetable) = :t AND upper(sourcefield) = :f"),
                                {{QStringLiteral(":t"), table}, {QStringLiteral(":f"), field}});
        return found.size() == 1 ? found.front() : QStringList();
    }

    // A snapshot of everything the materialising routine may create.
    QStringList schemaSnapshot()
    {
        // One sorted line per column (with type, length and position), index definition, view name
        // and os_field row. Two snapshots are equal only when none of these changed; a change in a
        // view's body alone would not show.
        QStringList snapshot;
        for (const QStringList &r : rows(QStringLiteral(
                 "SELECT table_name || '.' || column_name || ':' || data_type || ':' || "
                 "COALESCE(character_maximum_length, 0) || ':' || ordinal_position "
                 "FROM information_schema.columns WHERE table_schema = 'public' "
                 "UNION ALL SELECT 'index ' || indexname || ' ' || indexdef FROM pg_indexes WHERE schemaname = 'public' "
                 "UNION ALL SELECT 'view ' || viewname FROM pg_views WHERE schemaname = 'public' "
                 "UNION ALL SELECT 'field ' || tablename || '.' || fieldname || ':' || fieldtype || ':' || "
                 "COALESCE(fieldsize, 0) FROM os_field ORDER BY 1")))
            snapshot << r[0];
        return snapshot;
    }

    // Runs the database routine that derives the physical structure from the metadata. The tests
    // expect 0 when there is nothing to create and a positive count otherwise, e.g. 1 for one
    // added item.
    int materialise() { return db().scalar(QStringLiteral("SELECT tessaly_materialise_structure()")).toInt(); }
};

// The column an item of this type and size gets.
bool columnFits(const QString &fieldType, int size, const Column &column, QString *expected)
{
    // dbftInt maps to integer and dbftDouble to numeric(12,2). Every other type, including dates
    // and booleans, maps to character varying of the item's size. expected is always set for the
    // failure message.
    if (fieldType == QLatin1String("dbftInt")) {
        *expected = QStringLiteral("integer");
        return column.type == QLatin1String("integer");
    }
    if (fieldType == QLatin1String("dbftDouble")) {
        *expected = QStringLiteral("numeric(12,2)");
        return column.type == QLatin1String("numeric") && column.precision == 12 && column.scale == 2;
    }
    *expected = QStringLiteral("character varying(%1)").arg(size);
    // E.g. dbftString of size 20 needs character varying(20) exactly; an item of size 0 never
    // fits.
    return column.type == QLatin1String("character varying") && column.length == size && size > 0;
}

TEST_F(StandardDatabaseTest, EveryItemOfAnInformationSetHasItsColumn)
{
    const auto columns = physicalColumns();
    // Items of information sets only, leaving out computed items (those with a non-blank
    // computesql).
    const auto items = rows(QStringLiteral(
        "SELECT upper(f.tablename), upper(f.fieldname), f.fieldtype, COALESCE(f.fieldsize, 0) "
        "FROM os_field f JOIN os_table t ON upper(t.name) = upper(f.tablename) "
        "JOIN os_business b ON b.businesstype = t.businesstype "
        "WHERE b.iscodegroup = 0 AND COALESCE(trim(f.computesql), '') = '' ORDER BY 1, 2"));
    // More than 100 items, so nearly empty metadata cannot pass.
    ASSERT_GT(items.size(), 100u);
    for (const QStringList &item : items) {
        const QString name = item[0] + QLatin1Char('.') + item[1];
        const auto column = columns.find(name);
        // ASSERT_NE ends the test at the first item without a column, since column->second is read
        // below.
        ASSERT_NE(column, columns.end()) << "no column for item " << utf8(name);
        QString expected;
        EXPECT_TRUE(columnFits(item[2], item[3].toInt(), column->second, &expected))
            << utf8(name) << " is " << utf8(column->second.type) << "(" << column->second.length
            << ") but its item " << utf8(item[2]) << " needs " << utf8(expected);
    }
}

TEST_F(StandardDatabaseTest, EveryColumnOfAnInformationSetHasItsItem)
{
    std::set<QString> items;
    // Every item of any table, sets and code tables alike, as "TABLE.FIELD".
    for (const QStringList &r : rows(QStringLiteral("SELECT upper(tablename) || '.' || upper(fieldname) FROM os_field")))
        items.insert(r[0]);
    const QStringList sets = informationSets();
    ASSERT_FALSE(sets.isEmpty());
    for (const QString &set : sets) {
        int seen = 0;
        // physicalColumns() is queried again for each set. A column belongs to the set when its
        // key starts with the set name and a dot, so "A01." does not match "A011.".
        for (const auto &[name, column] : physicalColumns()) {
            if (!name.startsWith(set + QLatin1Char('.')))
                continue;
            ++seen;
            EXPECT_TRUE(items.count(name)) << "column " << utf8(name) << " has no item";
        }
        // A set none of whose columns was seen has no table.
        EXPECT_GT(seen, 0) << "information set " << utf8(set) << " has no table";
    }
}

TEST_F(StandardDatabaseTest, CodeTablesHaveTheFixedLayoutAndTheTemplateItems)
{
    struct Expected {
        const char *column;
        const char *type;
        int length;
    };
    // The fixed layout in physical column order; the entries with length 0 are the double
    // precision columns.
    const std::vector<Expected> layout = {
        {"CODE", "character varying", 8},          {"CODE_NAME", "character varying", 80},
        {"CODE_ABR1", "character varying", 60},    {"CODE_ABR2", "character varying", 60},
        {"CODE_LEVEL", "double precision", 0},     {"CODE_LEAF", "character varying", 1},
        {"SUP_CODE", "character varying", 8},      {"ININO", "double precision", 0},
        {"CODE_ASSIST", "character varying", 10},  {"INVALID", "character varying", 2},
        {"CODE_ANAME", "character varying", 100},  {"CODE_BSPELLING", "character varying", 50},
        {"CODE_SPELLING", "character varying", 100}, {"START_DATE", "character varying", 8},
        {"STOP_DATE", "character varying", 8},
    };
    // GB10301's items are the template that the items of every code table must equal.
    const auto templateItems = rows(QStringLiteral(
        "SELECT upper(fieldname), fieldtype, COALESCE(fieldsize, 0), iskey, ordernum FROM os_field "
        "WHERE tablename = 'GB10301' ORDER BY ordernum"));
    // The template must list one item per layout column.
    ASSERT_EQ(templateItems.size(), layout.size());
    const auto columns = physicalColumns();
    const QStringList tables = codeTables();
    ASSERT_TRUE(tables.contains(QStringLiteral("GB10301")));
    for (const QString &table : tables) {
        // Compared by ordinal position, so the order of the columns matters as well as their
        // presence.
        const auto ordered = rows(QStringLiteral("SELECT upper(column_name) FROM information_schema.columns "
                                                 "WHERE table_schema = 'public' AND upper(table_name) = :t "
                                                 "ORDER BY ordinal_position"),
                                  {{QStringLiteral(":t"), table}});
        ASSERT_EQ(ordered.size(), layout.size()) << utf8(table);
        for (size_t i = 0; i < layout.size(); ++i) {
            EXPECT_EQ(utf8(ordered[i][0]), layout[i].column) << utf8(table) << " column " << i;
            // at() throws when the column is missing, which gtest reports as a failure of the
            // test.
            const Column &column = columns.at(table + QLatin1Char('.') + QLatin1String(layout[i].column));
            EXPECT_EQ(utf8(column.type), layout[i].type) << utf8(table) << "." << layout[i].column;
            EXPECT_EQ(column.length, layout[i].length) << utf8(table) << "." << layout[i].column;
        }
        // The primary key must be on CODE; to_regclass(lower(:t)) finds the table under its
        // lower-case physical name.
        EXPECT_EQ(utf8(db().scalar(QStringLiteral("SELECT upper(a.attname) FROM pg_constraint c "
                                                  "JOIN pg_attribute a ON a.attrelid = c.conrelid "
                                                  "AND a.attnum = ANY (c.conkey) WHERE c.contype = 'p' "
                                                  "AND c.conrelid = to_regclass(lower(:t))"),
                                   {{QStringLiteral(":t"), table}})
                           .toString()),
                  "CODE")
            << utf8(table);
        const auto items = rows(QStringLiteral("SELECT upper(fieldname), fieldtype, COALESCE(fieldsize, 0), "
                                               "iskey, ordernum FROM os_field WHERE upper(tablename) = :t "
                                               "ORDER BY ordernum"),
                                {{QStringLiteral(":t"), table}});
        // The rows are compared joined as text, so a difference shows both lists in full.
        EXPECT_EQ(utf8(items), utf8(templateItems)) << "items of " << utf8(table) << " differ from those of GB10301";
    }
}

TEST_F(StandardDatabaseTest, SetsAreKeyedIndexedAndLinkedToTheirMainTable)
{
    // Every set, with its business and its ismaintable flag.
    const auto sets = rows(QStringLiteral(
        "SELECT upper(t.name), t.businesstype, t.ismaintable FROM os_table t "
        "JOIN os_business b ON b.businesstype = t.businesstype WHERE b.iscodegroup = 0 ORDER BY 1"));
    ASSERT_FALSE(sets.empty());
    for (const QStringList &set : sets) {
        const QString &name = set[0];
        // Business "D" marks organisation sets, keyed by D0107 of size 70 and belonging to D01.
        // All other sets are keyed by A0000 of size 50 and belong to A01.
        const bool organisation = set[1] == QLatin1String("D");
        const QString key = organisation ? QStringLiteral("D0107") : QStringLiteral("A0000");
        const QString main = organisation ? QStringLiteral("D01") : QStringLiteral("A01");
        // Columns read: name, type, size, issystemmanaged, isnullable and caption.
        const auto keyItem = rows(QStringLiteral("SELECT upper(fieldname), fieldtype, fieldsize, issystemmanaged, "
                                                 "isnullable, caption FROM os_field WHERE upper(tablename) = :t "
                                                 "AND iskey <> 0"),
                                  {{QStringLiteral(":t"), name}});
        ASSERT_EQ(keyItem.size(), 1u) << utf8(name) << " needs exactly one key item";
        EXPECT_EQ(utf8(keyItem[0][0]), utf8(key)) << utf8(name);
        EXPECT_EQ(utf8(keyItem[0][1]), "dbftString") << utf8(name);
        EXPECT_EQ(keyItem[0][2].toInt(), organisation ? 70 : 50) << utf8(name);
        EXPECT_EQ(utf8(keyItem[0][4]), "0") << utf8(name) << " key must not be nullable";

        const QString primary = db().scalar(QStringLiteral("SELECT upper(a.attname) FROM pg_constraint c "
                                                           "JOIN pg_attribute a ON a.attrelid = c.conrelid "
                                                           "AND a.attnum = ANY (c.conkey) WHERE c.contype = 'p' "
                                                           "AND c.conrelid = to_regclass(lower(:t))"),
                                            {{QStringLiteral(":t"), name}})
                                    .toString();
        // Counts indexes whose definition ends, case-insensitively, in the key in parentheses,
        // e.g. "... USING btree (a0000)" for A0000. An index on several columns does not end that
        // way and is not counted.
        const int keyIndexes = db().scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = "
                                                          "'public' AND tablename = lower(:t) AND indexdef ~* "
                                                          "('\\(' || :k || '\\)$')"),
                                           {{QStringLiteral(":t"), name}, {QStringLiteral(":k"), key}})
                                   .toInt();
        EXPECT_GE(keyIndexes, 1) << utf8(name) << " has no index on " << utf8(key);
        // A main table must be D01 or A01 itself, with its key as primary key.
        if (set[2] != QLatin1String("0")) {
            EXPECT_EQ(utf8(name), utf8(main));
            EXPECT_EQ(utf8(primary), utf8(key)) << utf8(name);
            continue;
        }
        // The remaining sets need no primary key, a system-managed key with the fixed caption, and
        // exactly one left-join link from the main table on the key.
        EXPECT_TRUE(primary.isEmpty()) << utf8(name) << " is multi-keyed by design and has no primary key";
        EXPECT_EQ(utf8(keyItem[0][3]), "1") << utf8(name) << " key must be system-managed";
        EXPECT_EQ(utf8(keyItem[0][5]), "外键") << utf8(name);
        const int links = db().scalar(QStringLiteral("SELECT count(*) FROM os_tablelink WHERE upper(fromtable) = :m "
                                                     "AND upper(fromfield) = :k AND upper(totable) = :t "
                                                     "AND upper(tofield) = :k AND linktype = 'ltLeftJoin'"),
                                      {{QStringLiteral(":m"), main}, {QStringLiteral(":k"), key},
                                       {QStringLiteral(":t"), name}})
                              .toInt();
        EXPECT_EQ(links, 1) << utf8(name) << " is not linked to " << utf8(main);
    }
    // Organisation codes of the main tables are searched and joined on.
    for (const char *column : {"A01.A0160", "D01.D0127"}) {
        const QStringList parts = QString::fromLatin1(column).split(QLatin1Char('.'));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = 'public' AND "
                                             "tablename = lower(:t) AND indexdef ~* ('\\(' || :c || '\\)$')"),
                              {{QStringLiteral(":t"), parts[0]}, {QStringLiteral(":c"), parts[1]}})
                      .toInt(),
                  1)
            << column;
    }
}

TEST_F(StandardDatabaseTest, EveryLinkJoinsExistingItems)
{
    // Each link as from-table, from-field, to-table and to-field.
    const auto links = rows(QStringLiteral("SELECT upper(fromtable), upper(fromfield), upper(totable), upper(tofield) "
                                           "FROM os_tablelink"));
    ASSERT_FALSE(links.empty());
    bool personToUnit = false;
    for (const QStringList &link : links) {
        // Side 0 is the from end and side 2 the to end; each must name exactly one os_field row.
        for (int side : {0, 2}) {
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM os_field WHERE upper(tablename) = :t "
                                                 "AND upper(fieldname) = :f"),
                                  {{QStringLiteral(":t"), link[side]}, {QStringLiteral(":f"), link[side + 1]}})
                          .toInt(),
                      1)
                << utf8(link.join(QLatin1Char(' ')));
        }
        // Records whether the link from A01.A0160 to D01.D0107 is among them.
        personToUnit |= link == QStringList{"A01", "A0160", "D01", "D0107"};
    }
    EXPECT_TRUE(personToUnit) << "persons must reach their organisation through A01.A0160";
}

TEST_F(StandardDatabaseTest, EveryLookupNamesAnExistingCodeTableAndColumn)
{
    const auto columns = physicalColumns();
    const QStringList tables = codeTables();
    const auto lookups = rows(QStringLiteral("SELECT upper(sourcetable), upper(sourcefield), upper(fromtable), "
                                             "upper(fromfield), upper(displayfield), "
                                             "upper(COALESCE(parentfieldname, '')) FROM os_lookup"));
    // More than 50 lookups, so an almost empty os_lookup cannot pass.
    ASSERT_GT(lookups.size(), 50u);
    std::set<QString> seen;
    for (const QStringList &l : lookups) {
        const QString source = l[0] + QLatin1Char('.') + l[1];
        // The insert into seen fails for a second lookup of the same item.
        EXPECT_TRUE(seen.insert(source).second) << utf8(source) << " has more than one lookup";
        // The item that does the lookup must exist as a physical column.
        ASSERT_TRUE(columns.count(source)) << "lookup of a missing item " << utf8(source);
        const bool organisation = l[2] == QLatin1String("D01");
        EXPECT_TRUE(organisation || tables.contains(l[2])) << utf8(source) << " looks up " << utf8(l[2])
                                                           << ", which is not a code table";
        // The three target columns are fixed. D01 lookups use D0107, D0101 and D0127. Code-table
        // lookups use CODE, CODE_ABR2 and an empty parent, which joins to "CODE|CODE_ABR2|".
        const QStringList wanted = organisation
                                       ? QStringList{"D0107", "D0101", "D0127"}
                                       : QStringList{"CODE", "CODE_ABR2", ""};
        EXPECT_EQ(utf8(l.mid(3).join(QLatin1Char('|'))), utf8(wanted.join(QLatin1Char('|')))) << utf8(source);
        // Only named target columns are checked; the empty parent of a code lookup is skipped.
        for (int i = 3; i <= 5; ++i) {
            if (!l[i].isEmpty()) {
                EXPECT_TRUE(columns.count(l[2] + QLatin1Char('.') + l[i]))
                    << utf8(source) << ": " << utf8(l[2]) << " has no column " << utf8(l[i]);
            }
        }
        // The source column must be at least as long as the target's first column, e.g. a CODE of
        // length 8 needs a source of 8 or more. The check is skipped when that column is missing,
        // which is reported above.
        const auto key = columns.find(l[2] + QLatin1Char('.') + l[3]);
        if (key != columns.end()) {
            EXPECT_GE(columns.at(source).length, key->second.length)
                << utf8(source) << " is too short for the codes of " << utf8(l[2]);
        }
    }
}

TEST_F(StandardDatabaseTest, BusinessViewsNameExistingSetsAndItems)
{
    // Each table a business view shows, with the set's business and the view's systype taken
    // through left joins, ordered by view and then display order.
    const auto tables = rows(QStringLiteral(
        "SELECT ct.businesstype, upper(ct.tablename), t.businesstype, cb.systype, t.ismaintable "
        "FROM os_custom_table ct LEFT JOIN os_table t ON upper(t.name) = upper(ct.tablename) "
        "LEFT JOIN os_custom_business cb ON cb.businesstype = ct.businesstype ORDER BY 1, ct.ordernum"));
    ASSERT_FALSE(tables.empty());
    std::set<QString> views;
    for (const QStringList &t : tables) {
        const QString name = t[0] + QLatin1Char('/') + t[1];
        views.insert(t[0]);
        // The left joins leave these values empty when the set or the view is missing.
        ASSERT_FALSE(t[2].isEmpty()) << utf8(name) << " names a missing set";
        ASSERT_FALSE(t[3].isEmpty()) << utf8(name) << " belongs to no business view";
        // Only the PartyOrg view shows organisation sets, and it shows nothing else.
        const bool organisationView = t[0] == QLatin1String("PartyOrg");
        EXPECT_EQ(t[2] == QLatin1String("D"), organisationView) << utf8(name) << " is of business " << utf8(t[2]);
        // The items the view shows of this table, each with whether a matching os_field row
        // exists.
        const auto items = rows(QStringLiteral("SELECT upper(cf.fieldname), cf.ordernum, f.fieldname IS NOT NULL "
                                               "FROM os_custom_field cf LEFT JOIN os_field f ON "
                                               "upper(f.tablename) = upper(cf.tablename) AND "
                                               "upper(f.fieldname) = upper(cf.fieldname) "
                                               "WHERE cf.businesstype = :b AND upper(cf.tablename) = :t "
                                               "ORDER BY cf.ordernum"),
                                {{QStringLiteral(":b"), t[0]}, {QStringLiteral(":t"), t[1]}});
        ASSERT_FALSE(items.empty()) << utf8(name) << " shows no item";
        // The first item shown, at order 1, is the set's key.
        EXPECT_EQ(utf8(items.front()[0]), organisationView ? "D0107" : "A0000")
            << utf8(name);
        EXPECT_EQ(items.front()[1], QStringLiteral("1")) << utf8(name);
        for (const QStringList &item : items)
            EXPECT_EQ(utf8(item[2]), "true") << utf8(name) << " shows the missing item " << utf8(item[0]);
    }
    // std::set keeps the names sorted and unique, so exactly these three views must exist.
    EXPECT_EQ(utf8(QStringList(views.begin(), views.end()).join(QLatin1Char(' '))),
              "ApplyPartyMember PartyMember PartyOrg");
}

// The items the record rules, cards, workflows and statistics work with.
enum class Kind { Text, Date, Int, Double, Code, Organisation };

// One item the rules depend on: the kind checked for it and, for some code items, the one code
// table it must look up.
struct RuleItem {
    const char *table;
    const char *field;
    Kind kind;
    const char *codeTable; // where the code table is fixed; nullptr: any
};

// Built once on the first call and shared by later calls.
const std::vector<RuleItem> &ruleItems()
{
    static const std::vector<RuleItem> items = {
        // persons: keys, status, unit, order, initials
        {"A01", "A0000", Kind::Text, nullptr},     {"A01", "A0101", Kind::Text, nullptr},
        {"A01", "AKKY", Kind::Text, nullptr},      {"A01", "A0104", Kind::Code, "KZ55"},
        {"A01", "A0107", Kind::Date, nullptr},     {"A01", "A0107A", Kind::Date, nullptr},
        {"A01", "A0111", Kind::Code, "ZB01_1"},    {"A01", "A0117", Kind::Code, "GB3304"},
        {"A01", "A0121", Kind::Text, nullptr},     {"A01", "A0124", Kind::Text, nullptr},
        {"A01", "A0134", Kind::Date, nullptr},     {"A01", "A0141", Kind::Code, nullptr},
        {"A01", "A0144", Kind::Date, nullptr},     {"A01", "A0159", Kind::Code, "KZ15"},
        {"A01", "A0160", Kind::Organisation, nullptr}, {"A01", "A0162", Kind::Text, nullptr},
        {"A01", "A0181", Kind::Text, nullptr},     {"A01", "A0184", Kind::Text, nullptr},
        {"A01", "A0193", Kind::Double, nullptr},   {"A01", "SORTID", Kind::Int, nullptr},
        // posts, qualifications, education, rewards, work posts
        {"A02", "A0201", Kind::Organisation, nullptr}, {"A02", "A0203", Kind::Organisation, nullptr},
        {"A02", "A0215", Kind::Code, "KZ27"},      {"A02", "A0217", Kind::Text, nullptr},
        {"A02", "A0221", Kind::Code, "ZB09"},      {"A02", "A0243", Kind::Date, nullptr},
        {"A02", "A0265", Kind::Date, nullptr},     {"A06", "A0601", Kind::Code, nullptr},
        {"A06", "A0604", Kind::Date, nullptr},     {"A06", "A0624", Kind::Code, nullptr},
        {"A06", "A0631", Kind::Date, nullptr},     {"A06", "A0634", Kind::Date, nullptr},
        {"A08", "A0801", Kind::Code, nullptr},     {"A08", "A0804", Kind::Date, nullptr},
        {"A08", "A0807", Kind::Date, nullptr},     {"A08", "A0837", Kind::Code, nullptr},
        {"A08", "A0851", Kind::Code, nullptr},     {"A08", "A0854", Kind::Date, nullptr},
        {"A14", "A1404", Kind::Code, nullptr},     {"A14", "A1407", Kind::Date, nullptr},
        {"A14", "A1407A", Kind::Date, nullptr},    {"A14", "A1411A", Kind::Text, nullptr},
        {"A14", "A1414", Kind::Code, "KZ53"},      {"A14", "A1417", Kind::Code, "KZ43"},
        {"A14", "A1424", Kind::Date, nullptr},     {"A98", "A9801", Kind::Date, nullptr},
        {"A98", "A9804", Kind::Date, nullptr},     {"A98", "A9811", Kind::Code, "KZ42"},
        {"A98", "A9814", Kind::Text, nullptr},     {"A98", "A9821", Kind::Code, "KZ19"},
        {"A98", "A9831", Kind::Code, "KZ08"},
        // application, party record, branch record, evaluation, flow, abroad, hardship
        {"C01", "C0101", Kind::Date, nullptr},     {"C01", "C0104", Kind::Organisation, nullptr},
        {"C01", "C0121", Kind::Text, nullptr},     {"C01", "C0122", Kind::Text, nullptr},
        {"C01", "C0123", Kind::Date, nullptr},     {"C01", "C0124", Kind::Text, nullptr},
        {"C01", "C0177", Kind::Date, nullptr},     {"C01", "C0181", Kind::Date, nullptr},
        {"C01", "C0184", Kind::Date, nullptr},     {"C01", "C0187", Kind::Date, nullptr},
        {"C02", "C0201", Kind::Date, nullptr},     {"C02", "C0201A", Kind::Date, nullptr},
        {"C02", "C0211", Kind::Code, nullptr},     {"C02", "C0217", Kind::Date, nullptr},
        {"C02", "C0218", Kind::Code, nullptr},     {"C02", "C0221", Kind::Date, nullptr},
        {"C02", "C0221A", Kind::Date, nullptr},    {"C02", "C0227", Kind::Code, "KZ43"},
        {"C02", "C0231", Kind::Code, nullptr},     {"C02", "C0247", Kind::Date, nullptr},
        {"C02", "C0257", Kind::Organisation, nullptr}, {"C03", "C0301", Kind::Organisation, nullptr},
        {"C03", "C0304", Kind::Date, nullptr},     {"C03", "C0307", Kind::Code, "ZB60"},
        {"C03", "C0317", Kind::Date, nullptr},     {"C03", "C0321", Kind::Code, "ZB60"},
        {"C03", "C0323", Kind::Organisation, nullptr}, {"C03", "C0327", Kind::Text, nullptr},
        {"C06", "C0601", Kind::Date, nullptr},     {"C06", "C0602", Kind::Date, nullptr},
        {"C06", "C0603", Kind::Code, "KZ14"},      {"C06", "C0604", Kind::Code, "KZ10"},
        {"C06", "C0607", Kind::Code, "KZ43"},      {"C09", "C0903", Kind::Text, nullptr},
        {"C09", "C0904", Kind::Date, nullptr},     {"C09", "C0911", Kind::Code, nullptr},
        {"C09", "C0912", Kind::Text, nullptr},     {"C09", "C0914", Kind::Text, nullptr},
        {"C09", "C0915", Kind::Text, nullptr},     {"C09", "C0917", Kind::Text, nullptr},
        {"C09", "C0921", Kind::Code, nullptr},     {"C09", "C0931", Kind::Text, nullptr},
        {"C09", "C0941", Kind::Text, nullptr},     {"C12", "C1201", Kind::Text, nullptr},
        {"C12", "C1237", Kind::Date, nullptr},     {"C12", "C1251", Kind::Text, nullptr},
        {"C12", "C1254", Kind::Code, nullptr},     {"C12", "C1255", Kind::Date, nullptr},
        {"C12", "C1257", Kind::Text, nullptr},     {"C62", "C6206", Kind::Code, nullptr},
        {"C62", "C6210", Kind::Code, nullptr},     {"C62", "C6211", Kind::Code, nullptr},
        {"C62", "C6212", Kind::Code, nullptr},     {"C62", "C6213", Kind::Code, nullptr},
        {"C62", "C6215", Kind::Text, nullptr},
        // organisations, their rewards, units and leadership
        {"D01", "D0101", Kind::Text, nullptr},     {"D01", "D0107", Kind::Text, nullptr},
        {"D01", "D0121", Kind::Code, nullptr},     {"D01", "D0123", Kind::Code, nullptr},
        {"D01", "D0127", Kind::Organisation, nullptr}, {"D01", "D0144", Kind::Date, nullptr},
        {"D01", "D0171", Kind::Date, nullptr},     {"D01", "D0174", Kind::Code, nullptr},
        {"D01", "D0177", Kind::Date, nullptr},     {"D01", "D0178", Kind::Int, nullptr},
        {"D01", "D0179", Kind::Int, nullptr},      {"D01", "D0181", Kind::Date, nullptr},
        {"D01", "D0184", Kind::Date, nullptr},     {"D01", "D0191", Kind::Text, nullptr},
        {"D01", "D0192", Kind::Text, nullptr},     {"D01", "D0193", Kind::Text, nullptr},
        {"D01", "D0194", Kind::Text, nullptr},     {"D01", "SORTID", Kind::Int, nullptr},
        {"D05", "D0501", Kind::Code, nullptr},     {"D05", "D0507", Kind::Date, nullptr},
        {"D16", "D1601A", Kind::Text, nullptr},    {"D16", "D1624", Kind::Code, "GB12404"},
        {"D16", "D1631", Kind::Code, "ZB04"},      {"D16", "D1634", Kind::Code, "GB4754"},
        {"D16", "D1660", Kind::Code, "KZ04"},      {"D16", "D1661", Kind::Code, "KZ17"},
        {"D16", "D1664", Kind::Code, "KZ56"},      {"D16", "D1671", Kind::Code, "KZ34"},
        {"D16", "D1674", Kind::Code, "KZ21"},      {"D16", "D1677", Kind::Code, "KZ22"},
        {"D16", "D1681", Kind::Code, "KZ18"},      {"D16", "D1689", Kind::Code, nullptr},
        {"D16", "D1691", Kind::Int, nullptr},      {"D16", "D1692", Kind::Int, nullptr},
        {"D16", "D1694", Kind::Int, nullptr},      {"D16", "D1697", Kind::Int, nullptr},
        {"D16", "D1699", Kind::Code, "KZ40"},      {"D16", "SORTID", Kind::Int, nullptr},
        {"D30", "D3001", Kind::Text, nullptr},     {"D30", "D3004", Kind::Text, nullptr},
        {"D30", "D3007", Kind::Code, "KZ27"},      {"D30", "D3011", Kind::Text, nullptr},
        {"D30", "D3014", Kind::Code, "ZB09"},      {"D30", "D3017", Kind::Date, nullptr},
        {"D30", "D3021", Kind::Date, nullptr},     {"D30", "SORTID", Kind::Int, nullptr},
    };
    return items;
}

TEST_F(StandardDatabaseTest, ItemsTheRulesUseArePresentWithTheirKind)
{
    const QStringList tables = codeTables();
    // Each item must exist exactly once in os_field and match the type, size and lookup its kind
    // requires.
    for (const RuleItem &r : ruleItems()) {
        const std::string name = std::string(r.table) + "." + r.field;
        const auto item = rows(QStringLiteral("SELECT fieldtype, COALESCE(fieldsize, 0) FROM os_field "
                                              "WHERE upper(tablename) = :t AND upper(fieldname) = :f"),
                               {{QStringLiteral(":t"), QString::fromLatin1(r.table)},
                                {QStringLiteral(":f"), QString::fromLatin1(r.field)}});
        ASSERT_EQ(item.size(), 1u) << name << " is missing";
        const QString &type = item[0][0];
        const int size = item[0][1].toInt();
        // Empty when the item has no lookup or more than one.
        const QStringList lookup = lookupOf(QString::fromLatin1(r.table), QString::fromLatin1(r.field));
        switch (r.kind) {
        // Dates are stored as eight characters and are never coded.
        case Kind::Date:
            EXPECT_EQ(utf8(type), "dbftDate") << name;
            EXPECT_EQ(size, 8) << name << ": dates are kept as YYYYMMDD";
            EXPECT_TRUE(lookup.isEmpty()) << name;
            break;
        case Kind::Int:
            EXPECT_EQ(utf8(type), "dbftInt") << name;
            break;
        case Kind::Double:
            EXPECT_EQ(utf8(type), "dbftDouble") << name;
            break;
        case Kind::Text:
            EXPECT_EQ(utf8(type), "dbftString") << name;
            EXPECT_GT(size, 0) << name;
            // a key item of a set may look up D01; a plain text item does not
            if (!(r.field == std::string("D0107") || r.field == std::string("A0000"))) {
                EXPECT_TRUE(lookup.isEmpty()) << name << " should not be coded";
            }
            break;
        // A code item must look up one of the code tables and, when codeTable is set, that very
        // table.
        case Kind::Code:
            EXPECT_EQ(utf8(type), "dbftString") << name;
            ASSERT_FALSE(lookup.isEmpty()) << name << " has no code lookup";
            EXPECT_TRUE(tables.contains(lookup[0])) << name << " looks up " << utf8(lookup[0]);
            if (r.codeTable) {
                EXPECT_EQ(utf8(lookup[0]), r.codeTable) << name;
            }
            break;
        // An organisation item has the size of D01's key D0107 and the same fixed D01 lookup as in
        // the lookup test.
        case Kind::Organisation:
            EXPECT_EQ(utf8(type), "dbftString") << name;
            EXPECT_EQ(size, 70) << name << " holds an organisation code";
            EXPECT_EQ(utf8(lookup.join(QLatin1Char('|'))), "D01|D0107|D0101|D0127") << name;
            break;
        }
    }
}

// Codes that rules, filters, code maps and workflows write or compare, by
// the item whose code table must offer them.
TEST_F(StandardDatabaseTest, CodesTheRulesUseAreInUse)
{
    struct Case {
        const char *item; // TABLE.FIELD
        std::vector<const char *> codes;
        bool choosable; // leaf codes; false for grouping codes
    };
    // Codes that must exist in each item's code table: as leaves where choosable is set, as
    // grouping codes otherwise.
    const std::vector<Case> cases = {
        {"D01.D0121", {"631", "632", "711", "799", "111", "121", "123", "131", "132", "133", "134", "141",
                       "142", "143", "144", "145", "611", "621", "413", "423"}, true},
        {"D01.D0121", {"14"}, false},
        {"A01.A0159", {"1", "2", "3", "4", "5", "6", "7"}, true},
        {"A01.A0104", {"1", "2"}, true},
        {"A01.A0141", {"12"}, true},
        {"C02.C0231", {"211", "212", "213", "221", "222", "231", "232", "241", "242", "251", "261"}, true},
        {"C02.C0211", {"111"}, true},
        {"C02.C0218", {"15", "2"}, true},
        {"C03.C0307", {"001", "002", "111", "121", "123", "131", "132", "141", "142", "151", "152", "161",
                       "162", "171", "172", "173"}, true},
        {"C03.C0321", {"003", "004", "005", "211", "221", "223", "231", "232", "241", "242", "251", "252",
                       "261", "262", "271", "272", "274"}, true},
        {"A14.A1404", {"1171", "4311", "4312", "4313", "4314", "4315", "4321", "4322", "4323", "4324", "4325",
                       "4326", "4327", "4328"}, true},
        {"C06.C0603", {"10", "20", "30"}, true},
        {"C06.C0604", {"09", "11", "12", "13", "14", "15", "21", "22", "23", "24", "25", "26", "27", "28",
                       "999"}, true},
        {"C06.C0607", {"999"}, true},
        {"A14.A1417", {"2Z12", "2Z2"}, true},
        {"A08.A0801", {"22", "23", "2C", "2D", "41", "44", "47", "6", "7", "8", "9", "21", "1B", "1a", "13",
                       "12", "11"}, true},
        {"A08.A0801", {"4"}, false},
        {"A08.A0851", {"999"}, true},
        {"A06.A0624", {"999"}, true},
        {"A02.A0215", {"015", "017", "851", "852", "855"}, true},
        {"A02.A0215", {"H00"}, false},
        {"A98.A9811", {"011", "012", "0211", "0212", "0213", "0214"}, true},
        {"A98.A9831", {"1", "2", "3", "4", "5", "6", "9"}, true},
        {"D01.D0174", {"9"}, true},
        {"D16.D1631", {"11", "21", "31", "41"}, true},
        {"D16.D1660", {"11", "12", "15", "21", "22", "23"}, true},
        {"D16.D1699", {"0", "1"}, true},
        {"C09.C0921", {"21"}, true},
        {"C12.C1254", {"1"}, true},
    };
    for (const Case &c : cases) {
        const QStringList parts = QString::fromLatin1(c.item).split(QLatin1Char('.'));
        const QStringList lookup = lookupOf(parts[0], parts[1]);
        ASSERT_FALSE(lookup.isEmpty()) << c.item;
        for (const char *code : c.codes) {
            // The code table's name cannot be bound as a parameter, so it is inserted lower-cased
            // from the lookup; the code itself is bound.
            const auto row = rows(QStringLiteral("SELECT code_leaf, invalid FROM %1 WHERE code = :c")
                                      .arg(lookup[0].toLower()),
                                  {{QStringLiteral(":c"), QString::fromLatin1(code)}});
            // Exactly one row, so a missing code and a code present twice both fail.
            ASSERT_EQ(row.size(), 1u) << c.item << " (" << utf8(lookup[0]) << ") lacks code " << code;
            EXPECT_EQ(utf8(row[0][0]), c.choosable ? "1" : "0")
                << c.item << " code " << code;
            // invalid '1' is read as in use; the code tree test counts any other value as out of
            // use.
            EXPECT_EQ(utf8(row[0][1]), "1") << c.item << " code " << code << " is not in use";
        }
    }
}

// The code filters of the record rules, each with a situation in which it
// must still leave something to choose.
TEST_F(StandardDatabaseTest, CodeFiltersOfTheRulesLeaveCodesToChoose)
{
    struct Case {
        const char *item;
        const char *filter;
    };
    // Filter texts keep their own spacing and case and are inserted into the query below
    // unchanged.
    const std::vector<Case> cases = {
        {"D30.D3007", " CODE LIKE 'H%' "},
        {"D16.D1634", "CODE  like 'S%' "},
        {"D16.D1664", "CODE<>'12' AND CODE<>'142' AND CODE<>'17' AND CODE<>'171' AND CODE<>'172' AND "
                      "CODE<>'173' AND CODE<>'174' AND CODE<>'23' AND CODE<>'33'"},
        {"D16.D1664", "CODE<>'11' AND CODE<>'141' AND CODE<>'151' AND CODE<>'17' AND CODE<>'171' AND "
                      "CODE<>'172' AND CODE<>'173' AND CODE<>'174' AND CODE <>'23' AND CODE<>'33'"},
        {"D16.D1664", "CODE<>'11' AND CODE<>'12' AND CODE<>'151' AND CODE <>'23' AND CODE<>'33'"},
        {"D16.D1664", "CODE<>'1' AND  CODE<>'33'"},
        {"D16.D1664", "CODE<>'1' AND  CODE<>'23'"},
        {"A98.A9831", "CODE <>'1' AND CODE <> '2' AND CODE <>'3' AND CODE<>'4' AND CODE <>'6'"},
        {"A98.A9831", " CODE <> '2' AND  CODE<>'5' AND CODE <>'6'"},
        {"A98.A9831", " CODE <> '2' AND CODE <>'6'"},
        {"A98.A9831", " CODE <> '1' AND CODE <>'5' AND CODE <>'6'"},
        {"A98.A9831", " CODE <> '2' AND CODE <>'5' "},
        {"A98.A9831", " CODE ='9'  "},
        {"C02.C0211", "CODE LIKE '1%'"},
        {"C02.C0231", " CODE LIKE '2%'"},
        {"C02.C0227", " CODE LIKE '2%'"},
        {"C03.C0307", " (CODE ='001' OR CODE = '002' OR  CODE like '1%') "},
        {"C03.C0321", "(CODE ='003' OR CODE = '004' OR CODE ='005' OR CODE LIKE '2%')  "},
        {"C03.C0307", " CODE like '11%' OR CODE LIKE '12%' OR CODE LIKE '13%' OR CODE LIKE '14%'  OR CODE "
                      "LIKE '15%'  OR CODE LIKE '16%'  OR CODE LIKE '17%' OR CODE ='001' OR CODE ='002'"},
        {"C03.C0321", " CODE >'2' OR CODE ='003' OR CODE ='004' OR CODE = '005'"},
        {"A08.A0851", " CODE =  '999' "},
        {"A14.A1417", " CODE LIKE '1%'"},
        {"A14.A1417", " CODE LIKE '2%'"},
        {"A14.A1417", " CODE <> '2Z12'  AND CODE <>'2Z2' "},
        {"C06.C0604", " CODE LIKE  '0%' "},
        {"C06.C0604", " CODE = '999' "},
        {"C06.C0604", " CODE like '1%' OR  CODE like '2%' "},
        {"C06.C0607", " CODE LIKE  '1%' "},
        {"C06.C0607", " CODE = '999' "},
        {"C06.C0607", " CODE like '2%' "},
        {"A02.A0215", " CODE <> 'H00'  AND CODE <>'015'  AND CODE <> '017' AND CODE <>'851' AND CODE <>'852' "
                      "AND CODE<>'855'"},
        {"A14.A1404", " CODE LIKE '2%' OR CODE LIKE '3%' OR  CODE LIKE '5%' "},
        {"A01.A0159", " CODE <> '4'  AND CODE <>'5' AND CODE <>'6'  AND CODE <>'7'"},
    };
    for (const Case &c : cases) {
        const QStringList parts = QString::fromLatin1(c.item).split(QLatin1Char('.'));
        const QStringList lookup = lookupOf(parts[0], parts[1]);
        ASSERT_FALSE(lookup.isEmpty()) << c.item;
        // Counts rows with INVALID '1' that the filter together with CODE_LEAF > '0' selects. The
        // filter sits inside the outer parentheses, so its ORs cannot widen the INVALID condition.
        const int offered = db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE INVALID = '1' and (%2 AND "
                                                       "CODE_LEAF > '0' )")
                                             .arg(lookup[0].toLower(), QString::fromLatin1(c.filter)))
                                .toInt();
        // At least one code must remain to choose under each filter.
        EXPECT_GT(offered, 0) << c.item << " offers nothing under " << c.filter;
    }
}

TEST_F(StandardDatabaseTest, CodeTreesAreWellFormed)
{
    int groups = 0;
    int unused = 0;
    const QStringList tables = codeTables();
    // More than 30 code tables, so an almost empty schema cannot pass.
    ASSERT_GT(tables.size(), 30);
    for (const QString &table : tables) {
        // Physical tables have lower-case names; this one is substituted for %1 in each check.
        const QString t = table.toLower();
        struct Check {
            const char *what;
            QString sql;
        };
        // Each check returns the codes that break it, and an empty result passes. A code without
        // sup_code, or whose parent is missing, must be at level 1; any other code must be at its
        // parent's level plus 1, e.g. a child of a level-2 code at 3, and IS DISTINCT FROM also
        // flags a null level. code_leaf '0' must hold exactly for codes with children. inino must
        // be present and unique, and so must code_name.
        const std::vector<Check> checks = {
            {"parent missing", QStringLiteral("SELECT c.code FROM %1 c WHERE COALESCE(c.sup_code, '') <> '' AND "
                                              "NOT EXISTS (SELECT 1 FROM %1 p WHERE p.code = c.sup_code)")},
            {"level not one below the parent",
             QStringLiteral("SELECT c.code FROM %1 c LEFT JOIN %1 p ON p.code = c.sup_code WHERE c.code_level IS "
                            "DISTINCT FROM COALESCE(p.code_level, 0) + 1")},
            {"group flag disagrees with children",
             QStringLiteral("SELECT c.code FROM %1 c WHERE (c.code_leaf = '0') <> EXISTS (SELECT 1 FROM %1 k "
                            "WHERE k.sup_code = c.code)")},
            {"flag not 0 or 1", QStringLiteral("SELECT code FROM %1 WHERE code_leaf NOT IN ('0', '1') OR "
                                               "invalid NOT IN ('0', '1') OR invalid IS NULL")},
            {"no display name", QStringLiteral("SELECT code FROM %1 WHERE COALESCE(trim(code_abr2), '') = '' OR "
                                               "COALESCE(trim(code_name), '') = ''")},
            {"order repeated", QStringLiteral("SELECT min(code) FROM %1 GROUP BY inino HAVING count(*) > 1 "
                                              "OR inino IS NULL")},
            {"name repeated", QStringLiteral("SELECT min(code) FROM %1 GROUP BY code_name HAVING count(*) > 1")},
        };
        for (const Check &check : checks) {
            const auto bad = rows(check.sql.arg(t));
            // gtest builds the streamed message only when the expectation fails, so bad.front() is
            // read only when bad holds a row.
            EXPECT_TRUE(bad.empty()) << utf8(table) << ": " << check.what << " at code " << utf8(bad.front()[0]);
        }
        // Totals over all tables: at least one grouping code and one code out of use must exist
        // somewhere.
        groups += db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE code_leaf = '0'").arg(t)).toInt();
        unused += db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE invalid <> '1'").arg(t)).toInt();
    }
    EXPECT_GT(groups, 0) << "the standard tables should show grouping codes";
    EXPECT_GT(unused, 0) << "the standard tables should show codes out of use";
}

TEST_F(StandardDatabaseTest, CaptionsOfSetsAndCodeTablesAreUnique)
{
    // Captions shared by two os_table rows, counting sets and code tables together. As above,
    // front() is read only when the expectation fails.
    const auto repeated = rows(QStringLiteral("SELECT caption FROM os_table GROUP BY caption HAVING count(*) > 1"));
    EXPECT_TRUE(repeated.empty()) << utf8(repeated.front()[0]);
    // More than 50 rows, so an empty os_table cannot pass.
    EXPECT_GT(db().scalar(QStringLiteral("SELECT count(*) FROM os_table")).toInt(), 50);
}

TEST_F(StandardDatabaseTest, MaterialisingAgainChangesNothing)
{
    const QStringList before = schemaSnapshot();
    // More than 500 lines, so a snapshot of an empty schema cannot pass.
    ASSERT_GT(before.size(), 500);
    // On the standard database the routine must find nothing to create, and the snapshot must be
    // identical afterwards.
    EXPECT_EQ(materialise(), 0);
    EXPECT_EQ(utf8(schemaSnapshot().join(QLatin1Char('\n'))), utf8(before.join(QLatin1Char('\n'))));
}

TEST_F(StandardDatabaseTest, MaterialisingCreatesWhatLaterMetadataAdds)
{
    struct NewItem {
        const char *table;
        const char *field;
        const char *type;
        int size;
        const char *column; // expected information_schema type
        int length;
    };
    // New items with the column each must get: dbftDate of size 8 and dbftBool of size 1 become
    // character varying of that size, and dbftDouble becomes numeric with no length.
    const std::vector<NewItem> items = {
        {"A97", "A9701", "dbftString", 40, "character varying", 40},
        {"A97", "A9704", "dbftDate", 8, "character varying", 8},
        {"A97", "A9707", "dbftBool", 1, "character varying", 1},
        {"A97", "A9711", "dbftInt", 0, "integer", 0},
        {"A97", "A9714", "dbftDouble", 0, "numeric", 0},
        {"D01", "D0199", "dbftString", 20, "character varying", 20},
        {"D97", "D9701", "dbftInt", 0, "integer", 0},
    };
    // Three new tables: A97 under business A, D97 under D with issinglerecord 1, and KZ98 under KZ
    // with no items of its own. A97 and D97 get their key items at order 0.
    db().exec(QStringLiteral(
        "INSERT INTO os_table (name, caption, remarks, ownertype, ismaintable, businesstype, ordernum, "
        "issinglerecord, notusedbyadmin) VALUES "
        "('A97', '测试人员信息', '', 'otSelf', 0, 'A', 97, 0, 0), "
        "('D97', '测试组织信息', '', 'otSelf', 0, 'D', 97, 1, 0), "
        "('KZ98', '测试代码', '', 'otSelf', 0, 'KZ', 98, 0, 0); "
        "INSERT INTO os_field (tablename, fieldname, caption, fieldsize, fieldtype, iskey, notusedbyadmin, "
        "isnullable, isstatrequired, issystemmanaged, ownertype, remarks, ordernum) VALUES "
        "('A97', 'A0000', '外键', 50, 'dbftString', 1, 0, 0, 0, 1, 'otSelf', '', 0), "
        "('D97', 'D0107', '外键', 70, 'dbftString', 1, 0, 0, 0, 1, 'otSelf', '', 0)"));
    // Item orders start at 1, after the keys at 0.
    int order = 1;
    for (const NewItem &item : items) {
        db::Query(db(), QStringLiteral("INSERT INTO os_field (tablename, fieldname, caption, fieldsize, fieldtype, "
                                       "iskey, notusedbyadmin, isnullable, isstatrequired, issystemmanaged, "
                                       "ownertype, remarks, ordernum) VALUES (:t, :f, :f, :s, :y, 0, 0, 1, 0, 0, "
                                       "'otSelf', '', :o)"))
            .bind(QStringLiteral(":t"), QString::fromLatin1(item.table))
            .bind(QStringLiteral(":f"), QString::fromLatin1(item.field))
            .bind(QStringLiteral(":s"), item.size)
            .bind(QStringLiteral(":y"), QString::fromLatin1(item.type))
            .bind(QStringLiteral(":o"), order++)
            .exec();
    }
    // At least one change, since all these tables and columns are new.
    EXPECT_GT(materialise(), 0);

    const auto columns = physicalColumns();
    for (const NewItem &item : items) {
        const QString name = QStringLiteral("%1.%2").arg(QLatin1String(item.table), QLatin1String(item.field));
        ASSERT_TRUE(columns.count(name)) << utf8(name);
        EXPECT_EQ(utf8(columns.at(name).type), item.column) << utf8(name);
        EXPECT_EQ(columns.at(name).length, item.length) << utf8(name);
    }
    // The code table KZ98 gets the fixed code-table columns even though only os_table names it.
    for (const char *key : {"A97.A0000", "D97.D0107", "KZ98.CODE", "KZ98.STOP_DATE"})
        EXPECT_TRUE(columns.count(QString::fromLatin1(key))) << key;
    // The routine also writes KZ98's items, as many as the template GB10301 has.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM os_field WHERE tablename = 'KZ98'")).toInt(),
              db().scalar(QStringLiteral("SELECT count(*) FROM os_field WHERE tablename = 'GB10301'")).toInt());
    // The view over a multi-record set sees a column added to it.
    db().exec(QStringLiteral("INSERT INTO os_field (tablename, fieldname, caption, fieldsize, fieldtype, iskey, "
                             "notusedbyadmin, isnullable, isstatrequired, issystemmanaged, ownertype, remarks, "
                             "ordernum) VALUES ('A02', 'A0299', 'A0299', 10, 'dbftString', 0, 0, 1, 0, 0, "
                             "'otSelf', '', 99)"));
    // One added item yields exactly one change.
    EXPECT_EQ(materialise(), 1);
    // Physical names are lower case: the view over A02 is vwa02 and the new column is a0299.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = "
                                         "'vwa02' AND column_name = 'a0299'"))
                  .toInt(),
              1);

    // A further run after all the additions must again find nothing and leave the snapshot
    // unchanged.
    const QStringList after = schemaSnapshot();
    EXPECT_EQ(materialise(), 0);
    EXPECT_EQ(utf8(schemaSnapshot().join(QLatin1Char('\n'))), utf8(after.join(QLatin1Char('\n'))));
}

} // namespace
