/*
 * Tests the lookups and rules of TOpenStructure on the sample members model. Tables, fields and
 * businesses are found in any case, and when names repeat, the earlier one wins. FindLink returns
 * stored links and, when asked, their left-join mirrors. The tests also cover how join SQL depends
 * on link type, the order of GetLinksFrom, which links AddLink refuses, how GetFieldSQL writes
 * plain and computed fields, and round trips of enumeration names.
 */
#include "SampleModel.h"

#include <gtest/gtest.h>

using namespace meta;

namespace {

class ModelTest : public ::testing::Test {
protected:
    std::unique_ptr<TOpenStructure> model = sample::makeMembersModel();
};

struct FieldLookup {
    const char *table;
    const char *field;
    // An empty table name looks the field up in every table.
    const char *expectedTable; // null: not found
    const char *expectedField;
};

void PrintTo(const FieldLookup &c, std::ostream *os) { *os << c.table << '.' << c.field; }

class FindFieldTest : public ModelTest, public ::testing::WithParamInterface<FieldLookup> {};

TEST_P(FindFieldTest, FindsByTableAndFieldInAnyCase)
{
    const FieldLookup &c = GetParam();
    const TDBField *field = model->FindField(QString::fromLatin1(c.table), QString::fromLatin1(c.field));
    if (!c.expectedTable) {
        EXPECT_EQ(field, nullptr);
        return;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Table()->Name, QLatin1String(c.expectedTable));
    EXPECT_EQ(field->FieldName, QLatin1String(c.expectedField));
}

// A0101 is only in A01, so asking for it in A02 finds nothing; A0000 exists in several tables, so
// the table name decides which one is returned.
INSTANTIATE_TEST_SUITE_P(Model, FindFieldTest,
                         ::testing::Values(FieldLookup{"A01", "a0101", "A01", "A0101"},
                                           FieldLookup{"a01", "A0101", "A01", "A0101"},
                                           FieldLookup{"", "A0101", "A01", "A0101"},
                                           FieldLookup{"", "a0201", "A02", "A0201"},
                                           // Key names repeat; a bare name finds the first table's.
                                           FieldLookup{"", "A0000", "A01", "A0000"},
                                           FieldLookup{"A02", "A0000", "A02", "A0000"},
                                           FieldLookup{"A02", "A0101", nullptr, nullptr},
                                           FieldLookup{"A99", "A0101", nullptr, nullptr},
                                           FieldLookup{"", "A9999", nullptr, nullptr}));

TEST_F(ModelTest, EmptyTableNameIsABareFieldLookup)
{
    // CODE_ABR2 is a code-table column and A0801 sits in a table added later; both still resolve
    // the same way with an empty table name.
    for (const char *name : {"A0101", "a0601", "CODE_ABR2", "A0801"})
        EXPECT_EQ(model->FindField(u"", QString::fromLatin1(name)), model->FindField(QString::fromLatin1(name)))
            << name;
}

TEST_F(ModelTest, FirstOfTwoTablesWithOneNameWins)
{
    TDBTable *first = model->FindTable(u"A02");
    // A table named "a02" in a later business D does not replace A02 for lookups; FindBusiness
    // also ignores case.
    TBusiness *late = sample::addBusiness(*model, QStringLiteral("D"));
    sample::addTable(*late, QStringLiteral("a02"), {"D0107"});

    EXPECT_EQ(model->FindTable(u"A02"), first);
    EXPECT_EQ(model->FindBusiness(u"d"), late);
}

TEST_F(ModelTest, FindsTablesOfABusinessFilledBeforeItJoined)
{
    // D01 is filled before AddBusiness, and its table and fields must still be found afterwards.
    auto business = std::make_unique<TBusiness>();
    business->BusinessType = QStringLiteral("D");
    TDBTable *d01 = sample::addTable(*business, QStringLiteral("D01"), {"D0107", "D0101"});
    model->AddBusiness(std::move(business));

    EXPECT_EQ(model->FindTable(u"d01"), d01);
    EXPECT_EQ(model->FindField(u"D0101"), d01->FindField(u"D0101"));
}

struct LinkLookup {
    const char *from;
    const char *to;
    bool allowReverse;
    const char *joinSql; // null: no link
};

void PrintTo(const LinkLookup &c, std::ostream *os)
{
    *os << c.from << " to " << c.to << (c.allowReverse ? " or back" : "");
}

class FindLinkTest : public ModelTest, public ::testing::WithParamInterface<LinkLookup> {};

TEST_P(FindLinkTest, FindsStoredLinksAndMirrors)
{
    const LinkLookup &c = GetParam();
    const TTableLink *link = model->FindLink(QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.allowReverse);
    if (!c.joinSql) {
        EXPECT_EQ(link, nullptr);
        return;
    }
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetJoinSQL(), QLatin1String(c.joinSql));
}

