// The person cards' fixture: a unit of its own holding SORTIDs 3 (a full
// member), 7 (a former member) and 20 (an applicant), the codes a demo
// member holds, and cards with the required items filled.
#pragma once

#include "support/RecordsFixture.h"

#include "membership/PersonCard.h"
#include "rules/RecordSetRules.h"

using namespace records;

class PersonCardTest : public RecordsTest {
protected:
    // A fresh unit of type '631' is hung below the first unit by code, so the fixture's persons
    // share it with no one. The three persons set the SORTIDs the tests expect a new person to
    // follow.
    void SetUp() override
    {
        RecordsTest::SetUp();
        rules = std::make_unique<TRecordRules>(db());
        // The ASSERT needs a database that already holds units.
        const QString parent = db().scalar("SELECT D0107 FROM D01 ORDER BY D0107 LIMIT 1").toString();
        ASSERT_FALSE(parent.isEmpty());
        unit = parent + ".Z01";
        runSql("INSERT INTO D01 (D0107, D0127, D0101, D0121, D0123) VALUES (:U, :P, '卡片测试支部', '631', '1')",
            {{":U", unit}, {":P", parent}});
        // SORTID 3 a full member, 7 a former member, 20 an applicant.
        for (const auto &[key, status, sort] : std::vector<std::tuple<QString, QString, int>>{
                 {"CARD-FULL", "5", 3}, {"CARD-GONE", "6", 7}, {"CARD-APPLICANT", "1", 20}})
            runSql("INSERT INTO A01 (A0000, A0101, A0160, A0159, SORTID) VALUES (:K, '既有', :U, :S, :N)",
                {{":K", key}, {":U", unit}, {":S", status}, {":N", sort}});
        // Codes a demo member holds, so the new person passes the code rules.
        demo = Member("C03");
        // Without a member holding a C03 row there are no codes to copy, and every test would fail
        // on the code checks.
        ASSERT_FALSE(demo.isEmpty());
        for (const QString &item : {"A0104", "A0117", "A0111"})
            codesOf.insert(item, db().scalar(QString("SELECT %1 FROM A01 WHERE A0000 = :K").arg(item), {{":K", demo}}));
        codesOf.insert("C0211", db().scalar("SELECT C0211 FROM C02 WHERE A0000 = :K", {{":K", demo}}));
        // The branch code is fixed at '001', and the education code may be anything but '9', which
        // a test gives its own handling.
        codesOf.insert("C0307", "001");
        codesOf.insert("A0801", db().scalar("SELECT A0801 FROM A08 WHERE A0801 <> '9' LIMIT 1"));
    }

    // A new card takes the unit code, an existing one the person's key; the business name follows
    // the card's kind.
    std::unique_ptr<TPersonCard> openCard(
        TPersonCardKind kind, TCardMode mode, const QString &unitOrKey, IRecordLog *log = nullptr)
    {
        auto card = std::make_unique<TPersonCard>(kind, db(), *run.Structure(), ui, *rules, log);
        TCardParameters parameters;
        parameters.mode = mode;
        (mode == TCardMode::New ? parameters.unitCode : parameters.key) = unitOrKey;
        parameters.business = kind == TPersonCardKind::Member ? "PartyMember" : "ApplyPartyMember";
        card->Open(parameters);
        return card;
    }
    // A new member with the required items only.
    std::unique_ptr<TPersonCard> newMember(const QString &name = "欧阳明", IRecordLog *log = nullptr)
    {
        auto card = openCard(TPersonCardKind::Member, TCardMode::New, unit, log);
        for (const auto &[item, value] :
            std::vector<std::pair<QString, QVariant>>{{"A0101", name}, {"A0104", codesOf["A0104"]},
                {"A0117", codesOf["A0117"]}, {"A0184", "11010519850315123X"}, {"A0111", codesOf["A0111"]},
                {"A0801", codesOf["A0801"]}, {"A0804", "20030901"}, {"A9811", "011"}, {"C0201A", "20200101"},
                {"C0211", codesOf["C0211"]}, {"C0304", "20200101"}, {"C0307", codesOf["C0307"]}})
            EXPECT_TRUE(card->Row().SetValue(item, value)) << item.toStdString();
        return card;
    }
    // The age check compares the two dates: born 19950101 and applied 20100101 is 15 years and
    // passes, applied 20090101 is 14 and is refused.
    std::unique_ptr<TPersonCard> newApplicant(const QString &born, const QString &applied)
    {
        auto card = openCard(TPersonCardKind::Applicant, TCardMode::New, unit);
        for (const auto &[item, value] :
            std::vector<std::pair<QString, QVariant>>{{"A0101", "申请人"}, {"A0104", codesOf["A0104"]},
                {"A0117", codesOf["A0117"]}, {"A0107A", born}, {"A0111", codesOf["A0111"]}, {"A0801", codesOf["A0801"]},
                {"A0804", "20030901"}, {"A9811", "011"}, {"C0101", applied}})
            EXPECT_TRUE(card->Row().SetValue(item, value)) << item.toStdString();
        return card;
    }
    // Colon-prefixed parameter names match the placeholders of the fixture's SQL.
    void runSql(const QString &sql, const QVariantMap &params) { db::Query(db(), sql).bind(params).exec(); }
    int rows(const QString &table, const QString &key) { return RowCount(table, "A0000", key); }
    QString text(const QString &sql, const QString &key)
    {
        return db().scalar(sql, {{":K", key}}).toString().trimmed();
    }

    std::unique_ptr<TRecordRules> rules;
    QString unit, demo;
    QHash<QString, QVariant> codesOf;
};
