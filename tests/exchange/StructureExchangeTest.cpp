// The structure send of the sets this installation defined itself, and its
// receive (mode "8") in another installation: the metadata rows and the KZ
// code table arrive, the sets are the superior's there, and a search over
// them works; bad structure packages change nothing.
#include "ExchangeFixture.h"

#include "exchange/ExchangeError.h"
#include "exchange/StructureReceive.h"
#include "exchange/StructureSend.h"
#include "exchange/UnitExport.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureManager.h"
#include "packages/Package.h"
#include "packages/PackageInfo.h"
#include "query/SearchJob.h"

#include <QBuffer>

using namespace exchange;

namespace {

// Each row's columns joined with '|', so a row of NAME, OWNERTYPE, BUSINESSTYPE reads as
// "A90|otSuper|A".
QStringList Rows(db::Connection &connection, const QString &sql)
{
    QStringList rows;
    for (const QStringList &row : db::rowsAsText(connection, sql))
        rows << row.join('|');
    return rows;
}

} // namespace

class StructureExchangeTest : public ExchangeTest {
protected:
    // HIGH defines a code set KZ90 and a member set A90 of its own, with a
    // coded item A9001 (KZ90) and a text item A9002 in the member view, and
    // a unit set D90 whose only item is its key.
    void defineOwnSets()
    {
        // The manager works on HIGH and on run's structure, so the new sets appear in run.Views()
        // as well as in the database.
        meta::TStructureDBManager manager(high(), run.Structure());
        auto code = std::make_unique<meta::TDBTable>();
        code->Name = "KZ90";
        code->Caption = "岗位类别";
        code->OwnerType = meta::otSelf;
        manager.CreateCodeTable(std::move(code), "KZ");
        // Two codes, which the search below prints by name.
        high().exec("INSERT INTO KZ90 (CODE, CODE_NAME, CODE_LEVEL, CODE_LEAF) VALUES "
                    "('01', '甲类', 1, '1'), ('02', '乙类', 1, '1')");
        // A90 goes to business A and D90 to D, both ordered at 90.
        for (const auto &[name, business] : {std::pair{"A90", "A"}, std::pair{"D90", "D"}}) {
            auto set = std::make_unique<meta::TDBTable>();
            set->Name = name;
            set->Caption = QString("自定义%1").arg(name);
            set->OwnerType = meta::otSelf;
            set->OrderNum = 90;
            manager.CreateTable(std::move(set), business);
        }
        auto coded = std::make_unique<meta::TDBField>();
        coded->FieldName = "A9001";
        coded->Caption = "岗位类别";
        coded->FieldSize = 8;
        coded->OwnerType = meta::otSelf;
        coded->OrderNum = 1;
        // A9001 is looked up in KZ90 by CODE and shown as CODE_NAME, which is what a search with
        // code texts prints.
        coded->LookupInfo = std::make_unique<meta::TLookupInfo>();
        coded->LookupInfo->FromTable = "KZ90";
        coded->LookupInfo->FromField = "CODE";
        coded->LookupInfo->DisplayField = "CODE_NAME";
        auto text = std::make_unique<meta::TDBField>();
        text->FieldName = "A9002";
        text->Caption = "岗位说明";
        text->FieldSize = 40;
        text->OwnerType = meta::otSelf;
        text->OrderNum = 2;
        // A braced list is evaluated left to right, so A9001 is added before A9002; each returned
        // field is then put into the member view.
        for (auto *field : {manager.AddField("A90", std::move(coded)), manager.AddField("A90", std::move(text))})
            manager.SyncCustomField(*run.Views(), field);
        // D90's key is put into the unit view, so D90 has an item there.
        manager.SyncCustomField(*run.Views(), run.Structure()->FindField(u"D90", u"D0107"));
    }

    // Flattens the own sets of every business into the list the send is given.
    QList<TOwnSet> ownSets()
    {
        QList<TOwnSet> sets;
        for (const TOwnBusiness &business : OwnSets(*run.Views()))
            sets += business.Sets;
        return sets;
    }

    TStructureSendResult send(const QString &file)
    {
        return TStructureSend(high()).Run(root, "中共测试委员会", ownSets(), path(file));
    }

    // userOrg defaults to "009"; the last test passes root to receive a package in the
    // installation that sent it.
    TStructureReceiveResult receive(db::Connection &into, const QString &file, const QString &userOrg = "009")
    {
        TStructureReceive receiver(into, userOrg);
        receiver.Open(path(file));
        return receiver.Receive();
    }

