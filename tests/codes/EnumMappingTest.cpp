// Screen texts of the program's enumerations from SYS_ENUM_MAPPING.
#include "codes/EnumMapping.h"
#include "platform/Database.h"
#include "support/TestCluster.h"

#include <gtest/gtest.h>

using namespace codes;

namespace {

class EnumMappingTest : public DatabaseTest {};

TEST_F(EnumMappingTest, TypesAreReadInOrderAndTranslateBothWays)
{
    // The mapping is loaded by the first GetEnumMapping call; later calls return the same object,
    // checked by address.
    TUtilDBManager manager(db());
    const TEnumMapping &mapping = manager.GetEnumMapping();
    EXPECT_EQ(&manager.GetEnumMapping(), &mapping) << "loaded once";

    // Enums and texts of a type come back in the table's order.
    EXPECT_EQ(mapping.GetEnums("ownerType"), QStringList({"otCorvane", "otSelf", "otSuper"}));
    EXPECT_EQ(mapping.GetTexts("fieldType"), QStringList({"字符型", "整数型", "日期型", "逻辑型", "浮点型"}));
    EXPECT_EQ(mapping.GetEnums("Operator").size(), 13);
    EXPECT_EQ(mapping.GetEnums("operator"), mapping.GetEnums("Operator")) << "types compare without case";
    EXPECT_TRUE(mapping.GetEnums("noSuchType").isEmpty());

    struct Case {
        const char *type, *identifier, *text;
    };
    const Case cases[] = {
        {"Operator", "coEqual", "等于"},        {"operator", "coNotIn", "不属于"},
        {"Operator", "coLeftContain", "左包含"}, {"ownerType", "otSelf", "本级定义"},
        {"fieldType", "dbftDouble", "浮点型"},
        // Without a mapping row a value stays as it is.
        {"Operator", "coBetween", "coBetween"}, {"noSuchType", "otSelf", "otSelf"},
    };
    // Each case is checked in both directions. For a value with no row, or a type with none, both
    // directions return the input unchanged.
    for (const Case &c : cases) {
        EXPECT_EQ(mapping.EnumToText(c.type, c.identifier).toStdString(), c.text) << c.identifier;
        EXPECT_EQ(mapping.TextToEnum(c.type, QString::fromUtf8(c.text)).toStdString(), c.identifier) << c.text;
    }
}

TEST_F(EnumMappingTest, ANewTypeInTheTableIsPickedUpOnFirstLoad)
{
    // The rows go in with their ORDERNUM reversed, so "kA, kB" shows the order comes from ORDERNUM
    // and not from insertion. They are added before the manager exists, so its first load sees
    // them.
    db().exec(QStringLiteral("INSERT INTO SYS_ENUM_MAPPING (ENUMTYPE,ENUM,TEXT,ORDERNUM) VALUES "
                             "('zzKind','kB','乙',2),('zzKind','kA','甲',1)"));
    TUtilDBManager manager(db());
    EXPECT_EQ(manager.GetEnumMapping().GetEnums("ZZKIND"), QStringList({"kA", "kB"}));
    // ownerType still has its three entries: the new type's rows do not cut short the type read
    // before it.
    EXPECT_EQ(manager.GetEnumMapping().GetTexts("ownerType").size(), 3) << "the type before it is complete";
}

} // namespace
