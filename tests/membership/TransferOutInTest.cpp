// Transfers out and in between two databases of the test cluster: a person's
// package written by the first, received by the second, the rows compared
// set by set; the refusals; failures of the package and of the database
// that must leave both databases and the folder as they were; the placement
// of register rows.
#include "support/RecordsFixture.h"

#include "membership/TransferIn.h"
#include "membership/TransferOut.h"
#include "packages/Package.h"
#include "packages/RecordSetFile.h"
#include "platform/AppError.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace workflows;

namespace {

// Converts to UTF-8 so that QString values can be compared with char literals and streamed into
// gtest messages.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// The message of the svc::TAppError the call throws; "" (and a failure) otherwise.
template <class F>
QString refusal(F &&call)
{
    // Only svc::TAppError is caught. Any other exception passes through to the test, and a call
    // that throws nothing records a failure and returns an empty string.
    try {
        call();
    } catch (const svc::TAppError &error) {
        return error.message();
    }
    ADD_FAILURE() << "nothing was refused";
    return {};
}

// The departure date used in every input(). It also appears in the expected package names.
const QString kDate = QStringLiteral("20240301");

// The receiving installation: a committee, a branch with its unit
// information, a party group below it without its own, and a committee of
// another type that receives nobody.
void fillReceivingUnits(db::Connection &c)
{
    // D0127 links each unit to its parent: 501 has none, and 501.001 and 501.002 hang from it.
    // 501.001.001 hangs from 501.001.
    c.exec(QStringLiteral("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES "
                          "('501','中共接收市委员会','121',''),('501.001','接收第一支部','631','501'),"
                          "('501.001.001','接收第一党小组','711','501.001'),('501.002','接收县委','611','501')"));
    // Only the branch gets a D16 row. The tests expect the party group below it to be placed with
    // this same unit name.
    c.exec(QStringLiteral("INSERT INTO D16(D0107,D1601A) VALUES ('501.001','接收机械厂')"));
}

class TransferOutInTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Each test gets its own second database from the cluster, filled with the receiving
        // units.
        m_second = TestCluster::instance().createDatabase();
        second = std::make_unique<db::Connection>(TestCluster::instance().settings(m_second));
        fillReceivingUnits(*second);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // The connection is closed before the drop, because PostgreSQL will not drop a database
        // that still has a session open on it.
        second.reset();
        TestCluster::instance().dropDatabase(m_second);
        RecordsTest::TearDown();
    }

    // out() works on the fixture's database and in() on the second one, both through the same
    // views. Each call builds a new object.
    TComeOut out() { return TComeOut(db(), *run.Views()); }
    TReceivePartyMember in() { return TReceivePartyMember(*second, *run.Views()); }

    // The departure type "211", kDate and the new unit's name. receivingUnit and validDays are
    // left at their defaults, which the file tests do not need.
    TTransferOutInput input() const { return {QStringLiteral("211"), kDate, QStringLiteral("接收市委")}; }
    // Placement defaults to the party group 501.001.001, with type "111" and the date 20240305.
    TPlacementInput placement(const QString &branch = QStringLiteral("501.001.001")) const
    {
        return {branch, QStringLiteral("111"), QStringLiteral("20240305")};
    }

    TTransferPerson person(const QString &key)
    {
        // A key that ReadPerson does not find fails the expectation, but a default TTransferPerson
        // is returned so the test can go on.
        const auto found = out().ReadPerson(key);
        EXPECT_TRUE(found.has_value()) << utf8(key);
        return found.value_or(TTransferPerson{});
    }
    QString applicant()
    {
        // The lowest key whose A0159 is '1', '2' or '3'. The tests use this person as an
        // applicant.
        return db().scalar("SELECT A0000 FROM A01 WHERE A0159 IN ('1','2','3') ORDER BY A0000 LIMIT 1").toString();
    }

    // The person's rows of every person set, as text of every item of the
    // set but those a transfer writes, per table.
    QMap<QString, QStringList> rowsOf(db::Connection &c, const QString &key)
    {
        // Columns a transfer or a placement writes are left out; names are lowercased before the
        // lookup. Computed fields are left out too, so the two databases can be compared on what
        // travels.
        static const QStringList placed = {
            "a0159", "a0160", "a0162", "c0301", "c0304", "c0307", "c0317", "c0321", "c0323", "c0327"};
        QMap<QString, QStringList> rows;
        for (const QString &table : PersonSets(*run.Views())) {
            const meta::TDBTable *set = run.Structure()->FindTable(table);
            QStringList columns;
            for (int f = 0; f < set->FieldCount(); ++f)
                if (!placed.contains(set->Field(f)->FieldName.toLower())
                    && !dynamic_cast<const meta::TComputeDBField *>(set->Field(f)))
                    columns << QStringLiteral("COALESCE(%1::text,'<null>')").arg(set->Field(f)->FieldName);
            // ORDER BY 1 sorts the joined rows, so the comparison does not depend on row order. A
            // table where the person has no rows gets no key in the map.
            for (const QStringList &row : db::rowsAsText(c,
                     QStringLiteral("SELECT concat_ws('|',%1) FROM %2 WHERE A0000 = :KEY ORDER BY 1")
                         .arg(columns.join(u','), table),
                     {{"KEY", key}}))
                rows[table] << row.value(0);
        }
        return rows;
    }
    int personRows(db::Connection &c, const QString &key)
    {
        int count = 0;
        // Sums the person's rows over all person sets. Zero means no trace of the person is left
        // in that database.
        for (const QString &table : PersonSets(*run.Views()))
            count += c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE A0000 = :KEY").arg(table), {{"KEY", key}})
                         .toInt();
        return count;
    }
    QString value(db::Connection &c, const QString &sql, const QString &key)
    {
        // Trims the value, so that padded columns compare with plain literals.
        return c.scalar(sql, {{"KEY", key}}).toString().trimmed();
    }
    // Lists files and folders alike, without "." and "..".
    QStringList files() const { return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    // A member with rows in several sets besides A01 and C03.
    QString richMember()
    {
        // Takes the lowest member key with A0159 of '4' or '5' that also has A08 and C03 rows. The
        // A02 row added below brings the member to at least four sets.
        const QString key =
            db().scalar("SELECT A0000 FROM A01 WHERE A0159 IN ('4','5') AND A0000 IN (SELECT A0000 FROM A08) "
                        "AND A0000 IN (SELECT A0000 FROM C03) ORDER BY A0000 LIMIT 1")
                .toString();
        EXPECT_FALSE(key.isEmpty());
        db::Query(db(), "INSERT INTO A02(A0000,A0217,A0243) VALUES(:KEY,'车间主任','20200101')")
            .bind("KEY", key)
            .exec();
        return key;
    }

    QTemporaryDir folder;
    std::unique_ptr<db::Connection> second;

private:
    QString m_second;
};

