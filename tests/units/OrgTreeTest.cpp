// The organisation tree reader and the unit code rules, against the demo
// units and a few units added with awkward codes.
#include "support/RecordsFixture.h"

#include "codes/ui/FastTreeView.h"
#include "units/OrgTree.h"
#include "units/ui/OrgTreeView.h"

#include <set>

namespace {

// Collects the codes in the order the reader returns them, so the tests compare order as well as
// content.
QStringList codesOf(const std::vector<records::TOrgNode> &nodes)
{
    QStringList codes;
    for (const records::TOrgNode &node : nodes)
        codes << node.code;
    return codes;
}

} // namespace

class OrgTreeTest : public RecordsTest {
protected:
    // The name is 单位 plus the trimmed code, while the code itself is stored as given, trailing
    // blanks included.
    void addUnit(const QString &code, const QString &parent, const QString &type = QStringLiteral("631"))
    {
        db::Query(db(), QStringLiteral("INSERT INTO D01(D0107, D0127, D0101, D0121) VALUES(:C, :P, :N, :T)"))
            .bind(QStringLiteral(":C"), code)
            .bind(QStringLiteral(":P"), parent)
            .bind(QStringLiteral(":N"), QStringLiteral("单位") + code.trimmed())
            .bind(QStringLiteral(":T"), type)
            .exec();
    }
    QStringList allCodes()
    {
        QStringList codes;
        for (const QStringList &row : db::rowsAsText(db(), QStringLiteral("SELECT D0107 FROM D01")))
            codes << row[0];
        return codes;
    }
    // Returns the lowest unit code whose parent is null or blank, trimmed.
    QString topUnit()
    {
        return db().scalar(QStringLiteral("SELECT trim(D0107) FROM D01 WHERE coalesce(trim(D0127), '') = '' "
                                          "ORDER BY D0107 LIMIT 1")).toString();
    }
};

TEST_F(OrgTreeTest, EachScopeHoldsItsUnitAndTheUnitsBelowItWithTheirStoredValues)
{
    // Codes exactly as stored, without trimming.
    const QStringList all = allCodes();
    ASSERT_GE(all.size(), 3);
    for (const QString &scope : all) {
        const std::vector<records::TOrgNode> nodes = records::ReadOrgTree(db(), scope);
        QStringList expected;
        // A unit is in a scope when its code equals the scope or starts with the scope and a dot.
        // For example, scope X holds X.001 but not X01.
        for (const QString &code : all)
            if (code == scope || code.startsWith(scope + u'.'))
                expected << code;
        // The reader must return the codes sorted, with the scope unit first.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(codesOf(nodes), expected) << scope.toStdString();
        ASSERT_FALSE(nodes.empty());
        EXPECT_EQ(nodes.front().code, scope);
        for (const records::TOrgNode &node : nodes) {
            // Parent, name and type must equal the stored columns untouched.
            const QStringList row = db::rowsAsText(db(), QStringLiteral("SELECT D0127, D0101, D0121 FROM D01 "
                                                                        "WHERE D0107 = :C"),
                                                   {{QStringLiteral(":C"), node.code}})
                                        .at(0);
            EXPECT_EQ((QStringList{node.parent, node.name, node.type}), row) << node.code.toStdString();
        }
    }
    QStringList sortedAll = all;
    std::sort(sortedAll.begin(), sortedAll.end());
    // An empty scope reads every unit, sorted by code.
    EXPECT_EQ(codesOf(records::ReadOrgTree(db(), QString())), sortedAll);
}