INSTANTIATE_TEST_SUITE_P(
    Model, FindLinkTest,
    ::testing::Values(LinkLookup{"A01", "A02", false, " LEFT JOIN A02 on A01.A0000 = A02.A0000"},
                      LinkLookup{"a01", "a02", false, " LEFT JOIN A02 on A01.A0000 = A02.A0000"},
                      LinkLookup{"A02", "A01", false, nullptr},
                      LinkLookup{"A02", "A01", true, " LEFT JOIN A01 on A02.A0000 = A01.A0000"},
                      LinkLookup{"A03", "A01", false, " INNER JOIN A01 on A03.A0000 = A01.A0000"},
                      // The mirror of an inner join is a left join.
                      LinkLookup{"A01", "A03", true, " LEFT JOIN A03 on A01.A0000 = A03.A0000"},
                      LinkLookup{"A01", "A04", true, " LEFT JOIN A04 on A01.A0000 = A04.A0000"},
                      LinkLookup{"A04", "A01", true, " LEFT JOIN A01 on A04.A0000 = A01.A0000"},
                      LinkLookup{"A01", "A05", true, nullptr},
                      // Added after the graph was built.
                      LinkLookup{"A06", "A08", false, " LEFT JOIN A08 on A06.A0000 = A08.A0000"}));

TEST_F(ModelTest, JoinKeywordFollowsLinkType)
{
    const struct {
        TLinkType type;
        const char *joinSql;
    } cases[] = {{ltLeftJoin, " LEFT JOIN A05 on A01.A0000 = A05.A0000"},
                 {ltInnerJoin, " INNER JOIN A05 on A01.A0000 = A05.A0000"},
                 {ltRightJoin, " RIGHT JOIN A05 on A01.A0000 = A05.A0000"}};
    for (const auto &c : cases) {
        // Between pairs two fields with a chosen type; A01 and A05 are used because the model has
        // no link between them, so only the type differs between cases.
        const TTableLink link = TTableLink::Between(model->FindField(u"A01", u"A0000"),
                                                    model->FindField(u"A05", u"A0000"), c.type);
        EXPECT_EQ(link.GetJoinSQL(), QLatin1String(c.joinSql));
    }
}

TEST_F(ModelTest, LinksFromATableComeInLoadOrderStoredBeforeMirror)
{
    const auto describe = [](const std::vector<const TTableLink *> &links) {
        QStringList texts;
        for (const TTableLink *link : links)
            texts << link->GetJoinSQL();
        return texts;
    };
    // Without mirrors only A01's stored links appear. With mirrors, the mirror of the stored A03
    // to A01 link takes that link's place among them, between A02 and A04.
    EXPECT_EQ(describe(model->GetLinksFrom(u"a01", false)),
              QStringList({" LEFT JOIN A02 on A01.A0000 = A02.A0000", " LEFT JOIN A04 on A01.A0000 = A04.A0000",
                           " LEFT JOIN A04 on A01.A0101 = A04.A0401"}));
    EXPECT_EQ(describe(model->GetLinksFrom(u"A01", true)),
              QStringList({" LEFT JOIN A02 on A01.A0000 = A02.A0000", " LEFT JOIN A03 on A01.A0000 = A03.A0000",
                           " LEFT JOIN A04 on A01.A0000 = A04.A0000", " LEFT JOIN A04 on A01.A0101 = A04.A0401"}));
}

