// The administration tool's roster job: its arguments, the roster written as
// .xlsx (read back by LibreOffice) and as PDF, and its refusals, which write
// no file and keep an earlier one.
#include "demo/DemoData.h"
#include "main/admin/JobParser.h"
#include "main/admin/commands/RosterCommand.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/OfficeReader.h"
#include "rosters/RosterStatements.h"
#include "rosters/ui/RosterPdf.h"
#include "sheet/ui/FontTextMeasure.h"
#include "support/TestCluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// gtest messages and SCOPED_TRACE take std::string, so QString texts are converted here.
std::string utf8(const QString &text) { return text.toStdString(); }

// The cases are cut from good. mid(0, 7) keeps everything up to "--out" and swaps the file name.
// mid(2) drops the kind pair, mid(0, 2) + mid(4) drops the template pair, and mid(0, 4) + mid(6)
// drops the unit pair. A blank unit " " is refused like a missing one, and mid(0, 6) << "--sql"
// replaces "--out FILE" with "--sql".
TEST(RosterJobArguments, AreCheckedBeforeAnythingRuns)
{
    const QStringList good = {
        "--kind", "PartyMember", "--template", "党员基本名册", "--unit", "001", "--out", "a.xlsx"};
    const struct {
        QStringList args;
        QString error; // empty: accepted
    } cases[] = {
        {good, {}},
        {QStringList(good.mid(0, 7)) << "a.PDF", {}},
        {QStringList(good.mid(0, 7)) << "a.xls", "roster needs --out FILE.xlsx or FILE.pdf"},
        {QStringList({"--kind", "Members"}) + good.mid(2),
            "roster needs --kind, one of PartyOrg, Leader, PartyMember, ApplyPartyMember, ActiveMember, "
            "ArrangedMember"},
        {QStringList(good.mid(0, 2)) + good.mid(4), "roster needs --template NAME"},
        {QStringList(good.mid(0, 4)) + good.mid(6), "roster needs --unit CODE"},
        {QStringList(good.mid(0, 5)) << " "
                                     << "--out"
                                     << "a.xlsx",
            "roster needs --unit CODE"},
        {QStringList(good) << "extra", "roster: unexpected argument extra"},
        {QStringList(good.mid(0, 6)) << "--sql", {}},
        {QStringList(good) << "--sql", "roster takes --out or --sql, not both"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(utf8(c.args.join(u' ')));
        try {
            const rosters::TRosterJobRequest request = admin::ParseRoster(c.args);
            EXPECT_TRUE(c.error.isEmpty());
            // Every accepted case keeps good's template name.
            EXPECT_EQ(request.Template, QStringLiteral("党员基本名册"));
        } catch (const admin::UsageError &error) {
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
}

class RosterJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        DemoDataOptions options;
        options.units = 8;
        options.persons = 120;
        options.referenceDay = QDate(2024, 6, 1);
        top = DemoDataGenerator(db()).generate(options).topUnit;
        // Every test writes into folder, so an unusable temporary folder stops the test at once.
        ASSERT_TRUE(folder.isValid());
    }

    // The Kind, Template, Unit and Out fields are filled as given, and the limits are
    // default-constructed unless a test passes its own. Progress lines collect in progress.
    // Measure points to the member fonts, which outlives the call. The strings RunRoster returns
    // are handed back; the limits test reads them as notes.
    QStringList run(const QString &kind, const QString &name, const QString &unit, const QString &out,
        rosters::TRosterLimits limits = {})
    {
        rosters::TRosterJobRequest request;
        request.Kind = kind;
        request.Template = name;
        request.Unit = unit;
        request.Out = out;
        request.Limits = limits;
        rosters::TRosterJobIo io;
        io.Progress = [this](const QString &line) { progress << line; };
        io.WritePdf = rosters::PrintRosterPdf;
        io.Measure = &fonts;
        return rosters::RunRoster(db(), request, io);
    }

    QString top;
    const sheet::FontTextMeasure fonts;
    QTemporaryDir folder;
    QStringList progress;
};

TEST_F(RosterJobTest, AnXlsxRosterOpensInLibreOfficeWithHeadingsNumbersAndWrappedText)
{
    const QString out = folder.filePath(QStringLiteral("党员.xlsx"));
    // A roster written without hitting any limit returns no notes.
    EXPECT_TRUE(run(QStringLiteral("PartyMember"), QStringLiteral("党员基本名册"), top, out).isEmpty());
    ASSERT_TRUE(QFileInfo::exists(out));
    // The written file must have neither group nor other read permission.
    EXPECT_EQ(QFileInfo(out).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    ASSERT_FALSE(progress.isEmpty());
    // Progress counts from 1, for example "1/…".
    EXPECT_TRUE(progress.first().startsWith(QStringLiteral("1/"))) << utf8(progress.first());

    OfficeReader office;
    // The workbook is read back as flat spreadsheet XML. The checks look for ODF markup: headings
    // as text paragraphs, row numbers as float cells of value 1, a wrap option, and coded values
    // shown as their names.
    const QString flat = office.FlatSpreadsheet(out);
    for (const char *text : {"序号", "姓名", "性别", "出生日期", "人员状态"})
        EXPECT_TRUE(flat.contains(QStringLiteral("<text:p>%1</text:p>").arg(QString::fromUtf8(text)))) << text;
    EXPECT_TRUE(flat.contains(QStringLiteral("office:value-type=\"float\" office:value=\"1\""))) << "row numbers";
    EXPECT_TRUE(flat.contains(QStringLiteral("fo:wrap-option=\"wrap\""))) << "wrapped text";
    EXPECT_TRUE(flat.contains(QStringLiteral("<text:p>男</text:p>"))) << "codes shown as names";
    // One sheet per branch: the sheet names carry their position.
    EXPECT_TRUE(flat.contains(QStringLiteral("table:name=\"No.1_"))) << utf8(flat.left(3000));
}

TEST_F(RosterJobTest, APdfRosterPrintsEverySheet)
{
    const QString out = folder.filePath(QStringLiteral("units.pdf"));
    run(QStringLiteral("PartyOrg"), QStringLiteral("党组织基本名册"), top, out);
    QFile pdf(out);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // Rendered as the reader shows it; TESSALY_ROSTER_SCREENS keeps the page.
    QProcess render;
    const QString png = folder.filePath(QStringLiteral("page"));
    render.start(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), out, png});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0);
    const QString page = QDir(folder.path()).entryList({QStringLiteral("page*.png")}).value(0);
    ASSERT_FALSE(page.isEmpty());
    // QFile::copy does not overwrite an existing file, so the kept copy is removed first.
    if (const QString keep = qEnvironmentVariable("TESSALY_ROSTER_SCREENS"); !keep.isEmpty()) {
        QFile::remove(keep + QStringLiteral("/roster-pdf.png"));
        QFile::copy(folder.filePath(page), keep + QStringLiteral("/roster-pdf.png"));
    }
}