TEST_F(OrgTreeTest, WildcardsInAScopeMatchOnlyThemselvesAndTrailingBlanksAreIgnored)
{
    // These units hold %, _ and a backslash in their codes. One is stored with trailing blanks,
    // Q%12 has a longer last section, and QX1 and QY1.001 are what Q%1 or Q_1 would reach if they
    // were read as patterns.
    addUnit(QStringLiteral("Q%1"), QString(), QStringLiteral("121"));
    addUnit(QStringLiteral("Q%1.001   "), QStringLiteral("Q%1"));
    addUnit(QStringLiteral("QX1"), QString(), QStringLiteral("121"));
    addUnit(QStringLiteral("Q_1"), QString(), QStringLiteral("121"));
    addUnit(QStringLiteral("QY1.001"), QString());
    addUnit(QStringLiteral("Q\\1"), QString(), QStringLiteral("121"));
    addUnit(QStringLiteral("Q%12"), QString(), QStringLiteral("121"));

    // A scope is a whole code: its wildcards stand for themselves, and a
    // longer last section (Q%12) is another unit.
    const struct {
        const char *scope;
        QStringList expected;
    } cases[] = {
        {"Q%1", {QStringLiteral("Q%1"), QStringLiteral("Q%1.001")}},
        {"Q%1 ", {QStringLiteral("Q%1"), QStringLiteral("Q%1.001")}},
        {"Q_1", {QStringLiteral("Q_1")}},
        {"Q\\1", {QStringLiteral("Q\\1")}},
        {"Q%1.001", {QStringLiteral("Q%1.001")}},
        {"Q%", {}},
        {"Q_", {}},
        {"%", {}},
        {"_", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(codesOf(records::ReadOrgTree(db(), QString::fromUtf8(c.scope))), c.expected) << c.scope;

    // The stored code carries trailing blanks, but the reader returns it without them.
    const auto blanked = records::ReadOrg(db(), QStringLiteral("Q%1.001"));
    ASSERT_TRUE(blanked.has_value());
    EXPECT_EQ(blanked->code, QStringLiteral("Q%1.001"));
    EXPECT_EQ(blanked->parent, QStringLiteral("Q%1"));
    // A trailing blank in the asked code is ignored, while Q% finds nothing.
    EXPECT_TRUE(records::OrgCodeExists(db(), QStringLiteral("Q%1.001 ")));
    EXPECT_FALSE(records::OrgCodeExists(db(), QStringLiteral("Q%")));
    // Q_1.001 does not reach Q%1.001.
    EXPECT_FALSE(records::ReadOrg(db(), QStringLiteral("Q_1.001")).has_value());
}

TEST_F(OrgTreeTest, TheFilledViewHangsEveryUnitUnderItsParentBelowTheScopeUnit)
{
    const QString top = topUnit();
    const std::vector<records::TOrgNode> nodes = records::ReadOrgTree(db(), top);
    TFastTreeView view;
    for (int fill = 0; fill < 2; ++fill) { // a second fill replaces the first
        FillOrgTree(view, nodes, records::RootParentOf(nodes, top));
        const codes::TNodeTreeModel &tree = view.Tree();
        // Every node read is placed and none is left queued, on the first fill and on the second.
        EXPECT_EQ(tree.NodeCount(), int(nodes.size()));
        EXPECT_EQ(tree.QueuedCount(), 0);
        // The tree has a single root, the scope unit, and it is shown expanded.
        ASSERT_EQ(tree.rowCount(), 1);
        EXPECT_EQ(tree.Id(tree.index(0, 0)), top);
        EXPECT_TRUE(view.isExpanded(tree.index(0, 0)));
        for (const records::TOrgNode &node : nodes) {
            const QModelIndex index = tree.FindNode(node.code);
            ASSERT_TRUE(index.isValid()) << node.code.toStdString();
            EXPECT_EQ(index.data().toString(), node.name);
            EXPECT_EQ(tree.Kind(index), node.type);
            // Below the root, each node hangs under the item of its stored parent.
            if (node.code != top) {
                EXPECT_EQ(tree.Id(index.parent()), node.parent);
            }
        }
    }

    // A lower scope is rooted at its own unit, under that unit's parent.
    const records::TOrgNode lower = nodes.back();
    const std::vector<records::TOrgNode> branch = records::ReadOrgTree(db(), lower.code);
    // For this scope the root's parent is the scope unit's own stored parent.
    EXPECT_EQ(records::RootParentOf(branch, lower.code), lower.parent);
    FillOrgTree(view, branch, records::RootParentOf(branch, lower.code));
    EXPECT_EQ(view.Tree().NodeCount(), int(branch.size()));
    EXPECT_EQ(view.IdAt(0), lower.code);
}

TEST_F(OrgTreeTest, OnlyBranchesGroupsAndUnestablishedUnitsHoldPersons)
{
    const struct {
        const char *type;
        bool holds;
    } cases[] = {{"631", true}, {"632", true}, {"711", true}, {"799", true}, {"631 ", true}, {"121", false},
                 {"611", false}, {"621", false}, {"63", false}, {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(records::HoldsPersons(QString::fromUtf8(c.type)), c.holds) << c.type;

    // Every demo unit with persons is of a holding type.
    for (const QStringList &row : db::rowsAsText(db(), QStringLiteral("SELECT DISTINCT D0121 FROM D01 "
                                                                      "WHERE D0107 IN (SELECT A0160 FROM A01)")))
        EXPECT_TRUE(records::HoldsPersons(row[0])) << row[0].toStdString();
}

TEST_F(OrgTreeTest, AnExtensionIsThreeCharactersWithoutDotsQuotesOrBlanks)
{
    const struct {
        const char *extension;
        bool valid;
    } cases[] = {{"001", true}, {"A9z", true}, {"党组织", true}, {"%_1", true}, {"01", false}, {"0001", false},
                 {"", false},   {"0.1", false}, {"0'1", false}, {"0\"1", false}, {"0 1", false}, {"01 ", false},
                 {"\t01", false}};
    for (const auto &c : cases)
        EXPECT_EQ(records::IsValidExtensionCode(QString::fromUtf8(c.extension)), c.valid) << c.extension;
}

TEST_F(OrgTreeTest, AnExtendedCodeIsOfferedOnlyWhenValidAndFree)
{
    const QString top = topUnit();
    // The top unit's lowest child gives an extension already taken; for example, top X with child
    // X.001 gives 001.
    const QString child = db().scalar(QStringLiteral("SELECT trim(D0107) FROM D01 WHERE trim(D0127) = :P "
                                                     "ORDER BY D0107 LIMIT 1"),
                                      {{QStringLiteral(":P"), top}}).toString();
    ASSERT_TRUE(child.startsWith(top + QLatin1Char('.')));
    const QString taken = child.mid(top.size() + 1);
    ASSERT_EQ(taken.size(), 3);
    // This unit is named as parent by no other unit, so any extension under it is free; its own
    // last three characters serve as one.
    const QString leaf = db().scalar(QStringLiteral("SELECT trim(D0107) FROM D01 u WHERE NOT EXISTS "
                                                    "(SELECT 1 FROM D01 c WHERE trim(c.D0127) = trim(u.D0107)) "
                                                    "ORDER BY D0107 LIMIT 1")).toString();
    const QString leafSection = leaf.right(3);

    // An empty expected code means nothing is offered: the extension is taken or invalid, or there
    // is no unit.
    const struct {
        QString unit;
        QString extension;
        QString expected;
    } cases[] = {
        {top, QStringLiteral("998"), top + QStringLiteral(".998")},
        {top, taken, QString()},
        {top, QStringLiteral("98"), QString()},
        {top, QStringLiteral("9.8"), QString()},
        {QString(), QStringLiteral("998"), QString()},
        {leaf, leafSection, leaf + QLatin1Char('.') + leafSection},
    };
    for (const auto &c : cases)
        EXPECT_EQ(records::FreeExtendedCode(db(), c.unit, c.extension), c.expected)
            << c.unit.toStdString() << " " << c.extension.toStdString();
}

TEST_F(OrgTreeTest, AUnitsMembersAreItsProbationaryAndFullMembersByName)
{
    // Two persons' A0160 gain two trailing blanks, while the expected lists below still compare
    // A0160 exactly as stored.
    db().exec(QStringLiteral("UPDATE A01 SET A0160 = A0160 || '  ' WHERE A0000 IN "
                             "(SELECT A0000 FROM A01 ORDER BY A0000 LIMIT 2)"));
    int listed = 0;
    for (const QStringList &unit : db::rowsAsText(db(), QStringLiteral("SELECT D0107 FROM D01"))) {
        std::vector<std::pair<QString, QString>> expected;
        // Expected members have A0160 equal to the unit's code and A0159 equal to 4 or 5.
        for (const QStringList &row : db::rowsAsText(db(), QStringLiteral("SELECT A0101, A0000, A0159, A0160 FROM A01")))
            if (row[3] == unit[0] && (row[2] == QLatin1String("4") || row[2] == QLatin1String("5")))
                expected.emplace_back(row[0], row[1]);
        const std::vector<records::TUnitMember> members = records::ReadUnitMembers(db(), unit[0]);
        std::vector<std::pair<QString, QString>> got;
        for (const records::TUnitMember &m : members)
            got.emplace_back(m.name, m.id);
        // The sets must match and so must the sizes, so no member is listed twice.
        EXPECT_EQ(std::set(got.begin(), got.end()), std::set(expected.begin(), expected.end()));
        EXPECT_EQ(got.size(), expected.size());
        for (std::size_t i = 1; i < got.size(); ++i) // ordered by name the way the server collates
            EXPECT_TRUE(db().scalar(QStringLiteral("SELECT CAST(:A AS varchar) <= CAST(:B AS varchar)"),
                                    {{QStringLiteral(":A"), got[i - 1].first}, {QStringLiteral(":B"), got[i].first}})
                            .toBool());
        listed += int(got.size());
    }
    // Summed over all units, the listed count must equal the number of persons with A0159 4 or 5,
    // so no one is left out of every unit.
    EXPECT_EQ(listed, db().scalar(QStringLiteral("SELECT count(*) FROM A01 WHERE A0159 IN ('4','5')")).toInt());
}