TEST_F(TransferOutInTest, MemberGoesOutByFileAndComesInWithEveryRow)
{
    const QString key = richMember();
    const QMap<QString, QStringList> before = rowsOf(db(), key);
    const QString status = person(key).status;
    // before.size() counts the tables in which the member has rows.
    ASSERT_GE(before.size(), 4) << "the member has rows in A01, A02, A08 and C03";

    const auto written = out().TransferByFile({person(key)}, input(), folder.path());
    ASSERT_EQ(written.size(), 1u);
    const QString name = value(db(), "SELECT A0101 FROM A01 WHERE A0000=:KEY", key);
    // The package is named from the person's A0101, the text "_转出信息" and the date, with a .rar
    // extension. It is the only entry in the folder.
    EXPECT_EQ(files(), QStringList{name + QStringLiteral("_转出信息20240301.rar")});
    // After the file transfer, the sender has A0159 "6" and C03 holds the date, the type and the
    // new unit's name.
    EXPECT_EQ(value(db(), "SELECT A0159 FROM A01 WHERE A0000=:KEY", key), "6");
    EXPECT_EQ(value(db(), "SELECT C0317||'/'||C0321||'/'||C0327 FROM C03 WHERE A0000=:KEY", key),
        QStringLiteral("20240301/211/接收市委"));

    TReceivePartyMember receive = in();
    // false opens the package as a member's package; the applicant test passes true.
    receive.Open(written[0].path, false);
    EXPECT_EQ(receive.Person().name, name);
    receive.Receive(placement());

    // Every set of the member's view travels; a set only applicants show (C01) does not.
    const QStringList carried = packages::TOpenedPackage(written[0].path).Tables();
    EXPECT_TRUE(carried.contains("A02") && carried.contains("A08") && carried.contains("C03"))
        << utf8(carried.join('+'));
    const QMap<QString, QStringList> after = rowsOf(*second, key);
    // Only the tables that travelled are compared, each on the columns a transfer does not write.
    for (const QString &table : carried)
        EXPECT_EQ(after.value(table).join('\n'), before.value(table).join('\n')) << utf8(table);
    // The receiver places the person at the party group, takes A0162 from the branch's D16 row and
    // keeps the status the sender had before the transfer.
    EXPECT_EQ(value(*second, "SELECT A0160||'/'||A0162||'/'||A0159 FROM A01 WHERE A0000=:KEY", key),
        QStringLiteral("501.001.001/接收机械厂/") + status);
    EXPECT_EQ(value(*second, "SELECT C0301||'/'||C0304||'/'||C0307 FROM C03 WHERE A0000=:KEY", key),
        QStringLiteral("501.001.001/20240305/111"));
}

