// A small organisation for the transfer register: a city committee with a
// branch and a county committee (with its branch and a party group below),
// a second city committee, and two broken chains (a missing parent, a
// cycle); members in the branches with their branch records.
#pragma once

#include "platform/Database.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "membership/TransferRegister.h"

#include <QDate>
#include <gtest/gtest.h>

namespace transfertest {

inline std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

inline const QString kCity = QStringLiteral("001"); // 中共甲市委员会, managing
inline const QString kCityBranch = QStringLiteral("001.001"); // 甲市第一支部
inline const QString kCounty = QStringLiteral("001.002"); // 中共乙县委员会, managing
inline const QString kCountyBranch = QStringLiteral("001.002.001");
inline const QString kGroup = QStringLiteral("001.002.001.001");
inline const QString kOtherCity = QStringLiteral("002");
inline const QString kOtherBranch = QStringLiteral("002.001");

inline const workflows::TTransferUser kSystem{kCity, true};
inline const workflows::TTransferUser kCityUser{kCity, false};
inline const workflows::TTransferUser kCountyUser{kCounty, false};

// Days from the database's today as "YYYY-MM-DD" (the register's last valid day).
inline QString validUntil(db::Connection &connection, int days)
{
    return connection
        .scalar(QStringLiteral("SELECT to_char(current_date + CAST(:DAYS AS integer),'YYYY-MM-DD')"), {{"DAYS", days}})
        .toString();
}

class TransferRegisterTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        db().exec(
            QStringLiteral("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES"
                           "('001','中共甲市委员会','121',''),('001.001','甲市第一支部','631','001'),"
                           "('001.002','中共乙县委员会','611','001'),('001.002.001','乙县第一支部','631','001.002'),"
                           "('001.002.001.001','乙县第一党小组','711','001.002.001'),"
                           "('002','中共丙市委员会','121',''),('002.001','丙市第一支部','631','002'),"
                           "('008.001','无上级支部','631','008'),"
                           "('009','循环支部甲','631','009.001'),('009.001','循环支部乙','632','009')"));
        wang = person(QStringLiteral("王芳"), QStringLiteral("5"), kCountyBranch);
        li = person(QStringLiteral("李强"), QStringLiteral("4"), kCountyBranch);
        zhao = person(QStringLiteral("赵敏"), QStringLiteral("5"), kOtherBranch);
    }

    QString person(const QString &name, const QString &status, const QString &unit)
    {
        const QString key = QStringLiteral("P-%1").arg(++m_persons);
        const QVariantMap values{{"KEY", key}, {"NAME", name}, {"STATUS", status}, {"UNIT", unit}};
        db::Query(db(), "INSERT INTO A01(A0000,A0101,A0159,A0160) VALUES(:KEY,:NAME,:STATUS,:UNIT)")
            .bind(values)
            .exec();
        db::Query(
            db(), "INSERT INTO C03(A0000,C0301,C0304,C0307,C0317,C0321) VALUES(:KEY,:UNIT,'20100701','001','','')")
            .bind(values)
            .exec();
        return key;
    }

    // The transfer out of the network way, for a user of the unit: the
    // departure is recorded and the register row added.
    void transferOut(const QString &key, const QString &userUnit, const QString &receivingUnit, int validDays = 90)
    {
        db::Query(db(), "UPDATE C03 SET C0317='20240301',C0321='211',C0327='新单位' WHERE A0000=:KEY")
            .bind("KEY", key)
            .exec();
        workflows::TTransferRecord record;
        record.personKey = key;
        record.personName = item("A01", "A0101", key);
        record.sendingCaption = QStringLiteral("乙县第一支部");
        record.receivingUnit = receivingUnit;
        record.receivingCaption =
            db().scalar("SELECT D0101 FROM D01 WHERE D0107=:U", {{"U", receivingUnit}}).toString();
        record.fileName = record.personName + QStringLiteral("_转出信息20240301");
        record.usableDate = validUntil(db(), validDays);
        record.personStatus = item("A01", "A0159", key);
        record.outDate = QStringLiteral("20240301");
        workflows::TDataManager(db()).AddTransfer(record, userUnit);
    }

    // A row written directly in a given state (sending county, receiving city).
    void row(const QString &key, const QString &flag, const QString &usable = QStringLiteral("2999-12-31"),
        const QString &sending = kCounty, const QString &receiving = kOtherCity)
    {
        db::Query(db(),
            "INSERT INTO SYS_PARTYMEMBER_TRANSFER(PARTYMEMBERID,PARTYMEMBERNAME,COMEOUTORGNAME,"
            "COMEOUTORGCAPTION,RECEIVEORGNAME,RECEIVEORGCAPTION,USABLEDATE,PERSONSTATUS,OUTDATE,PARTYTYPE,"
            "FLAG,OLDOUTDATE,OLDOUTTYPE,RECEIVEDATE) SELECT A0000,A0101,:SENDING,:SENDINGCAPTION,:RECEIVING,"
            ":RECEIVINGCAPTION,:USABLE,A0159,'20240301',:PARTYTYPE,:FLAG,'','','' FROM A01 WHERE A0000=:KEY")
            // "0" is a branch's request; a committee's own would be moved on to "1".
            .bind({{"KEY", key}, {"FLAG", flag}, {"PARTYTYPE", flag == QLatin1String("0") ? "0" : "1"},
                {"USABLE", usable}, {"SENDING", sending}, {"RECEIVING", receiving},
                {"SENDINGCAPTION", firstBranchOf(sending)}, {"RECEIVINGCAPTION", firstBranchOf(receiving)}})
            .exec();
        db::Query(db(), "UPDATE C03 SET C0317='20240301',C0321='211',C0327='新单位' WHERE A0000=:KEY")
            .bind("KEY", key)
            .exec();
    }

    // The captions of a row: the first branch of the committee.
    QString firstBranchOf(const QString &committee)
    {
        return db()
            .scalar("SELECT D0101 FROM D01 WHERE D0127 = :C AND D0121 = '631' ORDER BY D0107", {{"C", committee}})
            .toString();
    }

    QString item(const QString &table, const QString &column, const QString &key)
    {
        return db()
            .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE A0000 = :KEY").arg(column, table), {{"KEY", key}})
            .toString()
            .trimmed();
    }
    // The register row's FLAG, or "gone".
    QString flag(const QString &key)
    {
        const QVariant value =
            db().scalar("SELECT FLAG FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:KEY", {{"KEY", key}});
        return value.isNull() ? QStringLiteral("gone") : value.toString();
    }
    // The person's departure as "C0317/C0321/C0327" (NULL as "-").
    QString departure(const QString &key)
    {
        return db()
            .scalar("SELECT coalesce(C0317,'-')||'/'||coalesce(C0321,'-')||'/'||coalesce(C0327,'-') "
                    "FROM C03 WHERE A0000=:KEY",
                {{"KEY", key}})
            .toString();
    }
    QStringList names(const std::vector<workflows::TTransferRow> &rows)
    {
        QStringList result;
        for (const auto &r : rows)
            result << r.name;
        return result;
    }

    QString wang, li, zhao;
    ScriptedUi ui;

private:
    int m_persons = 0;
};

} // namespace transfertest
