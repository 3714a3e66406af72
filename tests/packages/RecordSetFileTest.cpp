// The data files on their own: every column type written and read back,
// names that are no identifiers, values XML cannot hold, malformed files.
#include "CraftedArchive.h"

#include "packages/PackageError.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"
#include "support/TestCluster.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace packages;

namespace {

// Fixture that adds a temporary folder to DatabaseTest, whose db() connection every test uses;
// each test gets its own folder, and QTemporaryDir removes it with the fixture.
class RecordSetFileTest : public DatabaseTest {
protected:
    // Resolves a bare file name inside the temporary folder, so every file a test writes or reads
    // lands there.
    QString path(const QString &name) const { return folder.filePath(name); }
    QTemporaryDir folder;
};

TEST_F(RecordSetFileTest, EveryTypeComesBackAndLoadsIntoATable)
{
    // Three rows cover each column type. Row 1 holds ordinary values with edges such as a leap
    // day, half a second and text with leading, trailing and control whitespace. Row 2 is NULL in
    // every nullable column. Row 3 holds empty bytea, false, negative numbers and text with
    // characters XML has to escape.
    db().exec(QStringLiteral(
        "CREATE TABLE rs_types (id INTEGER PRIMARY KEY, b BYTEA, f BOOLEAN, d DATE, ts TIMESTAMP, n NUMERIC(12,3), "
        "big BIGINT, t TEXT NOT NULL);"
        "INSERT INTO rs_types VALUES "
        "(1, '\\x00ff3c26'::bytea, true, '2024-02-29', '2024-02-29 13:14:15.5', 123456789.125, 9007199254740993, "
        "E'  a\\r\\n\\tb  '),"
        "(2, NULL, NULL, NULL, NULL, NULL, NULL, ''),"
        "(3, ''::bytea, false, '0001-01-01', '1999-12-31 23:59:59', -0.001, -1, '中文 <&>\"''')"));
    // Writing returns the number of rows written, here the three inserted rows.
    ASSERT_EQ(WriteTable(db(), QStringLiteral("rs_types"), path("rs_types.xml")), 3);

    TRecordSetReader reader(path("rs_types.xml"));
    EXPECT_EQ(reader.Table(), QStringLiteral("rs_types"));
    // One entry per column, in table order: the type and nullability expected in the file's
    // schema, then the values for ids 1, 2 and 3. Every value comes back as text except binary,
    // which comes back as bytes; NULL comes back as an invalid QVariant.
    const struct {
        const char *column;
        TColumnType type;
        bool nullable;
        QVariant first, second, third;
    } expected[] = {
        {"id", TColumnType::Integer, false, "1", "2", "3"},
        {"b", TColumnType::Binary, true, QByteArray::fromHex("00ff3c26"), QVariant(), QByteArray()},
        {"f", TColumnType::Boolean, true, "true", QVariant(), "false"},
        {"d", TColumnType::Date, true, "2024-02-29", QVariant(), "0001-01-01"},
        {"ts", TColumnType::DateTime, true, "2024-02-29T13:14:15.500", QVariant(), "1999-12-31T23:59:59.000"},
        {"n", TColumnType::Numeric, true, "123456789.125", QVariant(), "-0.001"},
        {"big", TColumnType::Integer, true, "9007199254740993", QVariant(), "-1"},
        {"t", TColumnType::String, false, "  a\r\n\tb  ", "", QStringLiteral("中文 <&>\"'")},
    };
    ASSERT_EQ(reader.Columns().size(), std::size(expected));
    QList<QVariantList> rows;
    // Each column is read through its upper-cased name, so the lookup is expected to ignore case.
    while (reader.Next()) {
        QVariantList row;
        for (const auto &e : expected)
            row.append(reader.Value(QString::fromLatin1(e.column).toUpper()));
        rows.append(row);
    }
    // The test does not rely on the file's row order. Sorting on the first column, id, puts ids 1,
    // 2 and 3 at indexes 0, 1 and 2.
    std::sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) {
        return a[0].toInt() < b[0].toInt();
    });
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const auto &e = expected[i];
        EXPECT_EQ(reader.Columns()[i].Name, QString::fromLatin1(e.column));
        EXPECT_EQ(reader.Columns()[i].Type, e.type) << e.column;
        EXPECT_EQ(reader.Columns()[i].Nullable, e.nullable) << e.column;
        EXPECT_EQ(rows[0][i], e.first) << e.column;
        EXPECT_EQ(rows[1][i], e.second) << e.column;
        // Nullness is checked apart from equality, so row 2's empty text and its NULLs must also
        // differ in isNull().
        EXPECT_EQ(rows[1][i].isNull(), e.second.isNull()) << e.column;
        EXPECT_EQ(rows[2][i], e.third) << e.column;
        EXPECT_EQ(rows[2][i].isNull(), e.third.isNull()) << e.column;
    }

    // The copy has the same columns as rs_types and is named in upper case to load. Comparing
    // every row as text shows that no value changed between the table, the file and the copy.
    db().exec(QStringLiteral("CREATE TABLE rs_copy (LIKE rs_types)"));
    EXPECT_EQ(LoadRecordSet(db(), QStringLiteral("RS_COPY"), path("rs_types.xml")), 3);
    EXPECT_EQ(db::rowsAsText(db(), "SELECT t::text FROM rs_copy t ORDER BY id"),
              db::rowsAsText(db(), "SELECT t::text FROM rs_types t ORDER BY id"));
}