    // Searches PartyMember for the name and both new items with codes replaced by their texts; the
    // CSV written to the buffer starts with a header of captions and ends each line with CRLF.
    QString search(db::Connection &connection, const QStringList &where)
    {
        query::TSearchRequest request;
        request.Business = "PartyMember";
        request.Where = where;
        request.Columns = {"A0101", "A9001", "A9002"};
        request.CodeTexts = true;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        query::RunSearch(connection, request, out, [](const QString &) {});
        return QString::fromUtf8(out.data());
    }
};

TEST_F(StructureExchangeTest, OwnSetsAreOfferedByViewAndOnlyThey)
{
    defineOwnSets();
    const QList<TOwnBusiness> own = OwnSets(*run.Views());
    // Only the unit and member views have own sets, so two businesses come back.
    ASSERT_EQ(own.size(), 2);
    // The views in the order 2, 0, 1: applicants (none of their own), units, members.
    EXPECT_EQ(own.at(0).Business, "PartyOrg");
    EXPECT_EQ(own.at(0).Sets.size(), 1);
    EXPECT_EQ(own.at(0).Sets.first().Table, "D90");
    EXPECT_EQ(own.at(1).Business, "PartyMember");
    EXPECT_EQ(own.at(1).Sets.first().Table, "A90");

    // A01 is not an own set: the send is refused and no file is left behind.
    const QString refused = RefusalOf([&] {
        TStructureSend(high()).Run(root, "x", {{"PartyMember", "A01", "人员"}}, path("x.rar"));
    });
    EXPECT_EQ(refused, "信息集A01不是本单位自定义的信息集，不能下发");
    EXPECT_FALSE(QFile::exists(path("x.rar")));
    EXPECT_EQ(RefusalOf([&] { TStructureSend(high()).Run(root, "x", {}, path("x.rar")); }), "请先选择要下放信息集！");
}

