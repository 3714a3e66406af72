// Code lists read from the standard database: what is offered, what is
// cached, and that a written code is seen without a restart.
#include "codes/CodeSource.h"
#include "codes/CodeTables.h"
#include "platform/Database.h"
#include "CodesDatabaseTest.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace codes;

namespace {

class CodeTablesTest : public CodesDatabaseTest {
protected:
    // Lists the tables whose business type has ISCODEGROUP = 1, sorted by name.
    QStringList codeTables()
    {
        QStringList names;
        db::Query query(db(),
            QStringLiteral("SELECT t.NAME FROM OS_TABLE t JOIN OS_BUSINESS b "
                           "ON b.BUSINESSTYPE = t.BUSINESSTYPE WHERE b.ISCODEGROUP = 1 ORDER BY 1"));
        query.exec();
        while (query.next())
            names << query.text(0);
        return names;
    }

    // The condition is pasted into the statement as raw SQL, so callers pass a whole predicate
    // such as INVALID = '1'.
    QSet<QString> codesWhere(const QString &table, const QString &condition)
    {
        QSet<QString> codes;
        db::Query query(db(), "SELECT CODE FROM " + table + " WHERE " + condition);
        query.exec();
        while (query.next())
            codes << query.text(0);
        return codes;
    }

    // A set drops order and duplicates, so comparisons only test which codes are present.
    static QSet<QString> codesOf(const TCodeList &list)
    {
        QSet<QString> codes;
        for (const TCodeItem &item : list.Items())
            codes << item.Code;
        return codes;
    }

    // :N fills the name and both abbreviations, so the display column CODE_ABR2 shows the given
    // name.
    void insertCode(const QString &table, const QString &code, const QString &name, const QString &parent,
        const QString &leaf, const QString &invalid)
    {
        db::Query(db(),
            "INSERT INTO " + table
                + " (CODE,CODE_NAME,CODE_ABR1,CODE_ABR2,SUP_CODE,ININO,CODE_LEAF,INVALID) "
                  "VALUES (:C,:N,:N,:N,:P,999,:L,:I)")
            .bind({{":C", code}, {":N", name}, {":P", parent}, {":L", leaf}, {":I", invalid}})
            .exec();
    }
};

// COALESCE counts a NULL INVALID as out of use. Requiring outOfUse > 0 makes sure the hiding is
// actually exercised by the standard data.
TEST_F(CodeTablesTest, EveryCodeTableOffersExactlyTheCodesInUse)
{
    const QStringList names = codeTables();
    ASSERT_GT(names.size(), 30);
    int outOfUse = 0;
    for (const QString &table : names) {
        const QSet<QString> offered = codesOf(*tables().GetCodeDataSource(table));
        EXPECT_EQ(offered, codesWhere(table, QStringLiteral("INVALID = '1'"))) << table.toStdString();
        const QSet<QString> hidden = codesWhere(table, QStringLiteral("COALESCE(INVALID,'') <> '1'"));
        EXPECT_FALSE(offered.intersects(hidden)) << table.toStdString();
        outOfUse += int(hidden.size());
    }
    EXPECT_GT(outOfUse, 0) << "the standard codes include codes out of use";
}

// Each case pairs a table with a code filter. An empty filter reads the whole table.
TEST_F(CodeTablesTest, GroupingCodesAreOfferedOnlyWhereGroupingIsAllowed)
{
    struct Case {
        const char *table;
        const char *codeFilter;
    };
    const Case cases[] = {
        {"ZB50", ""}, {"KZ43", "CODE like '1%' OR CODE like '2%'"}, {"KZ42", ""}, {"ZB61", "CODE like '2%'"}};
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        const QString filter = QString::fromLatin1(c.codeFilter);
        // The tree shows grouping codes (kind "0")...
        const TCodeListPtr all = tables().GetCodeDataSource(table, filter);
        EXPECT_TRUE(std::any_of(all->Items().begin(), all->Items().end(), [](const TCodeItem &item) {
            return item.Kind == "0";
        })) << c.table;
        // ...the editing screen's drop-down never does.
        const TCodeListPtr choosable = tables().GetCodeDataSource(table, ChoosableFilter(filter));
        ASSERT_GT(choosable->Count(), 0) << c.table;
        for (const TCodeItem &item : choosable->Items())
            EXPECT_EQ(item.Kind, "1") << c.table << " " << item.Code.toStdString();
        // TRUE stands in for a missing filter so the AND chain stays valid SQL.
        const QString condition = filter.isEmpty() ? QStringLiteral("TRUE") : "(" + filter + ")";
        EXPECT_EQ(codesOf(*choosable), codesWhere(table, condition + " AND INVALID = '1' AND CODE_LEAF = '1'"))
            << c.table;
    }
}

