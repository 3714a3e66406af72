// Whether an item's code window offers a code, as the save paths ask it:
// against the standard code tables and a small unit tree.
#include "codes/CodeOffer.h"
#include "platform/Database.h"
#include "CodesDatabaseTest.h"

#include <gtest/gtest.h>

using namespace codes;

namespace {

using CodeOfferTest = CodesDatabaseTest;

TEST_F(CodeOfferTest, CodesAndUnitsTheWindowOffers)
{
    db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('001', '市委', '121', ''), "
              "('001.001 ', '第一支部', '631', '001')");
    struct Case {
        const char *table, *item, *code, *filter;
        TCodeOffer offer;
    };
    const Case cases[] = {
        {"KZ55", "A0104", "1", "", TCodeOffer::Offered},
        {"KZ55", "A0104", "7", "", TCodeOffer::Unknown},
        {"KZ55", "A0104", "9", "", TCodeOffer::OutOfUse},
        {"KZ10", "C0604", "2", "", TCodeOffer::NotChoosable},  // grouping code
        {"KZ10", "C0604", "221", "", TCodeOffer::Unknown},     // not a code, whatever it sorts between
        {"KZ10", "C0604", "11", " CODE LIKE  '0%' ", TCodeOffer::NotChoosable},
        {"KZ10", "C0604", "09", " CODE LIKE  '0%' ", TCodeOffer::Offered},
        {"KZ10", "C0604", "11", "NO_SUCH_COLUMN = 1", TCodeOffer::Offered}, // a refused filter is left out
        {"D01", "C0301", "001.001", "", TCodeOffer::Offered},   // stored with a trailing blank
        {"D01", "C0301", "001", "", TCodeOffer::NotChoosable},  // not a unit that holds persons
        {"D01", "C0257", "001", "", TCodeOffer::Offered},
        {"D01", "C0257", "009", "", TCodeOffer::Unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodeOffer(db(), c.table, c.item, c.code, c.filter), c.offer)
            << c.table << " " << c.item << " " << c.code << " " << c.filter;
    // A refused filter inside the caller's transaction leaves it usable.
    db::Transaction transaction(db());
    EXPECT_EQ(CodeOffer(db(), "KZ10", "C0604", "11", "NO_SUCH_COLUMN = 1"), TCodeOffer::Offered);
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM KZ10 WHERE CODE = '11'").toInt(), 1);
    EXPECT_THROW(CodeOffer(db(), "KZ10; DROP TABLE KZ10", "C0604", "11"), db::Error);
}

} // namespace