TEST_F(TransferOutInTest, ApplicantTransferredOutIsInNoPersonTable)
{
    const QString key = applicant();
    ASSERT_GT(personRows(db(), key), 0);
    const auto written = out().TransferByFile({person(key)}, input(), folder.path());
    ASSERT_EQ(written.size(), 1u);
    // Sending an applicant removes all of that person's rows from the sender's person sets.
    EXPECT_EQ(personRows(db(), key), 0);

    // Its package is an applicant's: the member screen refuses it, the applicant screen takes it.
    TReceivePartyMember receive = in();
    // Opening the applicant's package as a member's is refused and leaves the receiver not open.
    // Opening with true accepts it, and it can be placed at the branch 501.001.
    EXPECT_EQ(
        refusal([&] { receive.Open(written[0].path, false); }), QStringLiteral("选择的不是党员转入信息包，请重新选择"));
    EXPECT_FALSE(receive.IsOpen());
    receive.Open(written[0].path, true);
    receive.Receive(placement(QStringLiteral("501.001")));
    EXPECT_EQ(value(*second, "SELECT A0160||'/'||A0162 FROM A01 WHERE A0000=:KEY", key),
        QStringLiteral("501.001/接收机械厂"));
}

TEST_F(TransferOutInTest, TwoMembersOfOneNameGetTwoPackages)
{
    QStringList keys;
    for (const QStringList &row :
        db::rowsAsText(db(), "SELECT A0000 FROM A01 WHERE A0159 IN ('4','5') ORDER BY A0000 LIMIT 2"))
        keys << row.value(0);
    ASSERT_EQ(keys.size(), 2);
    // Both members get the same A0101, so the package names would collide without the suffix.
    db::Query(db(), "UPDATE A01 SET A0101='张伟' WHERE A0000 IN (:A,:B)").bind({{"A", keys[0]}, {"B", keys[1]}}).exec();
    const std::vector<TTransferPerson> persons = {person(keys[0]), person(keys[1])};

    const auto written = out().TransferByFile(persons, input(), folder.path());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NE(written[0].path, written[1].path);
    EXPECT_EQ(files().size(), 2);
    // Each package holds its own person.
    for (const TTransferPackage &package : written)
        EXPECT_EQ(packages::TOpenedPackage(package.path).Info().Value(packages::TPackageValue::PartyMemberId),
            package.personKey);
    // The done message names the first person and the count.
    EXPECT_EQ(TComeOut::DoneMessage(persons, input(), TTransferWay::File),
        QStringLiteral("张伟等2名党员转往接收市委党委的文件已生成!"));

    // A third run of the same name does not take an earlier package's name either.
    EXPECT_EQ(TComeOut::PackageBaseNames({persons[0]}, kDate, folder.path()),
        QStringList{QStringLiteral("张伟_转出信息20240301(3)")});
}