TEST_F(RecordSetFileTest, ColumnsAreFoundByNameWhateverTheirSpelling)
{
    // One row whose column names hold a space, non-Latin letters and a dot, plus a :V parameter
    // bound to text. It checks that names are kept as written and can be found by them again.
    ASSERT_EQ(WriteRecordSet(db(), QStringLiteral("Q"),
                             QStringLiteral("SELECT 1 AS \"a b\", '甲' AS \"姓名\", 2 AS \"c.1\", 3 AS xmlthing, :V AS v"),
                             {{QStringLiteral(":V"), QStringLiteral("bound")}}, path("q.xml")),
              1);
    TRecordSetReader reader(path("q.xml"));
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Value(QStringLiteral("a b")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(reader.Value(QStringLiteral("姓名")), QVariant(QStringLiteral("甲")));
    EXPECT_EQ(reader.Value(QStringLiteral("c.1")), QVariant(QStringLiteral("2")));
    // XMLTHING finds the column written as xmlthing, again a lookup that ignores case.
    EXPECT_EQ(reader.Value(QStringLiteral("XMLTHING")), QVariant(QStringLiteral("3")));
    EXPECT_EQ(reader.Value(QStringLiteral("v")), QVariant(QStringLiteral("bound")));
    // After the single row has been read, Next() reports the end.
    EXPECT_FALSE(reader.Next());
    // Asking for a column the file lacks must throw TPackageError naming the file and the column;
    // reaching FAIL means nothing was thrown.
    try {
        reader.Value(QStringLiteral("absent"));
        FAIL() << "read";
    } catch (const TPackageError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("数据文件%1没有列absent").arg(path("q.xml")));
    }
}

TEST_F(RecordSetFileTest, ValuesXmlCannotHoldLeaveNoFile)
{
    // An earlier file of the same name must survive the failed write byte for byte.
    WriteBytes(path("t.xml"), QByteArrayLiteral("earlier"));
    try {
        // The second row's text holds a control character that XML cannot store. The error names
        // the record set, the row counted from 1, and the column.
        WriteRecordSet(db(), QStringLiteral("T"), QStringLiteral("SELECT 'ok' AS a UNION ALL SELECT E'bell\\x07' AS a"),
                       {}, path("t.xml"));
        FAIL() << "written";
    } catch (const TPackageError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("T第2行的a含有XML无法保存的控制字符"));
    }
    // The folder still holds only t.xml, so no partial or temporary file was left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.xml")});
    EXPECT_EQ(ReadBytes(path("t.xml")), QByteArrayLiteral("earlier"));
}

