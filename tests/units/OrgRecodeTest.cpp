// Recoding a subtree: PRO_MODIFYORGCODE through the organisation card on a
// generated database. Every code below the unit follows, nothing else
// changes, and a failure half way changes nothing at all.
#include "support/TestCluster.h"
#include "support/ScriptedUi.h"

#include "context/User.h"
#include "demo/DemoData.h"
#include "rights/RunStructure.h"
#include "units/OrgCard.h"

#include <QRegularExpression>

using namespace records;

namespace {

// Tables holding unit codes; the transfer register is made here, as the
// standard database does not have it yet.
const QStringList dumpedTables = {
    "d01", "d05", "d16", "d30", "a01", "a02", "c01", "c02", "c03", "sys_operate", "sys_partymember_transfer"};

// Fixture on a freshly generated database of 40 units and 400 persons. It picks a unit with
// sub-units that hold persons, and a free code beside it. It adds transfer and operator rows
// inside and outside the subtree, so the dump shows exactly which codes move.
class OrgRecodeTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        DemoDataOptions options;
        options.units = 40;
        options.persons = 400;
        options.referenceDay = QDate(2024, 6, 1);
        DemoDataGenerator(db()).generate(options);
        // The structure is loaded only after the generated tables exist, because the card needs
        // it.
        run.load(db());
        // A unit with units below it, and a free section beside it.
        unit = db().scalar("SELECT p.D0107 FROM D01 p WHERE p.D0127 <> '' AND EXISTS "
                           "(SELECT 1 FROM D01 c WHERE c.D0127 = p.D0107 AND EXISTS "
                           "(SELECT 1 FROM A01 WHERE A0160 = c.D0107)) ORDER BY p.D0107 LIMIT 1")
                   .toString();
        ASSERT_FALSE(unit.isEmpty());
        const QString parent = db().scalar("SELECT D0127 FROM D01 WHERE D0107 = :U", {{":U", unit}}).toString();
        // Tries sections from 999 downwards and keeps the first code under the same parent that
        // D01 lacks; with 999 free, newCode is parent + ".999".
        for (int n = 999; n > 0 && newCode.isEmpty(); --n) {
            const QString candidate = parent + '.' + QString::number(n).rightJustified(3, '0');
            if (db().scalar("SELECT count(*) FROM D01 WHERE D0107 = :C", {{":C", candidate}}).toInt() == 0)
                newCode = candidate;
        }
        // The highest code strictly below the unit, used as a row inside the subtree.
        const QString below =
            db().scalar("SELECT max(D0107) FROM D01 WHERE D0107 LIKE :U || '.%'", {{":U", unit}}).toString();
        // p1 leaves the subtree for an outside unit, and p2 comes from outside into the unit
        // itself. After the recode one row has the new prefix and the other the exact new code,
        // which is why the later count expects 2.
        db::Query(db(), "INSERT INTO sys_partymember_transfer (partymemberid, comeoutorgname, receiveorgname, flag) "
                        "VALUES ('p1', :B, :O, '1'), ('p2', :O, :U, '3')")
            .bind({{":B", below}, {":O", outside()}, {":U", unit}})
            .exec();
        // Operator 7 belongs inside the subtree and operator 8 outside it, so only one operator
        // row must follow the recode.
        db::Query(
            db(), "INSERT INTO sys_operate(userid, userlog, partyorgid) VALUES (7, 'clerk', :B), (8, 'other', :O)")
            .bind({{":B", below}, {":O", outside()}})
            .exec();
    }
    // The highest unit code that is neither the unit nor below it.
    QString outside()
    {
        return db()
            .scalar("SELECT max(D0107) FROM D01 WHERE D0107 <> :U AND D0107 NOT LIKE :U || '.%'", {{":U", unit}})
            .toString();
    }
    // Every row of the tables as text, sorted.
    QStringList dump()
    {
        QStringList lines;
        for (const QString &table : dumpedTables)
            for (const QStringList &row : db::rowsAsText(db(), QString("SELECT '%1' || t::text FROM %1 t").arg(table)))
                lines << row.first();
        lines.sort();
        return lines;
    }
    QStringList recodedDump(QStringList lines)
    {
        // The old code as a whole value or the head of one, never inside another.
        const QRegularExpression old("(^[a-z0-9_]+\\(|[(,\"])" + QRegularExpression::escape(unit) + "(?=[.,)\"])");
        for (QString &line : lines)
            line.replace(old, "\\1" + newCode);
        lines.sort();
        return lines;
    }
    bool recodeOnTheCard()
    {
        TOrgCard card(db(), *run.Structure(), ui, nullptr, &user);
        TCardParameters parameters;
        parameters.key = unit;
        card.Open(parameters);
        // Only the last section changes, so the new code keeps the parent part; the queued Ok
        // answers any confirmation the card asks before recoding.
        card.SetCodeText(newCode.right(3));
        ui.answer(IUiService::Answer::Ok);
        const bool saved = card.Save();
        // The notice is read whether or not the save succeeded.
        notice = card.Notice();
        return saved;
    }
    // Binds :U and :N only when the query text uses them.
    int count(const QString &sql)
    {
        QVariantMap params;
        if (sql.contains(":U"))
            params.insert(":U", unit);
        if (sql.contains(":N"))
            params.insert(":N", newCode);
        return db().scalar(sql, params).toInt();
    }

    TRunStructure run;
    ScriptedUi ui;
    TUser user;
    TCardNotice notice;
    QString unit, newCode;
};