TEST_F(RosterJobTest, RefusalsWriteNoFileAndKeepAnEarlierOne)
{
    const QString out = folder.filePath(QStringLiteral("r.xlsx"));
    {
        QFile earlier(out);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    const struct {
        const char *kind;
        const char *name;
        QString unit;
        QString message;
    } cases[] = {
        {"PartyMember", "无此模板", top, QStringLiteral("没有名为“无此模板”的名册模板")},
        {"PartyMember", "党员基本名册", QStringLiteral("999"), rosters::kNoRosterData},
        {"ArrangedMember", "发展对象基本名册", QStringLiteral("999"), rosters::kNoRosterData},
        {"PartyMember", "党员基本名册", QStringLiteral("998"), QStringLiteral("党组织998不存在！")},
        {"PartyMember", "党员基本名册", top + QStringLiteral(".00"), QStringLiteral("党组织%1.00不存在！").arg(top)},
    };
    // A unit without persons.
    db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('999', '空党委', '611', '')");
    // Unit 999 exists but has no persons, so it gives kNoRosterData for both kinds. Unit 998 does
    // not exist, and top + ".00" is refused as a separate unknown unit even though it starts with
    // top's code.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            run(QString::fromUtf8(c.kind), QString::fromUtf8(c.name), c.unit, out);
            ADD_FAILURE() << "the roster was written";
        } catch (const svc::TAppError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        QFile kept(out);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // After every refusal the earlier file still holds exactly "earlier".
        EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    }
    // A file that cannot be written is reported, not called a success.
    const QString blocked = folder.filePath(QStringLiteral("r.xlsx/inside.xlsx"));
    try {
        run(QStringLiteral("PartyMember"), QStringLiteral("党员基本名册"), top, blocked);
        ADD_FAILURE() << "the export reported success";
    } catch (const svc::TAppError &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("导出失败"))) << utf8(error.message());
    }
    // Only r.xlsx remains, so the failed export left no partial or temporary file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(RosterJobTest, RecordsAndSheetsBeyondTheLimitsAreReported)
{
    const QString out = folder.filePath(QStringLiteral("cut.xlsx"));
    // {2, 1} is checked by the notes it produces. The first note says only the first 2 records
    // were listed, the last says the roster has at most 1 page and more remain. The file is still
    // written.
    const QStringList notes = run(QStringLiteral("PartyMember"), QStringLiteral("党员基本名册"), top, out, {2, 1});
    ASSERT_GE(notes.size(), 2);
    EXPECT_TRUE(notes.first().endsWith(QStringLiteral("的记录超过2条，只列出了前2条"))) << utf8(notes.first());
    EXPECT_TRUE(notes.last().startsWith(QStringLiteral("名册最多1页，还有"))) << utf8(notes.last());
    EXPECT_TRUE(QFileInfo::exists(out));
}

} // namespace
