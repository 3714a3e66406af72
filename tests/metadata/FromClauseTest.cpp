/*
 * Checks that BuildFromClause turns a main table, plus the tables that TQueryTables collects from
 * fields, into a chain of joins over the sample members model. One table of FromCase values drives
 * two suites. FromClauseTest compares the clause text, and FromClauseOnServer runs the same clause
 * against a real server. CodeTextJoin cases are reused the same way: once as text, and once on the
 * server, where the joined code table must return each code's text. SampleSchema gives every table
 * one row in which each column holds its own lower-case name. onlyRow then demands exactly one row
 * with no null column, so a join on the wrong pair of columns shows up as nulls.
 */
#include "SampleModel.h"

#include "metadata/FromClause.h"
#include "support/TestCluster.h"

#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace meta;

namespace {

// name labels the test, mainTable is where the joins start, tables are the other tables whose
// fields a query would use, and from is the exact clause expected.
struct FromCase {
    const char *name;
    const char *mainTable;
    QStringList tables;
    const char *from;
};

// gtest calls PrintTo to show a parameter, so failure messages name the case instead of dumping
// its bytes.
void PrintTo(const FromCase &c, std::ostream *os) { *os << c.name; }

const std::vector<FromCase> &fromCases()
{
    // A listed table missing from the clause, such as A05 in UnreachableLeftOut, is silently
    // dropped. A table needed by two listed tables, such as A02 in SharedMiddleJoinedOnce, is
    // joined only once. FirstOfEqualPaths reaches A09 through A03, the same route a search from
    // A09 to A01 takes in the graph tests.
    static const std::vector<FromCase> cases = {
        {"NoOtherTable", "A01", {}, "A01"},
        {"StoredLink", "A01", {"A02"}, "A01 LEFT JOIN A02 on A01.A0000 = A02.A0000"},
        {"ListedInOtherCase", "A01", {"a02"}, "A01 LEFT JOIN A02 on A01.A0000 = A02.A0000"},
        {"MirrorOfInnerLink", "A01", {"A03"}, "A01 LEFT JOIN A03 on A01.A0000 = A03.A0000"},
        {"FirstOfTwoLinks", "A01", {"A04"}, "A01 LEFT JOIN A04 on A01.A0000 = A04.A0000"},
        {"Chain", "A01", {"A06"},
         "A01 LEFT JOIN A02 on A01.A0000 = A02.A0000 LEFT JOIN A06 on A02.A0000 = A06.A0000"},
        {"SharedMiddleJoinedOnce", "A01", {"A06", "A07"},
         "A01 LEFT JOIN A02 on A01.A0000 = A02.A0000 LEFT JOIN A06 on A02.A0000 = A06.A0000"
         " LEFT JOIN A07 on A02.A0000 = A07.A0000"},
        {"MiddleListedAfterward", "A01", {"A06", "A02"},
         "A01 LEFT JOIN A02 on A01.A0000 = A02.A0000 LEFT JOIN A06 on A02.A0000 = A06.A0000"},
        {"UnreachableLeftOut", "A01", {"A05", "A02"}, "A01 LEFT JOIN A02 on A01.A0000 = A02.A0000"},
        {"FirstOfEqualPaths", "A01", {"A09"},
         "A01 LEFT JOIN A03 on A01.A0000 = A03.A0000 LEFT JOIN A09 on A03.A0000 = A09.A0000"},
        {"SetAddedAfterGraph", "A01", {"A08"},
         "A01 LEFT JOIN A02 on A01.A0000 = A02.A0000 LEFT JOIN A06 on A02.A0000 = A06.A0000"
         " LEFT JOIN A08 on A06.A0000 = A08.A0000"},
        {"OtherMainTable", "A06", {"A01"},
         "A06 LEFT JOIN A02 on A06.A0000 = A02.A0000 LEFT JOIN A01 on A02.A0000 = A01.A0000"},
    };
    return cases;
}

QString fromClause(const TOpenStructure &model, const FromCase &c)
{
    // Each listed name goes through FindTable, which ignores case ("a02" finds A02), and the
    // result is dereferenced, so every name must exist in the model. Only each table's first field
    // is collected.
    TQueryTables tables(QString::fromLatin1(c.mainTable));
    // Fields of the listed tables, as a query's fields would bring them.
    for (const QString &table : c.tables)
        tables.CollectTables(model.FindTable(table)->Field(0));
    return BuildFromClause(model, tables);
}

// The name becomes the gtest test-name suffix, so each case name must be unique and made of
// letters, digits or underscores.
std::string caseName(const ::testing::TestParamInfo<FromCase> &info) { return info.param.name; }

class FromClauseTest : public ::testing::TestWithParam<FromCase> {
protected:
    // A fresh model per test, so cases cannot leak links or tables into one another.
    std::unique_ptr<TOpenStructure> model = sample::makeMembersModel();
};

TEST_P(FromClauseTest, JoinsOutwardFromTheMainTable)
{
    EXPECT_EQ(fromClause(*model, GetParam()), QString::fromLatin1(GetParam().from));
}

INSTANTIATE_TEST_SUITE_P(Metadata, FromClauseTest, ::testing::ValuesIn(fromCases()), caseName);

TEST(QueryTables, ListsEachOtherTableOnceInOrderOfFirstUse)
{
    const auto model = sample::makeMembersModel();
    // A second table named "a06" in a new business X; its only field is X0101.
    TDBTable *lowerA06 = sample::addTable(*sample::addBusiness(*model, QStringLiteral("X")), "a06", {"X0101"});
    TQueryTables tables(QStringLiteral("A01"));
    // A0101 and A0104 belong to the main table and are left out. The null entry is skipped. The
    // repeated A0201, and the field of the lower-case a06, match tables already listed, so each
    // table appears once, in order of first use.
    const std::vector<const TDBField *> fields = {
        model->FindField(u"A0601"), model->FindField(u"A0101"), model->FindField(u"A0201"),
        nullptr,                    model->FindField(u"A0104"), lowerA06->Field(0),
        model->FindField(u"A0701"), model->FindField(u"A0201"),
    };
    tables.CollectTables(fields);
    EXPECT_EQ(tables.MainTable(), QLatin1String("A01"));
    EXPECT_EQ(tables.Tables(), QStringList({"A06", "A02", "A07"}));
}

struct CodeTextCase {
    // index is passed to CodeTextJoin and becomes part of the alias, e.g. 1 gives djs1 and the
    // select alias djs1djs.
    int index;
    const char *field;
    const char *select; // null: the field has no lookup
    const char *join;
};

const std::vector<CodeTextCase> &codeTextCases()
{
    static const std::vector<CodeTextCase> cases = {
        {0, "A0104", "djs0.CODE_ABR2 AS djs0djs", " left outer join GB4761 djs0 on A01.A0104=djs0.CODE"},
        {1, "A0107", "djs1.CODE_ABR2 AS djs1djs", " left outer join GB4761 djs1 on A01.A0107=djs1.CODE"},
        {2, "A0101", nullptr, nullptr},
    };
    return cases;
}

TEST(CodeTextJoin, AliasesEachCodedFieldByItsPosition)
{
    const auto model = sample::makeMembersModel();
    for (const CodeTextCase &c : codeTextCases()) {
        SCOPED_TRACE(c.field);
        // FindField is dereferenced directly, so every case's field must exist in the model.
        const auto join = CodeTextJoin(c.index, *model->FindField(QString::fromLatin1(c.field)));
        // The optional must hold a value exactly when the case gives a select text.
        ASSERT_EQ(join.has_value(), c.select != nullptr);
        if (join) {
            EXPECT_EQ(join->SelectExpression, QLatin1String(c.select));
            EXPECT_EQ(join->JoinText, QLatin1String(c.join));
        }
    }
}

// The sample model as real tables in a schema of their own, so its names
// cannot meet the standard schema's. Each information set holds one row in
// which every column holds its own name in lower case; the code table holds
// one code per coded field, whose text names that field.
class SampleSchema : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        db().exec(QStringLiteral("CREATE SCHEMA sample"));
        // Unqualified table names in the built clause then resolve inside the sample schema rather
        // than the standard one.
        db().exec(QStringLiteral("SET search_path TO sample"));
        for (int b = 0; b < model->BusinessCount(); ++b) {
            for (const auto &table : model->Business(b)->Tables())
                createTable(*table, !model->Business(b)->IsCodeGroup);
        }
        for (const CodeTextCase &c : codeTextCases()) {
            const TDBField *field = model->FindField(QString::fromLatin1(c.field));
            // The code inserted is the field's lower-case name, the same value the information
            // set's row holds in that column. For example, A01's row holds 'a0104' in A0104, and
            // GB4761 gets code 'a0104' with text "text of A0104", so the join on A01.A0104 finds
            // it.
            if (field->LookupInfo)
                db::Query(db(), QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:CODE, :TEXT)")
                                    .arg(field->LookupInfo->FromTable, field->LookupInfo->FromField,
                                         field->LookupInfo->DisplayField))
                    .bind(QStringLiteral(":CODE"), field->FieldName.toLower())
                    .bind(QStringLiteral(":TEXT"), codeText(*field))
                    .exec();
        }
    }

    // The text each code row carries, and so the value the code-text joins must return.
    static QString codeText(const TDBField &field) { return QStringLiteral("text of ") + field.FieldName; }

    // The one row of a statement whose every column must be filled.
    QVariantList onlyRow(const QString &sql)
    {
        db::Query query(db(), sql);
        query.exec();
        QVariantList row;
        // Checks are EXPECTs, so a missing row, a null column and an extra row are all reported in
        // one run; callers check the row size themselves.
        EXPECT_TRUE(query.next()) << sql.toStdString();
        for (int i = 0; i < query.raw().record().count(); ++i) {
            EXPECT_FALSE(query.isNull(i)) << query.raw().record().fieldName(i).toStdString();
            row << query.value(i);
        }
        EXPECT_FALSE(query.next()) << "more than one row: " << sql.toStdString();
        return row;
    }

    std::unique_ptr<TOpenStructure> model = sample::makeMembersModel();

