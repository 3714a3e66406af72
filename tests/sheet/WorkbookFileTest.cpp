// The workbook's own format: an exact round trip of every property, and
// damaged, truncated or newer input refused with a message and no change.
#include "FullWorkbook.h"
#include "sheet/WorkbookFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace sheet;

namespace {

// A named read-out of one property. Two workbooks agree on that property when their strings are
// equal.
struct Probe {
    const char *name;
    std::function<QString(const Workbook &)> read;
};

// Walks rows 1..RowCount and, within each row, columns 1..ColumnCount, one-based. The callback is
// given (col, row) in that order, and the results are joined with '|' so a value that moves to
// another cell changes the string.
QString cellsOf(const Workbook &b, int sheet, const std::function<QString(int, int)> &one)
{
    QStringList all;
    for (int row = 1; row <= b.RowCount(sheet); ++row)
        for (int col = 1; col <= b.ColumnCount(sheet); ++col)
            all << one(col, row);
    return all.join(QLatin1Char('|'));
}

// Uses the hex of the double's raw bytes rather than a formatted number. Two values then match
// only when their bit patterns are identical, and no rounding in text conversion can hide a
// difference.
QString num(double v)
{
    QByteArray bits(sizeof v, 0);
    std::memcpy(bits.data(), &v, sizeof v);
    return QString::fromLatin1(bits.toHex());
}

// Every property a caller can read, each over every cell of every sheet.
std::vector<Probe> probes()
{
    // Lifts a per-cell getter to the whole workbook: each sheet's cells are joined by cellsOf, and
    // the sheets are joined with '#'.
    auto perCell = [](std::function<QString(const Workbook &, int, int, int)> get) {
        return [get](const Workbook &b) {
            QStringList sheets;
            for (int s = 0; s < b.SheetCount(); ++s)
                sheets << cellsOf(b, s, [&](int c, int r) { return get(b, c, r, s); });
            return sheets.join(QLatin1Char('#'));
        };
    };
    return {
        {"sheet count and labels",
            [](const Workbook &b) {
                QStringList l;
                for (int s = 0; s < b.SheetCount(); ++s)
                    l << b.SheetLabel(s);
                return l.join(u',');
            }},
        {"current sheet", [](const Workbook &b) { return QString::number(b.CurrentSheet()); }},
        {"sizes",
            [](const Workbook &b) {
                QStringList l;
                for (int s = 0; s < b.SheetCount(); ++s)
                    l << QStringLiteral("%1x%2").arg(b.ColumnCount(s)).arg(b.RowCount(s));
                return l.join(u',');
            }},
        {"widths",
            [](const Workbook &b) {
                // Widths and heights are read in unit 1, the pixel unit (254 in unit 0 reads as 96
                // here). Only sheet 0 is read.
                QStringList l;
                for (int c = 1; c <= b.ColumnCount(0); ++c)
                    l << QString::number(b.ColumnWidth(1, c, 0));
                return l.join(u',');
            }},
        {"heights",
            [](const Workbook &b) {
                QStringList l;
                for (int r = 1; r <= b.RowCount(0); ++r)
                    l << QString::number(b.RowHeight(1, r, 0));
                return l.join(u',');
            }},
        {"frozen panes and grid",
            [](const Workbook &b) {
                QStringList l;
                for (int s = 0; s < b.SheetCount(); ++s)
                    l << QStringLiteral("%1/%2/%3")
                             .arg(b.sheetAt(s)->FrozenRows)
                             .arg(b.sheetAt(s)->FrozenColumns)
                             .arg(b.sheetAt(s)->ShowGrid);
                return l.join(u',');
            }},
        {"texts", perCell([](const Workbook &b, int c, int r, int s) { return b.CellText(c, r, s); })},
        {"numbers", perCell([](const Workbook &b, int c, int r, int s) {
             const auto n = b.CellNumber(c, r, s);
             return n ? num(*n) : QString();
         })},
        {"notes", perCell([](const Workbook &b, int c, int r, int s) { return b.CellNote(c, r, s); })},
        {"pictures", perCell([](const Workbook &b, int c, int r, int s) {
             const int p = b.CellPicture(c, r, s);
             // A negative index means no picture. Otherwise the image's own bytes are compared, as
             // base64, not its palette index.
             return p < 0 ? QString() : QString::fromLatin1(b.Image(p).toBase64());
         })},
        {"alignment",
            perCell([](const Workbook &b, int c, int r, int s) { return QString::number(b.CellAlign(c, r, s)); })},
        {"wrap", perCell([](const Workbook &b, int c, int r, int s) { return QString::number(b.CellWrap(c, r, s)); })},
        {"font names", perCell([](const Workbook &b, int c, int r, int s) { return b.FontName(b.CellFont(c, r, s)); })},
        {"font sizes",
            perCell([](const Workbook &b, int c, int r, int s) { return QString::number(b.CellFontSize(c, r, s)); })},
        {"font styles",
            perCell([](const Workbook &b, int c, int r, int s) { return QString::number(b.CellFontStyle(c, r, s)); })},
        {"back colours", perCell([](const Workbook &b, int c, int r, int s) {
             // A missing colour prints as the hex of 0x1000000. That keeps it a different string
             // from black, which prints as 0.
             return QString::number(b.Color(b.CellBackColor(c, r, s)).value_or(0x1000000), 16);
         })},
        {"text colours", perCell([](const Workbook &b, int c, int r, int s) {
             return QString::number(b.Color(b.CellTextColor(c, r, s)).value_or(0x1000000), 16);
         })},
        {"borders", perCell([](const Workbook &b, int c, int r, int s) {
             return QStringLiteral("%1%2%3%4")
                 .arg(b.CellBorder(c, r, s, 0))
                 .arg(b.CellBorder(c, r, s, 1))
                 .arg(b.CellBorder(c, r, s, 2))
                 .arg(b.CellBorder(c, r, s, 3));
         })},
        {"locks",
            perCell([](const Workbook &b, int c, int r, int s) { return QString::number(b.CellLocked(c, r, s)); })},
        {"number formats", perCell([](const Workbook &b, int c, int r, int s) {
             return QString::number(int(b.CellNumberFormat(c, r, s)));
         })},
        {"merges", perCell([](const Workbook &b, int c, int r, int s) {
             const CellRange m = b.MergedRange(c, r, s);
             // A cell outside any merge gives an empty string. A merged cell gives the names of
             // its range's corners, so every cell of a merge reports the same range.
             return m.isSingleCell() ? QString() : CellName(m.Col1, m.Row1) + u':' + CellName(m.Col2, m.Row2);
         })},
        {"palettes",
            [](const Workbook &b) {
                // Lists every font name, then every colour, so the palettes' order and contents
                // both have to survive.
                QStringList l;
                for (int i = 0; i < b.FontCount(); ++i)
                    l << b.FontName(i);
                for (int i = 0; i < b.ColorCount(); ++i)
                    l << QString::number(*b.Color(i), 16);
                return l.join(u',');
            }},
        {"print settings",
            [](const Workbook &b) {
                const PrintSettings &p = b.Print();
                return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                    .arg(p.PaperWidth)
                    .arg(p.PaperHeight)
                    .arg(p.Orientation)
                    .arg(p.MarginLeft)
                    .arg(p.MarginTop)
                    .arg(p.MarginRight)
                    .arg(p.MarginBottom)
                    .arg(p.Scope);
            }},
    };
}

// Header and hash around a payload, as the writer makes them.
QByteArray sealed(const QByteArray &payload, quint16 version = WorkbookFormatVersion)
{
    // The layout is the 4-byte magic, a 2-byte big-endian version and an 8-byte big-endian payload
    // size, then the payload and its 20-byte SHA-1.
    QByteArray bytes("TSWB");
    bytes.append(char(version >> 8)).append(char(version & 0xff));
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.append(char((quint64(payload.size()) >> shift) & 0xff));
    return bytes + payload + QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
}

// Strips the 14 header bytes (4 + 2 + 8) and the 20 trailing hash bytes. A 100-byte file yields
// its 66-byte payload.
QByteArray payloadOf(const QByteArray &bytes) { return bytes.mid(14, bytes.size() - 14 - 20); }

} // namespace