// Unfiltered lists are cached by name regardless of case and come back as the same pointer. Each
// filtered read builds a new list.
TEST_F(CodeTablesTest, UnfilteredListsAreSharedAndFilteredOnesAreNot)
{
    const TCodeListPtr first = tables().GetCodeDataSource("ZB01");
    EXPECT_EQ(tables().GetCodeDataSource("zb01"), first);
    EXPECT_TRUE(tables().IsCached("ZB01"));

    const QString filter = QStringLiteral("CODE like '1%'");
    const TCodeListPtr narrowed = tables().GetCodeDataSource("ZB01", filter);
    EXPECT_NE(narrowed, first);
    EXPECT_NE(tables().GetCodeDataSource("ZB01", filter), narrowed);
    EXPECT_LT(narrowed->Count(), first->Count());
    EXPECT_EQ(tables().GetCodeDataSource("ZB01"), first) << "a filtered read leaves the shared list alone";

    // Units change while the user works: the organisation table is never cached.
    EXPECT_NE(tables().GetCodeDataSource("D01"), tables().GetCodeDataSource("D01"));
    EXPECT_FALSE(tables().IsCached("D01"));
}

// The cache serves the old list until Invalidate, which also ignores case. The list held in before
// keeps its old contents, so screens work from a snapshot.
TEST_F(CodeTablesTest, AWrittenCodeIsSeenOnceTheTableIsInvalidated)
{
    const TCodeListPtr before = tables().GetCodeDataSource("KZ53");
    insertCode("KZ53", "X1", "新增级别", "", "1", "1");
    EXPECT_EQ(tables().GetCodeDataSource("KZ53")->IndexOf("X1"), -1) << "the cache holds until invalidated";

    tables().Invalidate("kz53");
    const TCodeListPtr after = tables().GetCodeDataSource("KZ53");
    EXPECT_EQ(after->Count(), before->Count() + 1);
    ASSERT_NE(after->Find("X1"), nullptr);
    EXPECT_EQ(after->TextOf("X1"), QStringLiteral("新增级别"));
    EXPECT_EQ(before->IndexOf("X1"), -1) << "a list a screen already holds does not change under it";
}

// The first read caches KZ55, so the later IsCached check shows that FillSpelling dropped it. The
// CASE has no ELSE, so code 9 ends with a NULL spelling. Only empty or NULL spellings are filled,
// in upper case, and code 1's "keep" survives. A second run finds nothing left to write.
TEST_F(CodeTablesTest, FillSpellingWritesInitialsAndDropsTheCachedList)
{
    tables().GetCodeDataSource("KZ55");
    db().exec(QStringLiteral("UPDATE KZ55 SET CODE_SPELLING = CASE CODE WHEN '1' THEN 'keep' WHEN '2' THEN '' END"));

    EXPECT_EQ(tables().FillSpelling("KZ55"), 2); // 女性 (empty) and 未说明的性别 (NULL)
    EXPECT_FALSE(tables().IsCached("KZ55"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CODE_SPELLING FROM KZ55 WHERE CODE = '2'")).toString(), "NX");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CODE_SPELLING FROM KZ55 WHERE CODE = '9'")).toString(), "WSMDXB");
    EXPECT_EQ(tables().GetCodeDataSource("KZ55")->Find("1")->Spelling, "keep");
    EXPECT_EQ(tables().FillSpelling("KZ55"), 0);
}

TEST_F(CodeTablesTest, FilledInitialsAgreeWithThoseOfTheStandardCodes)
{
    for (const QString &table : {QStringLiteral("GB3304"), QStringLiteral("ZB60"), QStringLiteral("KZ43")}) {
        const TCodeListPtr shipped = tables().GetCodeDataSource(table);
        db().exec("UPDATE " + table + " SET CODE_SPELLING = NULL");
        // At least the list's count, since the update also reaches rows out of use that the list
        // leaves out.
        EXPECT_GE(tables().FillSpelling(table), shipped->Count());
        const TCodeListPtr filled = tables().GetCodeDataSource(table);
        ASSERT_EQ(filled->Count(), shipped->Count());
        for (int i = 0; i < filled->Count(); ++i)
            EXPECT_EQ(filled->At(i).Spelling, shipped->At(i).Spelling) << filled->At(i).Code.toStdString();
    }
}