TEST_F(OrgRecodeTest, EveryCodeBelowTheUnitFollowsAndNothingElseChanges)
{
    const QStringList before = dump();
    const int units = count("SELECT count(*) FROM D01 WHERE D0107 = :U OR D0107 LIKE :U || '.%'");
    const int persons = count("SELECT count(*) FROM A01 WHERE A0160 LIKE :U || '.%'");
    const int branches = count("SELECT count(*) FROM C03 WHERE C0301 LIKE :U || '.%'");
    // Without sub-units and persons below the unit, the dump comparison would prove little.
    ASSERT_GT(units, 1);
    ASSERT_GT(persons, 0);
    user.PartyOrgID = unit;

    ASSERT_TRUE(recodeOnTheCard()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(ui.texts().last(), "代码修改成功！");
    EXPECT_EQ(notice.key, newCode);
    EXPECT_EQ(user.PartyOrgID, newCode);

    EXPECT_EQ(count("SELECT count(*) FROM D01 WHERE D0107 = :N OR D0107 LIKE :N || '.%'"), units);
    // No unit under the new code may still name a parent outside it.
    EXPECT_EQ(count("SELECT count(*) FROM D01 WHERE D0107 LIKE :N || '.%' AND D0127 NOT LIKE :N || '%'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM A01 WHERE A0160 LIKE :N || '.%'"), persons);
    EXPECT_EQ(count("SELECT count(*) FROM C03 WHERE C0301 LIKE :N || '.%'"), branches);
    EXPECT_EQ(count("SELECT count(*) FROM sys_operate WHERE partyorgid LIKE :N || '.%'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM sys_partymember_transfer WHERE comeoutorgname LIKE :N || '.%' "
                    "OR receiveorgname = :N"),
        2);
    // Exactly the codes changed: the dump before with the new prefix is the dump after.
    EXPECT_EQ(dump(), recodedDump(before));
    EXPECT_NE(dump(), before);
}

TEST_F(OrgRecodeTest, AFailureHalfWayChangesNothing)
{
    // C03 is recoded after A01 and A02 and before D01: its failure comes half way.
    db().exec("CREATE FUNCTION refuse_c03() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'injected failure'; END $$");
    // The trigger fails the first update of C03. Since A01 and A02 were already updated by then,
    // an unchanged dump shows that the whole recode was rolled back.
    db().exec("CREATE TRIGGER refuse_c03 BEFORE UPDATE ON c03 FOR EACH ROW EXECUTE FUNCTION refuse_c03()");
    const QStringList before = dump();
    user.PartyOrgID = unit;

    EXPECT_FALSE(recodeOnTheCard());
    EXPECT_TRUE(ui.texts().last().startsWith("代码修改出错！")) << ui.texts().last().toStdString();
    EXPECT_TRUE(ui.texts().last().contains("injected failure"));
    EXPECT_EQ(dump(), before);
    // The user's unit changes only when the recode succeeds.
    EXPECT_EQ(user.PartyOrgID, unit);

    // Called directly the routine fails as a whole too.
    EXPECT_THROW(db::Query(db(), "SELECT pro_modifyorgcode('D0107', :U, :N, '', '')")
                     .bind({{":U", unit}, {":N", newCode}})
                     .exec(),
        db::Error);
    EXPECT_EQ(dump(), before);
}

TEST_F(OrgRecodeTest, TheRoutineRefusesWhatItCannotDo)
{
    const QStringList before = dump();
    struct Case {
        QString key, oldCode, newCode;
    };
    // Four refused inputs: a key column other than D0107, a new code below the old one, the old
    // code "999.999", and an empty new code.
    for (const Case &c : std::vector<Case>{{"A0000", unit, newCode}, {"D0107", unit, unit + ".001"},
             {"D0107", "999.999", newCode}, {"D0107", unit, ""}}) {
        SCOPED_TRACE((c.key + ' ' + c.oldCode + " -> " + c.newCode).toStdString());
        EXPECT_THROW(db::Query(db(), "SELECT pro_modifyorgcode(:K, :O, :N, '', '')")
                         .bind({{":K", c.key}, {":O", c.oldCode}, {":N", c.newCode}})
                         .exec(),
            db::Error);
    }
    EXPECT_EQ(dump(), before);
}

} // namespace