TEST(WorkbookFile, RoundTripKeepsEveryProperty)
{
    const Workbook original = sheettest::FullWorkbook();
    const QByteArray bytes = SaveWorkbook(original);
    ASSERT_TRUE(bytes.startsWith("TSWB"));

    Workbook loaded;
    // The target starts with different content, so a passing load shows the old content is
    // replaced rather than merged.
    loaded.SetCellText(1, 1, 0, QStringLiteral("replaced"));
    LoadWorkbook(loaded, bytes);
    // A freshly loaded workbook counts as unmodified even though loading rewrote every property.
    EXPECT_FALSE(loaded.IsModified());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("layout.cll"));
    SaveFile(original, file);
    Workbook opened;
    OpenFile(opened, file);

    // A default workbook serves as the baseline.
    const Workbook fresh;
    for (const Probe &p : probes()) {
        SCOPED_TRACE(p.name);
        // The workbook sets the property, so the test shows it survives.
        EXPECT_NE(p.read(original), p.read(fresh));
        // Both the in-memory bytes and the file route have to restore each property exactly.
        EXPECT_EQ(p.read(loaded), p.read(original));
        EXPECT_EQ(p.read(opened), p.read(original));
    }
    // And it saves to the same bytes again.
    EXPECT_EQ(SaveWorkbook(loaded), bytes);
}