// D01 rows become codes: D0107 as the code, D0101 as the text, D0127 as the parent and D0121 as
// the kind. The filter keeps only the one 631 unit.
TEST_F(CodeTablesTest, UnitsAreReadAsCodesWithTheirTypeAsKind)
{
    db().exec(QStringLiteral("INSERT INTO D01 (D0107,D0101,D0121,D0123,D0127,SORTID) VALUES "
                             "('001','市委','121','1','',1),('001.001','机关党委','611','1','001',2),('001.001.001','"
                             "第一支部','631','1','001.001',3)"));
    const TCodeListPtr units = tables().GetCodeDataSource("D01");
    ASSERT_EQ(units->Count(), 3);
    const TCodeItem *branch = units->Find("001.001.001");
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->Text, QStringLiteral("第一支部"));
    EXPECT_EQ(branch->Parent, "001.001");
    EXPECT_EQ(branch->Kind, "631");
    EXPECT_EQ(tables().GetCodeDataSource("D01", "D0121 = '631'")->Count(), 1);
}

// A bad name, a missing table or a bad filter column each throws db::Error to the caller, and a
// failed read leaves nothing cached.
TEST_F(CodeTablesTest, BadNamesAndMissingTablesReachTheCaller)
{
    EXPECT_THROW(tables().GetCodeDataSource("ZB01 WHERE 1=1"), db::Error);
    EXPECT_THROW(tables().GetCodeDataSource("KZ98"), db::Error);
    EXPECT_THROW(tables().GetCodeDataSource("ZB01", "NO_SUCH_COLUMN = 1"), db::Error);
    EXPECT_FALSE(tables().IsCached("KZ98"));
    EXPECT_THROW(tables().FillSpelling("KZ55;"), db::Error);
}

TEST_F(CodeTablesTest, TheDictionaryIsLoadedOnce)
{
    const TPinyinDictionary &dictionary = tables().Dictionary();
    EXPECT_GT(dictionary.Count(), 20000);
    // The same address on a second call shows the dictionary is built once and kept.
    EXPECT_EQ(&tables().Dictionary(), &dictionary);
}

// Initials are the first letters of the known characters' readings: blanks,
// Latin letters, the middle dot and characters outside GBK add nothing. A
// person's name reads its surname as a surname; other texts (code names)
// keep the common readings. The database's tessaly_name_initials, which the
// upgrade uses for stored persons, gives the same initials.
TEST_F(CodeTablesTest, InitialsInTheProgramAndTheDatabase)
{
    // NameInitials reads the first character as a surname, or the first two for a two-character
    // surname. 曾 alone gives z as a name and c as text. In "A曾", 曾 is not first, so both give c.
    const TPinyinDictionary &dictionary = tables().Dictionary();
    struct Case {
        const char *name, *nameInitials, *textInitials;
    };
    const Case cases[] = {
        {"曾国藩", "zgf", "cgf"},
        {"单雄信", "sxx", "dxx"},
        {"解缙", "xj", "jj"},
        {"仇英", "qy", "cy"},
        {"朴树", "ps", "ps"},
        {"区家麟", "ojl", "qjl"},
        {"查良镛", "zly", "cly"},
        {"盖聂", "gn", "gn"},
        {"乐嘉", "yj", "lj"},
        {"缪昌期", "mcq", "mcq"},
        {"尉迟恭", "ycg", "wcg"},
        {"长孙无忌", "zswj", "cswj"},
        {"万俟卨", "mqx", "wsx"},
        {"欧阳修", "oyx", "oyx"},
        {"司马光", "smg", "smg"},
        {"张曾", "zc", "zc"},
        {"曾", "z", "c"},
        {"单于", "cy", "dy"},
        {"A曾", "c", "c"},
        {"", "", ""},
        {"张三", "zs", "zs"},
        {"王小明", "wxm", "wxm"},
        {"吕女士", "lns", "lns"},
        {"陈 杨", "cy", "cy"},
        {"李A刘", "ll", "ll"},
        {"李a刘", "ll", "ll"},
        {"阿卜杜·热合曼", "abdrhm", "abdrhm"},
        {"𠀀李", "l", "l"},
        {"党支部A", "dzb", "dzb"},
        {"第 1 党小组", "ddxz", "ddxz"},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(dictionary.NameInitials(name).toStdString(), c.nameInitials) << c.name;
        EXPECT_EQ(dictionary.Initials(name).toStdString(), c.textInitials) << c.name;
        // The database function returns upper-case name initials, so the expected value is
        // upper-cased before comparing.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT tessaly_name_initials(:N)"), {{QStringLiteral(":N"), name}})
                      .toString()
                      .toStdString(),
            QString::fromUtf8(c.nameInitials).toUpper().toStdString())
            << c.name;
    }
}

} // namespace