TEST_F(StructureExchangeTest, StructureSendArrivesAsTheSuperiorsSetsAndCanBeSearched)
{
    defineOwnSets();
    const TStructureSendResult sent = send("structure.rar");
    // KZ90 is sent along with the sets here; when the views hold no items of them it is not, as
    // the next test shows.
    EXPECT_EQ(
        sent.Tables, (QStringList{"OS_CUSTOM_TABLE", "OS_CUSTOM_FIELD", "OS_LOOKUP", "KZ90", "OS_TABLE", "OS_FIELD"}));
    const QStringList conditions = sent.LookupString.split('|');
    // LookupString holds six '|'-separated conditions; the first selects the view rows of both
    // sets by business and table, the fourth selects rows by NAME for both sets and the code
    // table.
    ASSERT_EQ(conditions.size(), 6);
    EXPECT_EQ(conditions.at(0),
        "((BUSINESSTYPE = 'PartyOrg') AND (TABLENAME = 'D90')) OR ((BUSINESSTYPE = 'PartyMember') AND (TABLENAME = "
        "'A90'))");
    EXPECT_EQ(conditions.at(3), "(NAME='D90') OR (NAME='A90') OR (NAME='KZ90')");
    const packages::TOpenedPackage package(path("structure.rar"));
    EXPECT_EQ(package.Info().Value(packages::TPackageValue::DataType), "信息体系结构");
    EXPECT_EQ(package.Info().Value(packages::TPackageValue::LookupString), sent.LookupString);

    const TStructureReceiveResult got = receive(low(), "structure.rar");
    EXPECT_EQ(got.Sets, (QStringList{"A90", "D90"}));
    EXPECT_EQ(got.CodeTables, QStringList{"KZ90"});
    // The received tables and items become the superior's, while types, sizes, view rows and
    // lookups stay identical to HIGH's.
    EXPECT_EQ(Rows(low(),
                  "SELECT NAME, OWNERTYPE, BUSINESSTYPE FROM OS_TABLE WHERE NAME IN ('A90','D90','KZ90') "
                  "ORDER BY 1"),
        (QStringList{"A90|otSuper|A", "D90|otSuper|D", "KZ90|otSuper|KZ"}));
    EXPECT_EQ(Rows(low(), "SELECT DISTINCT OWNERTYPE FROM OS_FIELD WHERE TABLENAME IN ('A90','D90')"),
        QStringList{"otSuper"});
    const QString items = "SELECT TABLENAME, FIELDNAME, FIELDTYPE, FIELDSIZE FROM OS_FIELD "
                          "WHERE TABLENAME IN ('A90','D90','KZ90') ORDER BY 1, 2";
    EXPECT_EQ(Rows(low(), items), Rows(high(), items));
    const QString codes = "SELECT CODE, CODE_NAME FROM KZ90 ORDER BY 1";
    EXPECT_EQ(Rows(low(), codes), (QStringList{"01|甲类", "02|乙类"}));
    const QString views = "SELECT BUSINESSTYPE, TABLENAME, FIELDNAME FROM OS_CUSTOM_FIELD "
                          "WHERE TABLENAME IN ('A90','D90') ORDER BY 1, 2, 3";
    EXPECT_EQ(Rows(low(), views), Rows(high(), views));
    EXPECT_EQ(Rows(low(), "SELECT SOURCETABLE, SOURCEFIELD, FROMTABLE FROM OS_LOOKUP WHERE SOURCETABLE = 'A90'"),
        QStringList{"A90|A9001|KZ90"});
    // One row in the receive list records the structure receive.
    EXPECT_EQ(low().scalar("SELECT count(*) FROM SYS_DATARECEIVE_INFO").toInt(), 1);

    // The model read at the next start has the sets as the superior's, and
    // a search over the new items finds the person by its code.
    TRunStructure lowRun;
    lowRun.load(low());
    ASSERT_NE(lowRun.Structure()->FindTable(u"A90"), nullptr);
    EXPECT_EQ(lowRun.Structure()->FindTable(u"A90")->OwnerType, meta::otSuper);
    EXPECT_EQ(lowRun.Structure()->FindTable(u"KZ90")->OwnerType, meta::otSuper);
    // A unit, two persons with status "5" in it, and their A90 and D90 rows make the new items
    // searchable.
    low().exec("INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('001', '第一支部', '631', '')");
    low().exec("INSERT INTO A01 (A0000, A0101, A0160, A0159) VALUES ('P1', '张三', '001', '5'), "
               "('P2', '李四', '001', '5')");
    low().exec("INSERT INTO A90 (A0000, A9001, A9002) VALUES ('P1', '02', '值班'), ('P2', '01', '后勤')");
    low().exec("INSERT INTO D90 (D0107) VALUES ('001')");
    // Searching by the code finds one person and prints the code's name in place of the code;
    // searching the text item with a contains condition finds the other.
    EXPECT_EQ(search(low(), {"A9001 coEqual 02"}), "姓名,岗位类别,岗位说明\r\n张三,乙类,值班\r\n");
    EXPECT_EQ(search(low(), {"A9002 coContain 勤"}), "姓名,岗位类别,岗位说明\r\n李四,甲类,后勤\r\n");

    // Sent again, the structure replaces what came before, rows and codes.
    high().exec("UPDATE KZ90 SET CODE_NAME = '丙类' WHERE CODE = '02'");
    // One code name was changed in HIGH, so the second receive shows that codes are replaced and
    // not added.
    send("again.rar");
    receive(low(), "again.rar");
    EXPECT_EQ(Rows(low(), codes), (QStringList{"01|甲类", "02|丙类"}));
    EXPECT_EQ(Rows(low(), items), Rows(high(), items));
    // Replacing keeps a single OS_TABLE row and a single link to A90, and leaves A90's data rows
    // in place.
    EXPECT_EQ(Rows(low(), "SELECT count(*) FROM OS_TABLE WHERE NAME = 'A90'"), QStringList{"1"});
    EXPECT_EQ(Rows(low(), "SELECT count(*) FROM OS_TABLELINK WHERE TOTABLE = 'A90'"), QStringList{"1"});
    EXPECT_EQ(Rows(low(), "SELECT A0000 FROM A90 ORDER BY 1"), (QStringList{"P1", "P2"}));
}

TEST_F(StructureExchangeTest, ASetWithoutItemsInItsViewSendsAConditionThatSelectsNothing)
{
    defineOwnSets();
    // Empties the view rows of both sets; the third condition then becomes "(1 = 0)" and KZ90 is
    // no longer sent, yet all three OS_FIELD rows of A90 still arrive.
    high().exec("DELETE FROM OS_CUSTOM_FIELD WHERE TABLENAME IN ('A90', 'D90')");
    const TStructureSendResult sent = send("bare.rar");
    EXPECT_EQ(sent.LookupString.split('|').at(2), "(1 = 0)");
    EXPECT_EQ(sent.Tables, (QStringList{"OS_CUSTOM_TABLE", "OS_CUSTOM_FIELD", "OS_LOOKUP", "OS_TABLE", "OS_FIELD"}));
    receive(low(), "bare.rar");
    EXPECT_EQ(Rows(low(), "SELECT count(*) FROM OS_FIELD WHERE TABLENAME = 'A90'"), QStringList{"3"});
}