TEST(WorkbookFile, BadInputIsRefusedAndChangesNothing)
{
    const QByteArray good = SaveWorkbook(sheettest::FullWorkbook());
    const QByteArray payload = payloadOf(good);
    QByteArray flipped = good;
    // Flips one bit in the middle byte. The header and size stay valid, so only the checksum can
    // reveal the change.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x40);
    QByteArray newer = good;
    // Byte 5 is the low byte of the version field. Setting it to 2 claims a newer format than this
    // reader knows.
    newer[5] = char(2);
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "数据不是表格工作簿"},
        {"another file", QByteArray("PK\x03\x04 a zip file"), "数据不是表格工作簿"},
        {"header only", good.left(8), "数据不完整"},
        {"truncated", good.left(good.size() - 7), "数据不完整"},
        {"newer version", newer, "表格工作簿的格式版本2比本程序能读的版本1新，请升级程序"},
        {"a changed byte", flipped, "校验和不符"},
        {"payload cut short, resealed", sealed(payload.left(payload.size() - 3)), "数据不完整"},
        {"payload with more, resealed", sealed(payload + QByteArray("x")), "结尾有多余数据"},
        {"an empty payload, resealed", sealed(QByteArray()), "数据不完整"},
        {"a huge count, resealed", sealed(QByteArray("\xff\xff\xff\xff", 4) + payload.mid(4)), "内容不合法（count）"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh one-sheet workbook holding a marker and marked unmodified.
        // A refused load must leave all three as they were.
        Workbook b;
        b.SetCellText(2, 2, 0, QStringLiteral("kept"));
        b.ClearModified();
        try {
            LoadWorkbook(b, c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const WorkbookFormatError &e) {
            // The check is on a substring, so the message may carry more text around the expected
            // phrase.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_EQ(b.CellText(2, 2, 0), QStringLiteral("kept"));
        EXPECT_EQ(b.SheetCount(), 1);
        EXPECT_FALSE(b.IsModified());
    }
}

TEST(WorkbookFile, OpenFileNamesTheFileItCannotRead)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.cll"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    f.close();
    // One path that does not exist and one that exists but holds plain text.
    for (const QString &file : {missing, text}) {
        Workbook b;
        try {
            OpenFile(b, file);
            ADD_FAILURE() << "opened " << file.toStdString();
        } catch (const WorkbookFormatError &e) {
            // Either failure must put the file's path in front of the reason: the path after the
            // cannot-open phrase, or before the not-a-workbook phrase.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法打开文件") + file)
                || e.message().startsWith(file + QStringLiteral("：数据不是表格工作簿")))
                << e.message().toStdString();
        }
    }
}

TEST(WorkbookFile, EveryEditLeavesAWorkbookThatSavesAndLoadsAgain)
{
    // Edits that shrink or shift a sheet under its frozen panes, merges,
    // sizes and pictures: the reader's checks must accept whatever the model makes.
    const std::vector<std::pair<const char *, std::function<void(Workbook &)>>> edits = {
        {"fewer rows than frozen", [](Workbook &b) { b.SetRowCount(2, 0); }},
        {"fewer columns than frozen", [](Workbook &b) { b.SetFrozen(3, 5, 0), b.SetColumnCount(3, 0); }},
        {"delete the frozen rows", [](Workbook &b) { b.DeleteRows(1, 4, 0); }},
        {"delete every column", [](Workbook &b) { b.DeleteColumns(1, 8, 0); }},
        {"insert into merges", [](Workbook &b) { b.InsertRows(2, 3, 0), b.InsertColumns(2, 2, 0); }},
        {"delete the current sheet", [](Workbook &b) { b.DeleteSheet(1, 2); }},
        {"paste over merges", [](Workbook &b) { b.PasteRange(b.CopyRange(1, 1, 3, 4, 0), 2, 2, 0); }},
        {"widths beyond the last column", [](Workbook &b) { b.SetColumnWidth(1, 90, 8, 0), b.SetColumnCount(7, 0); }},
    };
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        Workbook b = sheettest::FullWorkbook();
        // Every edit starts from the full workbook, so each one works on frozen panes, merges,
        // sizes and pictures.
        edit(b);
        const QByteArray bytes = SaveWorkbook(b);
        Workbook loaded;
        try {
            LoadWorkbook(loaded, bytes);
        } catch (const WorkbookFormatError &e) {
            ADD_FAILURE() << e.message().toStdString();
            // A refused load skips the byte comparison, which would only repeat the failure.
            continue;
        }
        // The loaded workbook must save to the same bytes, so nothing the model produced is
        // dropped or normalised on reading.
        EXPECT_EQ(SaveWorkbook(loaded), bytes);
    }
}