TEST_F(RecordSetFileTest, MalformedFilesAreRefusedWithTheirLine)
{
    const QByteArray head = "<RecordSet table=\"T\" version=\"1\"><Schema>"
                            "<Column name=\"a\" attribute=\"a\" type=\"string\" nullable=\"1\"/>"
                            "<Column name=\"b\" attribute=\"b\" type=\"binary\" nullable=\"1\"/></Schema>\n<Data>\n";
    const struct {
        const char *what;
        QByteArray content;
        QString message;
    } cases[] = {
        {"another root", "<Root/>", "不是数据文件"},
        {"another version", "<RecordSet table=\"T\" version=\"2\"/>", "不支持的数据文件版本"},
        {"unknown type", "<RecordSet table=\"T\" version=\"1\"><Schema><Column name=\"a\" attribute=\"a\" type=\"blob\"/>",
         "列a的类型“blob”未知"},
        {"a column twice",
         "<RecordSet table=\"T\" version=\"1\"><Schema><Column name=\"a\" attribute=\"a\" type=\"string\"/>"
         "<Column name=\"A\" attribute=\"x\" type=\"string\"/>",
         "列A出现两次"},
        {"undeclared attribute", head + "<Row a=\"1\" c=\"2\"/>", "未定义的列c"},
        {"bad base64", head + "<Row b=\"@@@\"/>", "列b的值不是base64"},
        {"cut short", head + "<Row a=\"1\"/>\n<Row a=", "（第4行）"},
        {"unclosed", head + "<Row a=\"1\"/>\n", "Premature end of document"},
    };
    // Every case reuses bad.xml and reads to the end. Either the constructor or any Next() may
    // throw. Every error must start with the prefix naming the file and contain the case's own
    // part; for the unclosed file that part is the XML reader's own error text.
    for (const auto &c : cases) {
        WriteBytes(path("bad.xml"), c.content);
        try {
            TRecordSetReader reader(path("bad.xml"));
            while (reader.Next()) {
            }
            ADD_FAILURE() << c.what << ": read";
        } catch (const TPackageError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据文件%1有误").arg(path("bad.xml"))))
                << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.message)) << c.what << ": " << e.message().toStdString();
        }
    }
}

TEST_F(RecordSetFileTest, TextWithEscapesLoadsUnchanged)
{
    // COPY's own escapes and NULL marker must arrive as the text they are.
    db().exec(QStringLiteral("CREATE TABLE rs_text (id INTEGER, t TEXT);"
                             "INSERT INTO rs_text VALUES (1, E'back\\\\slash'), (2, E'\\\\N'), (3, E'a\\tb\\nc\\r'),"
                             "(4, E'\\\\.'), (5, E'\\\\\\\\x41'), (6, '')"));
    ASSERT_EQ(WriteTable(db(), QStringLiteral("rs_text"), path("t.xml")), 6);
    db().exec(QStringLiteral("CREATE TABLE rs_back (LIKE rs_text)"));
    EXPECT_EQ(LoadRecordSet(db(), QStringLiteral("rs_back"), path("t.xml")), 6);
    EXPECT_EQ(db::rowsAsText(db(), "SELECT id, t IS NULL, t FROM rs_back ORDER BY id"),
        db::rowsAsText(db(), "SELECT id, t IS NULL, t FROM rs_text ORDER BY id"));
}

TEST_F(RecordSetFileTest, AValueTheColumnRefusesLeavesTheTableAsItWas)
{
    db().exec(QStringLiteral("CREATE TABLE rs_target (id INTEGER NOT NULL, d DATE, n NUMERIC(5,2), c VARCHAR(3));"
                             "INSERT INTO rs_target VALUES (1, '2020-01-01', 1.5, 'old')"));
    // Each bad row breaks one rule of rs_target: id is NOT NULL, d is a DATE, n is NUMERIC(5,2)
    // and c is VARCHAR(3).
    const QByteArray head = "<RecordSet table=\"rs_target\" version=\"1\"><Schema>"
                            "<Column name=\"id\" attribute=\"id\" type=\"integer\" nullable=\"0\"/>"
                            "<Column name=\"d\" attribute=\"d\" type=\"date\" nullable=\"1\"/>"
                            "<Column name=\"n\" attribute=\"n\" type=\"numeric\" nullable=\"1\"/>"
                            "<Column name=\"c\" attribute=\"c\" type=\"string\" nullable=\"1\"/></Schema><Data>\n";
    // A valid row with id 2 that goes ahead of each bad row.
    const QByteArray good = "<Row id=\"2\" d=\"2021-02-03\" n=\"2.25\" c=\"abc\"/>\n";
    const struct {
        const char *what;
        QByteArray bad;
        const char *message;
    } cases[] = {
        {"not a number", "<Row id=\"x1\"/>", "invalid input syntax for type integer: \"x1\""},
        {"not a date", "<Row id=\"3\" d=\"2021-02-30\"/>", "date/time field value out of range: \"2021-02-30\""},
        {"too large", "<Row id=\"3\" n=\"12345\"/>", "numeric field overflow"},
        {"too long", "<Row id=\"3\" c=\"abcd\"/>", "value too long for type character varying(3)"},
        {"missing key", "<Row d=\"2021-02-03\"/>", "null value in column \"id\""},
    };
    // Ids 10 to 39999, 39990 rows in all, make the file large enough that the copy is still
    // running when the bad row is refused.
    QByteArray rest;
    for (int i = 10; i < 40000; ++i)
        rest += "<Row id=\"" + QByteArray::number(i) + "\" d=\"2021-02-03\" n=\"2.25\" c=\"abc\"/>\n";
    // The table's rows as text in id order, taken once before the loads and again after each
    // failed one.
    const auto dump = [&] { return db::rowsAsText(db(), "SELECT t::text FROM rs_target t ORDER BY id"); };
    const auto before = dump();
    for (const auto &c : cases) {
        // The bad row comes after a good one, so the copy has taken a row
        // before it fails.
        // Many rows follow, so the server refuses the copy while rows are
        // still being sent.
        WriteBytes(path("bad.xml"), head + good + c.bad + "\n" + rest + "</Data></RecordSet>");
        try {
            LoadRecordSet(db(), QStringLiteral("rs_target"), path("bad.xml"));
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message)))
                << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("rs_target, line 2")))
                << c.what << ": " << e.message().toStdString();
        }
        // Neither the good row nor the earlier row with id 1 is kept or changed, so a failed load
        // changes nothing.
        EXPECT_EQ(dump(), before) << c.what;
    }
}