TEST_F(ModelTest, AddLinkMirrorsAtTheSameIndex)
{
    for (int i = 0; i < model->LinkCount(); ++i) {
        const TTableLink *link = model->Link(i);
        // ReverseLink(i) is Link(i) with both ends swapped and is always a left join, whatever the
        // stored type.
        const TTableLink *mirror = model->ReverseLink(i);
        EXPECT_EQ(mirror->FromTable, link->ToTable);
        EXPECT_EQ(mirror->FromField, link->ToField);
        EXPECT_EQ(mirror->ToTable, link->FromTable);
        EXPECT_EQ(mirror->ToField, link->FromField);
        EXPECT_EQ(mirror->LinkType, ltLeftJoin);
    }
}

TEST_F(ModelTest, RefusesLinksWithoutBothFields)
{
    TDBField *a0101 = model->FindField(u"A0101");
    TDBField *a0201 = model->FindField(u"A0201");
    TTableLink wrongTable = TTableLink::Between(a0101, a0201);
    // The fields are valid, but FromTable (A05) does not hold FromField A0101, so AddLink must
    // refuse the link.
    wrongTable.FromTable = model->FindTable(u"A05");
    const TTableLink refused[] = {
        TTableLink::Between(nullptr, a0201),
        TTableLink::Between(a0101, nullptr),
        TTableLink::Between(nullptr, nullptr),
        wrongTable,
    };
    const int before = model->LinkCount();
    for (const TTableLink &link : refused)
        EXPECT_EQ(model->AddLink(link), nullptr);
    EXPECT_EQ(model->LinkCount(), before);
    // A field name that A05 lacks makes the sample helper return null and add no link in either
    // direction.
    EXPECT_EQ(sample::addLink(*model, "A01.A0000", "A05.A9999"), nullptr);
    EXPECT_EQ(model->FindLink(u"A01", u"A05", true), nullptr);
}

struct FieldSql {
    const char *computeSql; // null: an ordinary column
    bool withAlias;
    const char *expected;
};

void PrintTo(const FieldSql &c, std::ostream *os)
{
    *os << (c.computeSql ? c.computeSql : "column") << (c.withAlias ? " with alias" : "");
}

class GetFieldSQLTest : public ::testing::TestWithParam<FieldSql> {};

TEST_P(GetFieldSQLTest, WritesColumnOrExpression)
{
    const FieldSql &c = GetParam();
    TOpenStructure model;
    TDBTable *a01 = sample::addTable(*sample::addBusiness(model, QStringLiteral("A")), QStringLiteral("A01"), {});
    std::unique_ptr<TDBField> field;
    // Only TComputeDBField carries ComputeSQL; the plain case is a bare TDBField.
    if (c.computeSql) {
        auto computed = std::make_unique<TComputeDBField>();
        computed->ComputeSQL = QString::fromUtf8(c.computeSql);
        field = std::move(computed);
    } else {
        field = std::make_unique<TDBField>();
    }
    field->FieldName = QStringLiteral("A0101");
    EXPECT_EQ(a01->AddField(std::move(field))->GetFieldSQL(c.withAlias), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Model, GetFieldSQLTest,
                         ::testing::Values(FieldSql{nullptr, false, "A01.A0101"},
                                           FieldSql{nullptr, true, "A01.A0101"},
                                           FieldSql{"substr(A01.A0107,1,4)", false, "substr(A01.A0107,1,4)"},
                                           FieldSql{"substr(A01.A0107,1,4)", true, "substr(A01.A0107,1,4) as A0101"}));

TEST(MetadataTypes, EnumerationNamesReadBack)
{
    // Every listed value must come back unchanged from its own name.
    for (TOwnerType type : {otCorvane, otSelf, otSuper})
        EXPECT_EQ(ownerTypeFromName(ownerTypeName(type)), type);
    for (TDBFieldType type : {dbftString, dbftInt, dbftDate, dbftBool, dbftDouble})
        EXPECT_EQ(fieldTypeFromName(fieldTypeName(type)), type);
    EXPECT_EQ(ownerTypeName(otSelf), QLatin1String("otSelf"));
    EXPECT_EQ(fieldTypeName(dbftDouble), QLatin1String("dbftDouble"));
    // Name lookup is case-sensitive, and an empty name matches nothing.
    EXPECT_EQ(fieldTypeFromName(u"DBFTSTRING"), std::nullopt);
    EXPECT_EQ(ownerTypeFromName(u""), std::nullopt);
}

} // namespace
