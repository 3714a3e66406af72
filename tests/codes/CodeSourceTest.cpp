// Which columns and statement a code source uses, chosen by the table's
// first letter, and the filters of editing screens.
#include "codes/CodeSource.h"
#include "platform/Database.h"

#include <gtest/gtest.h>

using namespace codes;

namespace {

// Converts to std::string so gtest prints readable text when a comparison fails.
std::string s(const QString &text) { return text.toStdString(); }

// Organisation (D), B and A tables each use their own columns, and any other letter gets the
// standard code columns. The letter's case does not matter, as d01 shows. An empty string means
// the source has no such column.
TEST(CodeSourceTest, FirstLetterChoosesTheColumns)
{
    struct Case {
        QString table;
        const char *display, *key, *parent, *kind, *name, *spelling;
    };
    const Case cases[] = {
        {"D01", "D0101", "D0107", "D0127", "D0121", "D0101", ""},
        {"d01", "D0101", "D0107", "D0127", "D0121", "D0101", ""},
        {"B01", "B0101A", "B0111", "B0144", "", "B0101A", ""},
        {"A01", "A0101", "A0000", "", "", "A0101", ""},
        {"ZB01", "CODE_ABR2", "CODE", "SUP_CODE", "CODE_LEAF", "CODE_NAME", "CODE_SPELLING"},
        {"GB3304", "CODE_ABR2", "CODE", "SUP_CODE", "CODE_LEAF", "CODE_NAME", "CODE_SPELLING"},
        {"kz43", "CODE_ABR2", "CODE", "SUP_CODE", "CODE_LEAF", "CODE_NAME", "CODE_SPELLING"},
    };
    for (const Case &c : cases) {
        const TCodeSourceInfo info = CodeSourceInfo(c.table);
        EXPECT_EQ(s(info.DisplayField), c.display) << s(c.table);
        EXPECT_EQ(s(info.KeyField), c.key) << s(c.table);
        EXPECT_EQ(s(info.ParentField), c.parent) << s(c.table);
        EXPECT_EQ(s(info.KindField), c.kind) << s(c.table);
        EXPECT_EQ(s(info.NameField), c.name) << s(c.table);
        EXPECT_EQ(s(info.SpellingField), c.spelling) << s(c.table);
    }
}

// Spaces are compared exactly. Code tables keep only INVALID = '1' rows and add the filter in
// parentheses after "and". D01 gets a WHERE only when there is a filter, while B01 and A01 bind a
// :ParentID placeholder.
TEST(CodeSourceTest, StatementsAreTheSystemsOwn)
{
    struct Case {
        QString table, filter;
        const char *sql;
    };
    const Case cases[] = {
        {"ZB01", "", " SELECT CODE,CODE_ABR2,CODE_SPELLING,SUP_CODE,CODE_LEAF FROM ZB01 WHERE INVALID = '1'  ORDER BY ININO,CODE "},
        {"ZB01", "CODE like '1%'", " SELECT CODE,CODE_ABR2,CODE_SPELLING,SUP_CODE,CODE_LEAF FROM ZB01 WHERE INVALID = '1' and (CODE like '1%') ORDER BY ININO,CODE "},
        {"D01", "", " SELECT D0107,D0101,D0127,D0121 FROM D01 ORDER BY SortID,D0107 "},
        {"D01", "D0121 = '631'", " SELECT D0107,D0101,D0127,D0121 FROM D01 WHERE (D0121 = '631') ORDER BY SortID,D0107 "},
        {"B01", "", " SELECT B0111,B0101A FROM B01 WHERE B0144 LIKE :ParentID ORDER BY SortID "},
        {"A01", "", " SELECT A0000,A0101,A0159,A0101 FROM A01 WHERE A0000 LIKE :ParentID "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(CodeSourceInfo(c.table, c.filter).SelectSQL), c.sql);
}

// Empty names, a leading digit, blanks, semicolons, dashes, quotes and dots each throw db::Error.
// Underscores and digits after the first letter are accepted.
TEST(CodeSourceTest, NamesThatAreNotIdentifiersAreRefused)
{
    for (const char *name : {"", "1ZB", "ZB01;DROP TABLE A01", "ZB 01", "ZB01--", "\"ZB01\"", "ZB01.CODE"})
        EXPECT_THROW(CodeSourceInfo(QString::fromLatin1(name)), db::Error) << name;
    EXPECT_NO_THROW(CodeSourceInfo(QStringLiteral("ZB01_1")));
}

// The parentheses keep the OR chain together. Without them, "A OR B AND CODE_LEAF > '0'" would let
// codes matching A through whatever their leaf value.
TEST(CodeSourceTest, ChoosableFilterKeepsAnOrChainTogether)
{
    EXPECT_EQ(s(ChoosableFilter({})), " CODE_LEAF > '0' ");
    EXPECT_EQ(s(ChoosableFilter(QStringLiteral("CODE like '1%' OR CODE like '2%'"))),
              "(CODE like '1%' OR CODE like '2%') AND CODE_LEAF > '0' ");
}

} // namespace