private:
    void createTable(const TDBTable &table, bool withRow)
    {
        QStringList columns, values;
        for (const auto &field : table.Fields()) {
            columns << field->FieldName;
            values << QStringLiteral("'%1'").arg(field->FieldName.toLower());
        }
        // Joining with " VARCHAR(60), " leaves the last column to take its type from the format
        // string, e.g. "CREATE TABLE A01 (A0000 VARCHAR(60), A0101 VARCHAR(60))".
        db().exec(QStringLiteral("CREATE TABLE %1 (%2 VARCHAR(60))")
                      .arg(table.Name, columns.join(QStringLiteral(" VARCHAR(60), "))));
        // withRow is false for code-group tables, which get their rows from SetUp instead.
        if (withRow)
            db().exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table.Name, values.join(u',')));
    }
};

// Reuses fromCases, so every clause that matched as text must also run and fill its row on the
// server.
class FromClauseOnServer : public SampleSchema, public ::testing::WithParamInterface<FromCase> {};

TEST_P(FromClauseOnServer, JoinsEveryTableOnItsKey)
{
    // Every key column A0000 holds 'a0000', so each correct LEFT JOIN matches the single row. A
    // join such as A01.A0101 = A04.A0401 would compare 'a0101' with 'a0401' and leave A04's
    // columns null, failing onlyRow.
    onlyRow(QStringLiteral("SELECT * FROM ") + fromClause(*model, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Metadata, FromClauseOnServer, ::testing::ValuesIn(fromCases()), caseName);

TEST_F(SampleSchema, CodeTextJoinsShowTheTextOfEachCode)
{
    TQueryTables tables(QStringLiteral("A01"));
    QStringList select;
    QString joins;
    std::vector<const TDBField *> coded;
    for (const CodeTextCase &c : codeTextCases()) {
        const TDBField *field = model->FindField(QString::fromLatin1(c.field));
        // Every field is collected, coded or not, so the main table's clause is built as a real
        // query would build it.
        tables.CollectTables(field);
        // The case's index is the alias position, so djs0 and djs1 stay distinct in one statement.
        if (const auto join = CodeTextJoin(c.index, *field)) {
            select << join->SelectExpression;
            joins += join->JoinText;
            // coded is filled in select order, so the row's column i belongs to coded[i].
            coded.push_back(field);
        }
    }
    const QVariantList row = onlyRow(QStringLiteral("SELECT ") + select.join(u',') + QStringLiteral(" FROM ")
                                     + BuildFromClause(*model, tables) + joins);
    // ASSERT stops the test before the loop can index past a short row.
    ASSERT_EQ(row.size(), qsizetype(coded.size()));
    for (size_t i = 0; i < coded.size(); ++i)
        EXPECT_EQ(row[qsizetype(i)].toString(), codeText(*coded[i]));
}

} // namespace