TEST_F(RecordSetFileTest, AFileThatBreaksOffMidwayLeavesNothingInTheCallersTransaction)
{
    // Enough rows that part of them has gone to the server when the file
    // turns out to be cut short.
    QByteArray file = "<RecordSet table=\"rs_many\" version=\"1\"><Schema>"
                      "<Column name=\"id\" attribute=\"id\" type=\"integer\" nullable=\"0\"/>"
                      "<Column name=\"t\" attribute=\"t\" type=\"string\" nullable=\"1\"/></Schema><Data>\n";
    // Each row carries 200 bytes of text, so 5000 rows come to about 1.1 MB.
    const QByteArray filler(200, 'x');
    for (int i = 1; i <= 5000; ++i)
        file += "<Row id=\"" + QByteArray::number(i) + "\" t=\"" + filler + "\"/>\n";
    // The file ends inside an unfinished row, so the reader fails only after every complete row
    // has been passed on.
    file += "<Row id=";
    WriteBytes(path("cut.xml"), file);
    db().exec(QStringLiteral("CREATE TABLE rs_many (id INTEGER, t TEXT)"));

    // The load runs inside a transaction the caller opened, after a row of the caller's own has
    // been inserted.
    db::Transaction transaction(db());
    db().exec(QStringLiteral("INSERT INTO rs_many VALUES (0, 'kept')"));
    try {
        LoadRecordSet(db(), QStringLiteral("rs_many"), path("cut.xml"));
        ADD_FAILURE() << "loaded";
    } catch (const TPackageError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据文件%1有误").arg(path("cut.xml"))))
            << e.message().toStdString();
    }
    // The connection is out of the copy and the caller's work goes on.
    db().exec(QStringLiteral("INSERT INTO rs_many VALUES (-1, 'after')"));
    transaction.commit();
    // Only the caller's rows 0 and -1 are committed; none of the 5000 rows sent before the failure
    // remain.
    EXPECT_EQ(db::rowsAsText(db(), "SELECT id, t FROM rs_many ORDER BY id"),
        (std::vector<QStringList>{{"-1", "after"}, {"0", "kept"}}));
}

TEST_F(RecordSetFileTest, OnlyPlainNamesOfLocalTablesAreLoaded)
{
    // The file's content does not matter here, since every case is refused on its table name.
    WriteRecordSet(db(), QStringLiteral("T"), QStringLiteral("SELECT 'x' AS a0000"), {}, path("t.xml"));
    // A01's row count before the loads, to show that no case touched it.
    const QString before = db().scalar(QStringLiteral("SELECT COUNT(*) FROM A01")).toString();
    const struct {
        QString table;
        QString message;
    } cases[] = {
        {"A01;DROP TABLE D01", "“A01;DROP TABLE D01”不是有效的表名"},
        {"A01 ", "“A01 ”不是有效的表名"},
        {"1A", "“1A”不是有效的表名"},
        {"\"A01\"", "“\"A01\"”不是有效的表名"},
        {"NO_SUCH", "本地数据库没有表NO_SUCH"},
    };
    for (const auto &c : cases) {
        try {
            LoadRecordSet(db(), c.table, path("t.xml"));
            ADD_FAILURE() << c.table.toStdString() << ": loaded";
        } catch (const TPackageError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // D01 still exists, so the text after the semicolon never ran as a statement.
    EXPECT_TRUE(db().tableExists(QStringLiteral("D01")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM A01")).toString(), before);
}

} // namespace