TEST_F(TransferOutInTest, EnteredValuesAreCheckedInThePagesOrder)
{
    struct Case {
        const char *what;
        TTransferWay way;
        TTransferOutInput input;
        const char *message; // "" when accepted
    };
    // with() starts from the accepted input, sets receivingUnit to "001" so the receiving-unit
    // check passes, and then applies one change. Each case therefore fails on at most the field it
    // changes.
    const TTransferOutInput ok = input();
    auto with = [&](auto change) {
        TTransferOutInput changed = ok;
        changed.receivingUnit = QStringLiteral("001");
        change(changed);
        return changed;
    };
    // Validity is checked for Network: 1 and 90 pass, " 1 " passes with its spaces, and 0, 91 and
    // "9x" are refused with one message. An empty value has a message of its own. Type, date and
    // new unit are checked for File: a type outside 211 to 274, a date of 7 digits, month 13 and
    // 30 February are each refused.
    const Case cases[] = {
        {"validity 0", TTransferWay::Network, with([](auto &i) { i.validDays = "0"; }), "有效期只能大于0并且小于90天"},
        {"validity 91", TTransferWay::Network, with([](auto &i) { i.validDays = "91"; }),
            "有效期只能大于0并且小于90天"},
        {"validity 90", TTransferWay::Network, with([](auto &i) { i.validDays = "90"; }), ""},
        {"validity 1", TTransferWay::Network, with([](auto &i) { i.validDays = " 1 "; }), ""},
        {"validity empty", TTransferWay::Network, with([](auto &i) { i.validDays = ""; }), "请输入有效期天数"},
        {"validity not a number", TTransferWay::Network, with([](auto &i) { i.validDays = "9x"; }),
            "有效期只能大于0并且小于90天"},
        {"no receiving unit", TTransferWay::Network, with([](auto &i) { i.receivingUnit.clear(); }),
            "请先选择一个接收党组织！"},
        {"no type", TTransferWay::File, with([](auto &i) { i.type.clear(); }), "请选择转出人员变动类别！"},
        {"type outside 211-274", TTransferWay::File, with([](auto &i) { i.type = "111"; }), "请选择转出人员变动类别！"},
        {"no date", TTransferWay::File, with([](auto &i) { i.date.clear(); }), "请填写转离党支部日期！"},
        {"7-digit date", TTransferWay::File, with([](auto &i) { i.date = "2024030"; }), "转离党支部日期长度应为8位！"},
        {"month 13", TTransferWay::File, with([](auto &i) { i.date = "20241340"; }), "请填写正确的转离党支部日期！"},
        {"30 February", TTransferWay::File, with([](auto &i) { i.date = "20240230"; }), "请填写正确的转离党支部日期！"},
        {"no new unit", TTransferWay::File, with([](auto &i) { i.newUnitName = "  "; }),
            "请填写转往新单位党组织名称！"},
        {"all given", TTransferWay::File, with([](auto &) {}), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(out().Check(c.input, c.way).value_or(QString()), QString::fromUtf8(c.message)) << c.what;
}

TEST_F(TransferOutInTest, RefusedTransfersChangeNothing)
{
    const QString key = Member();
    const QString unit = value(db(), "SELECT A0160 FROM A01 WHERE A0000=:KEY", key);
    // A member with a register row is not offered and cannot be sent by file.
    db::Query(db(), "INSERT INTO SYS_PARTYMEMBER_TRANSFER(PARTYMEMBERID,PARTYMEMBERNAME,FLAG) VALUES(:KEY,'x','1')")
        .bind("KEY", key)
        .exec();
    const auto offered = out().AvailablePersons(unit, false);
    EXPECT_TRUE(std::ranges::none_of(offered, [&](const TTransferPerson &p) { return p.key == key; }));
    EXPECT_FALSE(offered.empty()) << "the unit's other members are offered";
    const QMap<QString, QStringList> before = rowsOf(db(), key);
    EXPECT_NE(
        refusal([&] { out().TransferByFile({person(key)}, input(), folder.path()); }).indexOf("已在组织关系转接中"),
        -1);
    // The refusal leaves every row, the status and the folder as they were.
    EXPECT_EQ(rowsOf(db(), key), before);
    EXPECT_EQ(value(db(), "SELECT A0159 FROM A01 WHERE A0000=:KEY", key), person(key).status);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(TransferOutInTest, ArchiveFailureLeavesThePersonAsTheyWere)
{
    const QString key = richMember();
    const QMap<QString, QStringList> before = rowsOf(db(), key);
    const QString status = person(key).status;
    const QString departure = value(db(),
        "SELECT COALESCE(C0317,'-')||'/'||COALESCE(C0321,'-')||'/'||COALESCE(C0327,'-') FROM C03 WHERE A0000=:KEY",
        key);
    // The output folder's place is taken by a file: no package can be written there.
    QFile blocker(folder.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Any exception type is accepted here. Afterwards the status, the departure columns and all
    // other rows must be unchanged, and only the blocker file is left in the folder.
    EXPECT_ANY_THROW(out().TransferByFile({person(key)}, input(), folder.filePath("blocked/out")));
    EXPECT_EQ(value(db(), "SELECT A0159 FROM A01 WHERE A0000=:KEY", key), status);
    EXPECT_EQ(
        value(db(),
            "SELECT COALESCE(C0317,'-')||'/'||COALESCE(C0321,'-')||'/'||COALESCE(C0327,'-') FROM C03 WHERE A0000=:KEY",
            key),
        departure);
    EXPECT_EQ(rowsOf(db(), key), before);
    EXPECT_EQ(files(), QStringList{"blocked"});
}

TEST_F(TransferOutInTest, DatabaseFailureKeepsNoPackageAndNoDeparture)
{
    const QString key = richMember();
    const QString departure = value(db(),
        "SELECT COALESCE(C0317,'-')||'/'||COALESCE(C0321,'-')||'/'||COALESCE(C0327,'-') FROM C03 WHERE A0000=:KEY",
        key);
    const QString status = person(key).status;
    // The server refuses the status change, which comes after the departure was written.
    db::Connection super(TestCluster::instance().superuserSettings(databaseName()));
    super.exec("CREATE FUNCTION refuse_status() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN RAISE EXCEPTION 'status change refused'; END $$");
    // The trigger makes every update of A0159 on A01 fail. The server's message reaches the caller
    // inside the TAppError.
    super.exec(
        "CREATE TRIGGER refuse_status BEFORE UPDATE OF A0159 ON A01 FOR EACH ROW EXECUTE FUNCTION refuse_status()");

    try {
        out().TransferByFile({person(key)}, input(), folder.path());
        ADD_FAILURE() << "the transfer went through";
    } catch (const svc::TAppError &error) {
        EXPECT_NE(error.message().indexOf("status change refused"), -1) << utf8(error.message());
    }
    // The departure columns still read as before, so their write was undone together with the
    // failed status change. No package is left in the folder.
    EXPECT_EQ(
        value(db(),
            "SELECT COALESCE(C0317,'-')||'/'||COALESCE(C0321,'-')||'/'||COALESCE(C0327,'-') FROM C03 WHERE A0000=:KEY",
            key),
        departure);
    EXPECT_EQ(value(db(), "SELECT A0159 FROM A01 WHERE A0000=:KEY", key), status);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(TransferOutInTest, ReceivingFailureKeepsNothingOfThePerson)
{
    const QString key = richMember();
    const auto written = out().TransferByFile({person(key)}, input(), folder.path());
    ASSERT_EQ(written.size(), 1u);
    // The server refuses the last step of the placement, after every table was loaded.
    db::Connection super(TestCluster::instance().superuserSettings(second->settings().database));
    super.exec("CREATE FUNCTION refuse_relation() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN RAISE EXCEPTION 'relation refused'; END $$");
    super.exec("CREATE TRIGGER refuse_relation BEFORE UPDATE OF A0162 ON A01 FOR EACH ROW EXECUTE FUNCTION "
               "refuse_relation()");
    TReceivePartyMember receive = in();
    receive.Open(written[0].path, false);
    try {
        receive.Receive(placement());
        ADD_FAILURE() << "the person was received";
    } catch (const svc::TAppError &error) {
        EXPECT_NE(error.message().indexOf("relation refused"), -1) << utf8(error.message());
    }
    // No row of the person is left in any person set, so the loaded tables were undone as well.
    EXPECT_EQ(personRows(*second, key), 0);
}

TEST_F(TransferOutInTest, ReceivingChecksBranchAndPerson)
{
    const QString key = Member();
    const auto written = out().TransferByFile({person(key)}, input(), folder.path());
    ASSERT_EQ(written.size(), 1u);
    TReceivePartyMember receive = in();
    receive.Open(written[0].path, false);

    struct Case {
        const char *what;
        TPlacementInput input;
        const char *message;
    };
    const Case cases[] = {
        {"no branch", {"", "111", "20240305"}, "接收党支部不能为空！"},
        {"no type", {"501.001", "", "20240305"}, "转入党支部变动类型不能为空！"},
        {"type of a departure", {"501.001", "211", "20240305"},
            "“211”不是转入党支部的变动类型（应为111至173的代码）！"},
        {"7-digit date", {"501.001", "111", "2024030"}, "转离党支部日期长度应为8位！"},
        {"committee", {"501.002", "111", "20240305"},
            "接收组织类型应为“党支部、联合支部、党小组、未建党组织”，请重新选择！"},
        {"no such unit", {"999", "111", "20240305"},
            "接收组织类型应为“党支部、联合支部、党小组、未建党组织”，请重新选择！"},
    };
    // Each invalid placement is refused with its message and writes no row of the person.
    for (const Case &c : cases) {
        EXPECT_EQ(refusal([&] { receive.Receive(c.input); }), QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(personRows(*second, key), 0) << c.what;
    }

    // A person present and not gone is refused; once gone, received with the package's status.
    second->exec(
        QStringLiteral("INSERT INTO A01(A0000,A0101,A0159,A0160) VALUES('%1','旧记录','5','501.001')").arg(key));
    EXPECT_EQ(refusal([&] { receive.Receive(placement()); }), QStringLiteral("此人员在数据库中已存在，不予处理！"));
    EXPECT_EQ(value(*second, "SELECT A0101||A0159 FROM A01 WHERE A0000=:KEY", key), QStringLiteral("旧记录5"));
    second->exec(QStringLiteral("UPDATE A01 SET A0159='6' WHERE A0000='%1'").arg(key));
    receive.Receive(placement());
    EXPECT_EQ(value(*second, "SELECT A0101 FROM A01 WHERE A0000=:KEY", key), person(key).name);
    // The received status comes from the package's PartyMemberType.
    EXPECT_EQ(value(*second, "SELECT A0159 FROM A01 WHERE A0000=:KEY", key),
        packages::TOpenedPackage(written[0].path).Info().Value(packages::TPackageValue::PartyMemberType));
}

TEST_F(TransferOutInTest, NetworkTransferWaitsAndIsPlaced)
{
    // The first database is the shared one: a member goes out through the
    // register, another row waits in state "5".
    db().exec("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES "
              "('501','中共接收市委员会','121',''),('501.001','接收第一支部','631','501')");
    const QString wang = Member();
    const QString li =
        db().scalar(
                "SELECT A0000 FROM A01 WHERE A0159 IN ('4','5') AND A0000 <> :K ORDER BY A0000 LIMIT 1", {{"K", wang}})
            .toString();
    const QString status = person(wang).status;
    TTransferOutInput network = input();
    network.receivingUnit = QStringLiteral("501.001");
    network.validDays = QStringLiteral("30");
    // top is the first unit code whose D0127 is empty.
    const QString top = db().scalar("SELECT D0107 FROM D01 WHERE COALESCE(D0127,'')='' ORDER BY D0107").toString();
    // Unlike the file transfer, the network transfer leaves A0159 unchanged. It writes a register
    // row, which the test expects to name 501, and the departure date and type in C03.
    out().TransferByNetwork(TVersionType::vtNetWorkServer, {person(wang)}, network, top);
    EXPECT_EQ(value(db(), "SELECT A0159 FROM A01 WHERE A0000=:KEY", wang), status);
    EXPECT_EQ(
        value(db(), "SELECT RECEIVEORGNAME||'/'||OUTDATE FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:KEY", wang),
        QStringLiteral("501/20240301"));
    EXPECT_EQ(value(db(), "SELECT C0317||'/'||C0321 FROM C03 WHERE A0000=:KEY", wang), QStringLiteral("20240301/211"));
    // The flags are set by hand: '3' for the first person's row and '5' for the second's.
    // receive.Waiting then lists both for 501.
    db::Query(db(), "UPDATE SYS_PARTYMEMBER_TRANSFER SET FLAG='3' WHERE PARTYMEMBERID=:KEY").bind("KEY", wang).exec();
    out().TransferByNetwork(TVersionType::vtNetWorkServer, {person(li)}, network, top);
    db::Query(db(), "UPDATE SYS_PARTYMEMBER_TRANSFER SET FLAG='5' WHERE PARTYMEMBERID=:KEY").bind("KEY", li).exec();

    TReceivePartyMember receive(db(), *run.Views());
    ASSERT_EQ(receive.Waiting(QStringLiteral("501")).size(), 2u);
    // Placing at the committee 501 is refused and places nobody; both rows are still waiting.
    EXPECT_EQ(refusal([&] {
        receive.PlaceWaiting("501", {"501", "111", "20240305"});
    }),
        QStringLiteral("组织类型应为“党支部、联合支部、党小组、未建党组织”，请重新选择！"));
    EXPECT_EQ(receive.Waiting(QStringLiteral("501")).size(), 2u);

    // PlaceWaiting returns the number of persons it placed. The departure columns are cleared,
    // C0327 becomes NULL and C0304 gets the placement date.
    EXPECT_EQ(receive.PlaceWaiting("501", {"501.001", "111", "20240305"}), 2);
    for (const QString &key : {wang, li}) {
        EXPECT_EQ(value(db(), "SELECT A0160 FROM A01 WHERE A0000=:KEY", key), "501.001");
        EXPECT_EQ(value(db(),
                      "SELECT COALESCE(C0317,'')||'/'||COALESCE(C0321,'')||'/'||COALESCE(C0327,'-')||'/'||C0304 "
                      "FROM C03 WHERE A0000=:KEY",
                      key),
            QStringLiteral("//-/20240305"));
    }
    // After placement, the first person's register row has flag '4' and the second person's row is
    // deleted, which leaves nothing waiting.
    EXPECT_EQ(value(db(), "SELECT FLAG FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:KEY", wang), "4");
    EXPECT_EQ(value(db(), "SELECT count(*) FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:KEY", li), "0");
    EXPECT_TRUE(receive.Waiting(QStringLiteral("501")).empty());
}

TEST_F(TransferOutInTest, EmptyTextInANumberColumnIsReceivedAsNull)
{
    // The receiving installation keeps a number where the sending one keeps text.
    second->exec("DROP VIEW vwa02");
    second->exec("ALTER TABLE A02 ALTER COLUMN A0217 TYPE numeric USING NULL");
    const QString key = richMember();
    // Every A02 row of the person has empty text in A0217 on the sender. The test expects each of
    // these rows to arrive with NULL in the numeric column, so the two counts must match.
    db::Query(db(), "UPDATE A02 SET A0217='' WHERE A0000=:KEY").bind("KEY", key).exec();
    const auto written = out().TransferByFile({person(key)}, input(), folder.path());
    TReceivePartyMember receive = in();
    receive.Open(written.at(0).path, false);
    receive.Receive(placement());
    EXPECT_EQ(value(*second, "SELECT count(*) FROM A02 WHERE A0000=:KEY AND A0217 IS NULL", key),
        value(db(), "SELECT count(*) FROM A02 WHERE A0000=:KEY", key));
}

} // namespace