TEST_F(StructureExchangeTest, BadStructurePackagesAreRefusedAndChangeNothing)
{
    defineOwnSets();
    send("good.rar");
    TUnitExport(high(), *run.Views()).Run(TExportKind::ReportUp, unit, path("up.rar"));
    // Packages another producer could make, each from statements over HIGH.
    const auto craft = [&](const QString &file, const QList<QPair<QString, QString>> &tables) {
        // Writes a package of the structure kind from the given table statements over HIGH, with
        // OrgCode "001", so that only its contents differ from a real one.
        packages::TPackageWriter writer;
        for (const auto &[table, sql] : tables)
            writer.AddStatement(high(), table, sql);
        packages::TPackageInfo info;
        info.SetValue(packages::TPackageValue::OrgCode, "001");
        info.SetValue(packages::TPackageValue::DataType, "信息体系结构");
        writer.Save(info, path(file));
    };
    const QString fields = "SELECT * FROM OS_FIELD WHERE TABLENAME = 'A90'";
    // Metadata of the standard set A01, which LOW already has.
    craft("standard.rar",
        {{"OS_TABLE", "SELECT * FROM OS_TABLE WHERE NAME = 'A01'"},
            {"OS_FIELD", "SELECT * FROM OS_FIELD WHERE TABLENAME = 'A01'"}});
    // A90's table row, but item rows of A01 as well.
    craft("foreign-rows.rar",
        {{"OS_TABLE", "SELECT * FROM OS_TABLE WHERE NAME = 'A90'"},
            {"OS_FIELD", "SELECT * FROM OS_FIELD WHERE TABLENAME IN ('A90', 'A01')"}});
    // D01 data, which is not a metadata table, beside A90's metadata.
    craft("records.rar",
        {{"OS_TABLE", "SELECT * FROM OS_TABLE WHERE NAME = 'A90'"}, {"OS_FIELD", fields},
            {"D01", "SELECT * FROM D01"}});
    // An OS_TABLE column that LOW does not have.
    craft(
        "column.rar", {{"OS_TABLE", "SELECT *, 'x' AS DROPME FROM OS_TABLE WHERE NAME = 'A90'"}, {"OS_FIELD", fields}});
    // A set named like the receive-list table.
    craft("system.rar",
        {{"OS_TABLE", "SELECT 'SYS_DATARECEIVE_INFO' AS NAME, 'A' AS BUSINESSTYPE, 'otSelf' AS OWNERTYPE"},
            {"OS_FIELD", "SELECT 'SYS_DATARECEIVE_INFO' AS TABLENAME, 'X1' AS FIELDNAME"}});
    // Passes every check, fails in the database after the rows were replaced.
    craft("late.rar",
        {{"OS_TABLE", "SELECT * FROM OS_TABLE WHERE NAME = 'A90'"},
            {"OS_FIELD",
                fields
                    + " UNION ALL SELECT 'A90', 'SELECT', 'x', 8, 'dbftString', 0, 0, 1, 0, "
                      "0, 'otSelf', '', 9, NULL"}});
    const struct {
        const char *file;
        const char *message;
    } cases[] = {
        {"up.rar", "选择的不是信息体系结构信息包，请重新选择"},
        {"standard.rar", "本地已有信息集A01，不能被下发的信息集替换"},
        {"foreign-rows.rar", "数据包中OS_FIELD的行属于信息集“A01”，不在下发的信息集中，没有接收任何信息"},
        {"records.rar", "数据包中的表“D01”不是信息体系结构的表，没有接收任何信息"},
        {"column.rar", "数据包中OS_TABLE的列DROPME在本地数据库中不存在，没有接收任何信息"},
        {"system.rar", "本地已有信息集SYS_DATARECEIVE_INFO，不能被下发的信息集替换"},
        {"late.rar", "接收失败！"},
    };
    // LOW holds the good structure before the dump, so each bad case must leave those sets as they
    // were.
    receive(low(), "good.rar");
    const QStringList before = OrderedDump(low());
    for (const auto &c : cases) {
        const QString message = RefusalOf([&] { receive(low(), c.file); });
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << c.file << ": " << message.toStdString();
        EXPECT_TRUE(OrderedDump(low()) == before) << c.file;
    }
    // A unit's own sets coming back in its own package stay its own.
    const QStringList highBefore = Rows(high(), "SELECT NAME, OWNERTYPE FROM OS_TABLE WHERE NAME = 'A90'");
    // With root as the user unit, HIGH's own A90 keeps its owner type; with "009" the package is
    // refused at HIGH's own code table KZ90.
    receive(high(), "good.rar", root);
    EXPECT_EQ(Rows(high(), "SELECT NAME, OWNERTYPE FROM OS_TABLE WHERE NAME = 'A90'"), highBefore);
    EXPECT_EQ(RefusalOf([&] { receive(high(), "good.rar", "009"); }), "本地自定义的代码表KZ90不能被下发的代码表替换");
}
