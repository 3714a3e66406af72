// Data files read ahead on their own thread: each file's rows come in
// order as the COPY text the loader sends, a file above the size limit is
// left to the caller, and a malformed file fails where it is taken.
#include "CraftedArchive.h"

#include "packages/DataFilesReadAhead.h"
#include "packages/PackageError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace packages;

namespace {

// Wraps the rows in a RecordSet document whose schema has three columns: id, t and gone. The table
// from Local has no gone column, so each row's gone value is expected to be dropped from the COPY
// text.
QByteArray DataFile(const QByteArray &rows)
{
    return "<RecordSet table=\"T\" version=\"1\"><Schema>"
           "<Column name=\"id\" attribute=\"id\" type=\"integer\" nullable=\"0\"/>"
           "<Column name=\"t\" attribute=\"t\" type=\"string\" nullable=\"1\"/>"
           "<Column name=\"gone\" attribute=\"gone\" type=\"string\" nullable=\"1\"/></Schema><Data>\n"
        + rows + "</Data></RecordSet>";
}

// A local table with columns ID and t, in which Text marks t as text and id as not. The COPY
// column list is expected as these names in double quotes.
TLocalTable Local()
{
    TLocalTable local;
    local.Name = QStringLiteral("t");
    local.Columns = {QStringLiteral("ID"), QStringLiteral("t")};
    local.Text = {{QStringLiteral("id"), false}, {QStringLiteral("t"), true}};
    return local;
}

// In one.xml the &#9; entity becomes a tab written as \t and the backslash is doubled. Its second
// row turns the empty id into \N but keeps the empty t as an empty string. empty.xml gives empty
// text and no rows, the 600-byte value pushes large.xml past the 700-byte limit, and last.xml,
// with no id at all, is still taken after it.
TEST(DataFilesReadAheadTest, FilesComeInOrderAsCopyTextOrAreLeftToTheCaller)
{
    QTemporaryDir folder;
    const struct {
        const char *name;
        QByteArray rows;
        // The COPY text, or nothing when the file is left to the caller.
        std::optional<QByteArray> text;
        qint64 count;
    } cases[] = {
        {"one.xml", "<Row id=\"1\" t=\"a&#9;b\\\" gone=\"x\"/>\n<Row id=\"\" t=\"\"/>\n", "1\ta\\tb\\\\\n\\N\t\n", 2},
        {"empty.xml", "", QByteArray(), 0},
        {"large.xml", "<Row id=\"3\" t=\"" + QByteArray(600, 'y') + "\"/>\n", std::nullopt, 0},
        {"last.xml", "<Row t=\"only text\"/>\n", "\\N\tonly text\n", 1},
    };
    std::vector<DataFilesReadAhead::File> files;
    for (const auto &c : cases) {
        WriteBytes(folder.filePath(c.name), DataFile(c.rows));
        files.push_back({Local(), folder.filePath(c.name)});
    }
    DataFilesReadAhead readAhead(std::move(files), 700);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Files are taken by their index in the list given to the constructor.
        const std::optional<TCopyRows> rows = readAhead.Take(i);
        ASSERT_EQ(rows.has_value(), cases[i].text.has_value()) << cases[i].name;
        if (!rows)
            continue;
        EXPECT_EQ(rows->Text.data(), *cases[i].text) << cases[i].name;
        EXPECT_EQ(rows->Rows, cases[i].count) << cases[i].name;
        EXPECT_EQ(rows->Columns, (QStringList{"\"ID\"", "\"t\""})) << cases[i].name;
    }
}

// The second row of bad.xml has an id attribute with no value, so the document is malformed.
// good.xml is taken first and after.xml follows, which shows that the error surfaces at Take(1)
// and not while reading ahead.
TEST(DataFilesReadAheadTest, AMalformedFileFailsWhereItIsTaken)
{
    QTemporaryDir folder;
    WriteBytes(folder.filePath("good.xml"), DataFile("<Row id=\"1\"/>\n"));
    WriteBytes(folder.filePath("bad.xml"), DataFile("<Row id=\"1\"/>\n<Row id=").left(400));
    WriteBytes(folder.filePath("after.xml"), DataFile("<Row id=\"2\"/>\n"));
    DataFilesReadAhead readAhead(
        {{Local(), folder.filePath("good.xml")}, {Local(), folder.filePath("bad.xml")},
            {Local(), folder.filePath("after.xml")}});
    ASSERT_TRUE(readAhead.Take(0).has_value());
    try {
        readAhead.Take(1);
        FAIL() << "read";
    } catch (const TPackageError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据文件%1有误").arg(folder.filePath("bad.xml"))))
            << e.message().toStdString();
    }
}

} // namespace
