// The administration tool's export and import jobs: their arguments, and a
// whole unit moved out and back in under another parent by the real program.
#include "main/admin/commands/ExchangeCommands.h"
#include "context/Configuration.h"
#include "packages/PackageArchive.h"
#include "packages/PackageHelper.h"
#include "support/TestCluster.h"
#include "support/TestInstallation.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {

// Each bad argument list must make the parser throw admin::UsageError with exactly the expected
// text. A list that parses is reported as a failure that names the arguments. After the table, a
// few good lists are checked for the request fields they set.
TEST(ExchangeArgumentsTest, WrongArgumentsAreRefusedByName)
{
    // isExport picks ParseExport or ParseImport. The message is compared whole against what(), so
    // any change of wording breaks the case.
    const struct {
        bool isExport;
        QStringList args;
        QString message;
    } cases[] = {
        {true, {"--kind", "up", "--unit", "001"}, "export needs --kind, --unit and --out"},
        {true, {"--kind", "sideways", "--unit", "001", "--out", "x.rar"}, "--kind is up, return, transfer or backup"},
        {true, {"--kind", "up", "--unit", "001", "--out", "x.rar", "--sets", "A90"},
            "--sets goes with --kind structure"},
        {false, {"x.rar"}, "import needs --mode 6, 8, 10 or 11"},
        {false, {"--mode", "7", "x.rar"}, "import needs --mode 6, 8, 10 or 11"},
        {false, {"--mode", "6"}, "import needs the package file"},
        {false, {"--mode", "10", "x.rar"}, "--new-code goes with --mode 10, and mode 10 needs it"},
        {false, {"--mode", "6", "x.rar", "--new-code", "002.001"},
            "--new-code goes with --mode 10, and mode 10 needs it"},
    };
    // The cases run in one loop, so one case failing does not stop the others.
    for (const auto &c : cases) {
        try {
            if (c.isExport)
                admin::ParseExport(c.args);
            else
                admin::ParseImport(c.args);
            // This line is reached only when the parser accepted the list. No case in the table
            // should get here.
            ADD_FAILURE() << c.args.join(' ').toStdString() << ": parsed";
        } catch (const admin::UsageError &e) {
            EXPECT_EQ(QString::fromStdString(e.what()), c.message) << c.args.join(' ').toStdString();
        }
    }
    // Mode 10 maps to InfoClassReceive and keeps --new-code as given. Mode 8 maps to
    // ArchitectReceive, which is checked further down.
    const exchange::TImportRequest in = admin::ParseImport({"--mode", "10", "p.rar", "--new-code", "002.001"});
    EXPECT_EQ(in.Mode, exchange::TReceiveMode::InfoClassReceive);
    EXPECT_EQ(in.NewCode, QStringLiteral("002.001"));
    EXPECT_EQ(admin::ParseExport({"--kind", "transfer", "--unit", "001", "--out", "x"}).Kind,
        exchange::TExportKind::TransferOut);
    // --kind structure sets Structure and splits --sets at commas in order: "A90,C90" gives
    // {"A90", "C90"}.
    const exchange::TExportRequest structure =
        admin::ParseExport({"--kind", "structure", "--unit", "001", "--out", "x", "--sets", "A90,C90"});
    EXPECT_TRUE(structure.Structure);
    EXPECT_EQ(structure.Sets, (QStringList{"A90", "C90"}));
    EXPECT_EQ(admin::ParseImport({"--mode", "8", "p.rar"}).Mode, exchange::TReceiveMode::ArchitectReceive);
}

// exitCode is -1 when the process did not exit normally, for example when a signal ended it. out
// and err hold the trimmed UTF-8 stdout and stderr.
struct JobRun {
    int exitCode;
    QString out, err;
};

// Each test gets a database holding a small unit tree and three persons, plus an installation on
// that database. The admin program runs as a child process against that installation.
class ExchangeJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // D0107 is the unit code and D0127 its parent code. The tree is 001 → 001.001 →
        // 001.001.001, and 001 → 001.002. The root's parent is an empty string.
        db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES "
                  "('001', '中共测试委员会', '611', ''), ('001.001', '第一支部', '631', '001'), "
                  "('001.001.001', '第一小组', '711', '001.001'), ('001.002', '第二支部', '631', '001')");
        // A0160 is the person's unit. P1 and P2 sit inside the 001.001 subtree and P3 under
        // 001.002, so a transfer of 001.001 concerns P1 and P2.
        db().exec("INSERT INTO A01 (A0000, A0101, A0160, A0159) VALUES "
                  "('P1', '张三', '001.001', '5'), ('P2', '李四', '001.001.001', '5'), ('P3', '王五', '001.002', '5')");
        // Only P1 and P3 get C03 rows. The dumps then show P1's row leaving and returning with the
        // unit while P3's stays.
        db().exec("INSERT INTO C03 (A0000, C0301) VALUES ('P1', '001.001'), ('P3', '001.002')");
        // The installation is made after the data, on the same database. admin() passes its path
        // as --home.
        installation = std::make_unique<TestInstallation>(databaseName(), TVersionType::vtSingle);
    }
    // What the tool may use at most in a run: its largest file and its
    // address space (0: no bound), and its environment beyond the test's.
    struct Bounds {
        qint64 fileBytes = 0;
        qint64 memoryBytes = 0;
        // Each entry is "NAME=VALUE". It is added to, or overrides, the test process's own
        // environment.
        QStringList environment = {};
    };
    JobRun admin(const QStringList &args) { return admin(args, Bounds()); }
    // args.first() is the job name, so args must not be empty. --home and the installation path go
    // right after it, so {"import","--mode","6",f} runs as import --home <path> --mode 6 f.
    JobRun admin(const QStringList &args, const Bounds &bounds)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The name is everything before the first '=' and the value everything after it. So
        // "TESSALY_PACKAGE_MAX_BYTES=1000000" gives that name and "1000000", and a value may
        // itself contain '='.
        for (const QString &setting : bounds.environment)
            environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        process.setProcessEnvironment(environment);
        // The modifier runs in the child after fork and before exec, so the limits bind only the
        // admin program, never the test. bounds is captured by value for that reason.
        process.setChildProcessModifier([bounds] {
            // A file past the bound fails to grow instead of ending the
            // program with SIGXFSZ; memory past it fails to be given.
            signal(SIGXFSZ, SIG_IGN);
            if (bounds.fileBytes > 0) {
                // The soft and hard limits are both set to the bound, so the child cannot raise
                // its limit again.
                const rlimit files{rlim_t(bounds.fileBytes), rlim_t(bounds.fileBytes)};
                setrlimit(RLIMIT_FSIZE, &files);
            }
            if (bounds.memoryBytes > 0) {
                const rlimit memory{rlim_t(bounds.memoryBytes), rlim_t(bounds.memoryBytes)};
                // RLIMIT_AS bounds the whole address space. The expansion test passes 2 GiB here.
                setrlimit(RLIMIT_AS, &memory);
            }
        });
        // TESSALY_BIN_DIR is a string literal joined at compile time with the program's file name.
        process.start(QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"),
            QStringList{args.first(), QStringLiteral("--home"), installation->path()} + args.mid(1));
        // The wait is 60 s. On a timeout the failure is recorded, but the run still returns
        // whatever output there is.
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
    }
    // The dump is a snapshot of units (code|parent), persons (id|unit|A0159) and C03 rows
    // (id|C0301). Each part is ordered by its first column and the parts follow in that order.
    // Comparing whole lists shows whether a job changed anything.
    QStringList dump()
    {
        QStringList lines;
        // coalesce turns a NULL parent into an empty string. Together with the root's stored ''
        // parent, this gives "001|".
        for (const char *sql : {"SELECT D0107 || '|' || coalesce(D0127, '') FROM D01 ORDER BY D0107",
                 "SELECT A0000 || '|' || A0160 || '|' || A0159 FROM A01 ORDER BY A0000",
                 "SELECT A0000 || '|' || C0301 FROM C03 ORDER BY A0000"})
            for (const QStringList &row : db::rowsAsText(db(), QString::fromLatin1(sql)))
                lines << row.first();
        return lines;
    }

    std::unique_ptr<TestInstallation> installation;
    // The temporary folder holds packages and work files and is removed along with the fixture.
    QTemporaryDir folder;
};

// A transfer export removes the unit with its subtree and persons. A mode 6 import of that package
// is refused and changes nothing. A mode 10 import puts the unit back under 001.002 with every
// code rewritten.
TEST_F(ExchangeJobTest, AUnitMovesOutAndBackInUnderAnotherParent)
{
    const QString file = folder.filePath("第一支部.rar");
    const JobRun out = admin({"export", "--kind", "transfer", "--unit", "001.001", "--out", file});
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    EXPECT_TRUE(out.err.contains("正在压缩的文件是: ")) << out.err.toStdString();
    EXPECT_TRUE(out.out.contains("removed 2 persons of 001.001")) << out.out.toStdString();
    // Only 001, 001.002 and P3 are left. 001.001, its child 001.001.001, P1, P2 and P1's C03 row
    // all went with the export.
    EXPECT_EQ(dump(), (QStringList{"001|", "001.002|001", "P3|001.002|5", "P3|001.002"}));

    const QStringList before = dump();
    // The wrong mode must fail with exit code 1 and leave the dump as it was after the export.
    const JobRun wrongMode = admin({"import", "--mode", "6", file});
    EXPECT_EQ(wrongMode.exitCode, 1);
    EXPECT_TRUE(wrongMode.err.contains("【信息接收】功能只能接收信息上报包及信息返还包信息"))
        << wrongMode.err.toStdString();
    EXPECT_EQ(dump(), before);

    const JobRun in = admin({"import", "--mode", "10", file, "--new-code", "001.002.901"});
    ASSERT_EQ(in.exitCode, 0) << in.err.toStdString();
    EXPECT_TRUE(in.out.contains("received as 001.002.901")) << in.out.toStdString();
    EXPECT_EQ(dump(),
        (QStringList{"001|", "001.002|001", "001.002.901|001.002", "001.002.901.001|001.002.901", "P1|001.002.901|5",
            "P2|001.002.901.001|5", "P3|001.002|5", "P1|001.002.901", "P3|001.002"}));
}

// A whole-unit transfer in takes a code only as the code rules allow it:
// sections of three digits or upper-case letters below an existing parent.
TEST_F(ExchangeJobTest, ANewCodeOutsideTheCodeRulesIsRefusedAndChangesNothing)
{
    // One package serves all the cases. Each refused import must leave the database unchanged, so
    // the same file can be tried again.
    const QString file = folder.filePath("第一支部.rar");
    ASSERT_EQ(admin({"export", "--kind", "transfer", "--unit", "001.001", "--out", file}).exitCode, 0);
    const QStringList before = dump();
    // %1 is filled per case with QString::arg using the refused code.
    const QString broken = "党组织代码“%1”不符合编码规则（每级三位数字或大写字母，以“.”分隔），无法整建制转入";
    // The first seven codes break the code rules: a section of four or two digits, lower-case
    // letters, '%' or '_' characters, or an empty section. 009.001 is well formed but has no
    // parent 009, and 001.002 is already taken.
    const struct {
        const char *code;
        QString error;
    } cases[] = {
        {"001.9999", broken.arg("001.9999")},
        {"001.abc", broken.arg("001.abc")},
        {"001.%", broken.arg("001.%")},
        {"001.%%%%", broken.arg("001.%%%%")},
        {"001.0_1", broken.arg("001.0_1")},
        {"001.00", broken.arg("001.00")},
        {"001..002", broken.arg("001..002")},
        {"009.001", "库中没有代码为“009”的上级党组织，无法整建制转入"},
        {"001.002", "党组织代码“001.002”已被使用，无法整建制转入"},
    };
    for (const auto &c : cases) {
        // The trace labels any failure with the code that caused it.
        SCOPED_TRACE(c.code);
        const JobRun in = admin({"import", "--mode", "10", file, "--new-code", QString::fromUtf8(c.code)});
        EXPECT_EQ(in.exitCode, 1);
        EXPECT_TRUE(in.err.contains(c.error)) << in.err.toStdString();
        EXPECT_EQ(dump(), before);
    }
}

// The installation's tuning values decide the statistics refresh after a
// receive, as in the window: one person here and two received is change
// enough at InitRecordCount 1, unless ChangeDegree is 0.
TEST_F(ExchangeJobTest, TheInstallationsTuningDecidesTheStatisticsRefresh)
{
    // InitRecordCount is written into the installation's configuration before any job runs, so
    // both receives read it.
    TConfiguration::writeKey(installation->path(), QStringLiteral("InitRecordCount"), QStringLiteral("1"));
    // unit is the code exported in each run. After the first receive the unit lives at its new
    // code, so the second run exports it from there.
    QString unit = QStringLiteral("001.001");
    const struct {
        const char *changeDegree;
        const char *target;
    } runs[] = {{"0", "001.002.901"}, {"10", "001.002.902"}};
    for (const auto &[changeDegree, target] : runs) {
        SCOPED_TRACE(changeDegree);
        TConfiguration::writeKey(
            installation->path(), QStringLiteral("ChangeDegree"), QString::fromLatin1(changeDegree));
        // The degree goes into the file name, so each run writes its own package.
        const QString file = folder.filePath(QStringLiteral("转出%1.rar").arg(changeDegree));
        ASSERT_EQ(admin({"export", "--kind", "transfer", "--unit", unit, "--out", file}).exitCode, 0);
        const JobRun in = admin({"import", "--mode", "10", file, "--new-code", QString::fromLatin1(target)});
        ASSERT_EQ(in.exitCode, 0) << in.err.toStdString();
        // The refresh line must appear exactly when ChangeDegree is not "0". That means absent in
        // the first run and present in the second.
        EXPECT_EQ(in.out.contains("table statistics refreshed"), QLatin1String(changeDegree) != QLatin1String("0"))
            << in.out.toStdString();
        unit = QString::fromLatin1(target);
    }
}

// The structure export refuses a set that is not the unit's own and otherwise exports the
// catalogue tables. A mode 8 import into a second database then creates A90 there.
TEST_F(ExchangeJobTest, AStructureSentHereArrivesInAnotherInstallation)
{
    // An own set A90 with one item, defined here.
    db().exec("INSERT INTO OS_TABLE (NAME, CAPTION, OWNERTYPE, BUSINESSTYPE, ORDERNUM) "
              "VALUES ('A90', '自定义信息', 'otSelf', 'A', 90)");
    // A90 gets two fields in OS_FIELD. OS_CUSTOM_TABLE and OS_CUSTOM_FIELD tie the set and its
    // item to PartyMember, and the real table is created just below.
    db().exec("INSERT INTO OS_FIELD (TABLENAME, FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, OWNERTYPE, ORDERNUM) VALUES "
              "('A90', 'A0000', '外键', 50, 'dbftString', 'otSelf', 0), "
              "('A90', 'A9001', '说明', 20, 'dbftString', 'otSelf', 1)");
    db().exec("INSERT INTO OS_CUSTOM_TABLE VALUES ('PartyMember', 'A90', 90)");
    db().exec("INSERT INTO OS_CUSTOM_FIELD VALUES ('PartyMember', 'A90', 'A9001', 1)");
    db().exec("CREATE TABLE A90 (A0000 varchar(50), A9001 varchar(20))");
    const QString file = folder.filePath("structure.rar");
    // A01 is a standard set, not one defined here, so naming it in --sets is refused with exit
    // code 1.
    const JobRun refused = admin({"export", "--kind", "structure", "--unit", "001", "--out", file, "--sets", "A01"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("信息集A01不是本单位自定义的信息集，不能下发")) << refused.err.toStdString();
    // Without --sets the export succeeds. Its output lists the five catalogue tables joined by
    // '+'.
    const JobRun out = admin({"export", "--kind", "structure", "--unit", "001", "--out", file});
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    EXPECT_TRUE(out.out.contains("tables OS_CUSTOM_TABLE+OS_CUSTOM_FIELD+OS_LOOKUP+OS_TABLE+OS_FIELD"))
        << out.out.toStdString();

    // Another installation: a database of the standard schema without units.
    const QString other = TestCluster::instance().createDatabase();
    {
        // The process is started by hand because admin() always passes the fixture's own
        // installation as --home.
        const TestInstallation there(other, TVersionType::vtSingle);
        QProcess process;
        process.start(
            QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"), {"import", "--home", there.path(), "--mode", "8", file});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains("正在接收的信息集是: OS_TABLE...")) << err.toStdString();
        db::Connection connection(TestCluster::instance().settings(other));
        // On the receiving side the set is stored as otSuper, not as otSelf as it was here.
        EXPECT_EQ(connection.scalar("SELECT OWNERTYPE FROM OS_TABLE WHERE NAME = 'A90'").toString(), "otSuper");
        // information_schema holds unquoted names in lower case, hence 'a90', 'a0000' and 'a9001'.
        EXPECT_EQ(connection
                      .scalar("SELECT count(*) FROM information_schema.columns "
                              "WHERE table_name = 'a90' AND column_name IN ('a0000', 'a9001')")
                      .toInt(),
            2);
    }
    // The database is dropped after the block, once `there` and `connection` no longer exist.
    TestCluster::instance().dropDatabase(other);
}

// A package descriptor of the kind and unit, joined to the data files
// given (name, bytes) as this system archives them.
void writePackage(const QString &path, const QString &kind, const QString &unit,
    const QList<QPair<QString, QByteArray>> &files, const QString &work)
{
    // Each table's bytes are written as <table>.xml into work/files and zipped into
    // work/files.zip. The package is then joined from a descriptor carrying the unit, kind and
    // table list.
    const QString folder = QDir(work).filePath(QStringLiteral("files"));
    // The folder is emptied first so that files from an earlier call do not end up in this
    // package.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList tables;
    // The descriptor's table list keeps the order of files.
    for (const auto &[table, bytes] : files) {
        QFile file(QDir(folder).filePath(table + QStringLiteral(".xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        tables << table;
    }
    const QString archive = QDir(work).filePath(QStringLiteral("files.zip"));
    // Any archive left by an earlier call is removed before Create builds a new one.
    QFile::remove(archive);
    packages::TPackageArchive::Create(archive, folder);
    packages::TPackageInfo info;
    info.SetValue(packages::TPackageValue::OrgCode, unit);
    info.SetValue(packages::TPackageValue::DataType, kind);
    info.SetTableList(tables);
    packages::TPackageHelper::WriteContainer(path, info.ToBytes(), archive);
}

// The result is a RecordSet with a single string column named key, used as both name and
// attribute. rows goes verbatim between <Data> and </Data>, so empty rows gives a table with no
// data.
QByteArray dataFile(const QString &table, const QString &key, const QByteArray &rows)
{
    return QStringLiteral("<?xml version=\"1.0\"?><RecordSet table=\"%1\" version=\"1\"><Schema>"
                          "<Column name=\"%2\" attribute=\"%2\" type=\"string\" nullable=\"0\"/></Schema><Data>")
               .arg(table, key)
               .toUtf8()
        + rows + QByteArrayLiteral("</Data></RecordSet>");
}

// This sums the sizes of every file, hidden ones included, in all subfolders. An empty folder
// gives 0.
qint64 folderBytes(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += QFileInfo(it.next()).size();
    return bytes;
}

// A descriptor nested 60,000 elements deep, which a recursive reader does
// not survive, is refused with a message by every job that reads one.
TEST_F(ExchangeJobTest, ADeeplyNestedDescriptorIsRefusedByEveryJob)
{
    // The descriptor nests 60,000 <a> elements inside OrgName, far past the 16 levels named in the
    // expected message.
    const QByteArray descriptor = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><Root><OrgName>")
        + QByteArray("<a>").repeated(60000) + QByteArray("</a>").repeated(60000)
        + QByteArrayLiteral("</OrgName></Root>");
    // The archive part is only a few bytes and no real archive. Any refusal must therefore come
    // from reading the descriptor.
    const QString archive = folder.filePath("any.zip");
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK no archive");
    }
    const QString nested = folder.filePath("nested.rar");
    packages::TPackageHelper::WriteContainer(nested, descriptor, archive);
    const QStringList before = dump();
    // These are the four jobs that read a package descriptor: package show, package list, a mode 6
    // import and a transfer in.
    const QList<QStringList> jobs = {{"package", "show", nested}, {"package", "list", nested},
        {"import", "--mode", "6", nested}, {"transfer", "in", "--package", nested, "--unit", "001.001"}};
    for (const QStringList &job : jobs) {
        SCOPED_TRACE(job.join(' ').toStdString());
        const JobRun run = admin(job);
        // Exit code 1 rules out a crash, which admin() would report as -1.
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("描述文件的元素嵌套超过16层")) << run.err.toStdString();
    }
    EXPECT_EQ(dump(), before);
}

// A package is refused while it is extracted, as soon as it gives more than
// two hundred times its size (a thousandfold bomb of blanks) or more than
// the installation's cap: the tool runs with its files bounded to 16 MiB
// and its memory to 2 GiB, and leaves nothing in its temporary folder.
TEST_F(ExchangeJobTest, APackageThatExpandsTooFarIsRefusedWhileExtracted)
{
    // The rows hold two random 64-bit numbers in base 36, 30,000 rows of about 41 bytes, some 1.2
    // MB. Random text compresses poorly, so this case stays under the 200× ratio and is caught
    // only by the 1,000,000-byte cap.
    QByteArray random;
    for (int i = 0; i < 30000; ++i)
        random += "<Row A0000=\"" + QByteArray::number(QRandomGenerator::global()->generate64(), 36)
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + "\"/>\n";
    const struct {
        const char *what;
        QByteArray rows;
        QStringList environment;
    } cases[] = {
        {"32 MiB of blanks", QByteArray(32 << 20, ' '), {}},
        {"1.4 MB of rows above a cap of 1 MB", random, {"TESSALY_PACKAGE_MAX_BYTES=1000000"}},
    };
    const QStringList before = dump();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same package path is reused. writePackage rebuilds its files folder each time.
        const QString package = folder.filePath("large.rar");
        writePackage(package, QStringLiteral("信息上报"), QStringLiteral("001.001"),
            {{QStringLiteral("D01"), dataFile("D01", "D0107", {})},
                {QStringLiteral("A01"), dataFile("A01", "A0000", c.rows)}},
            folder.path());
        // Each case gets a fresh folder passed as TMPDIR, so folderBytes sees only what this run
        // left behind.
        const QTemporaryDir temporary;
        const JobRun run = admin({"import", "--mode", "6", package},
            {16 << 20, qint64(2) << 30, c.environment + QStringList{"TMPDIR=" + temporary.path()}});
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("数据包解压后超过允许的")) << run.err.toStdString();
        EXPECT_EQ(folderBytes(temporary.path()), 0);
    }
    EXPECT_EQ(dump(), before);
}

// The kind is read from the descriptor before anything is extracted: with
// an archive part that is no archive at all, the kind is what is refused.
TEST_F(ExchangeJobTest, APackageOfTheWrongKindIsRefusedBeforeItsArchiveIsRead)
{
    // 4096 'x' bytes stand in for the archive part. Any job that tried to open it as an archive
    // would fail with a different message.
    const QString archive = folder.filePath("garbage.zip");
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const struct {
        const char *kind;
        QStringList job;
        const char *message;
    } cases[] = {
        {"信息备份", {"import", "--mode", "6"}, "【信息接收】功能只能接收信息上报包及信息返还包信息"},
        {"信息上报", {"import", "--mode", "11"}, "您选择的不是信息备份包，请重新选择"},
        {"信息上报", {"import", "--mode", "8"}, "选择的不是信息体系结构信息包，请重新选择"},
        {"信息上报", {"transfer", "in", "--unit", "001.001", "--package"}, "选择的不是党员转入信息包，请重新选择"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        packages::TPackageInfo info;
        info.SetValue(packages::TPackageValue::DataType, QString::fromUtf8(c.kind));
        info.SetValue(packages::TPackageValue::OrgCode, QStringLiteral("001"));
        info.SetTableList({QStringLiteral("D01"), QStringLiteral("A01")});
        const QString package = folder.filePath("kind.rar");
        packages::TPackageHelper::WriteContainer(package, info.ToBytes(), archive);
        const JobRun run = admin(c.job + QStringList{package});
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }
}

// A person of the unit who is moving to a unit outside it stays: the count
// says the persons that were removed.
TEST_F(ExchangeJobTest, ATransferOutCountsThePersonsItRemoved)
{
    // P2's new C03 row names 001.002 in C0323, a unit outside 001.001. P2 stays, so only P1 is
    // removed and the count is 1.
    db().exec("INSERT INTO C03 (A0000, C0301, C0323) VALUES ('P2', '001.001.001', '001.002')");
    // The lambda re-reads the person count on each call, before and after the export.
    const auto persons = [&] { return db().scalar("SELECT count(*) FROM A01").toInt(); };
    const int before = persons();
    const JobRun out = admin({"export", "--kind", "transfer", "--unit", "001.001", "--out", folder.filePath("t.rar")});
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    EXPECT_EQ(before - persons(), 1);
    EXPECT_TRUE(out.out.contains("removed 1 persons of 001.001")) << out.out.toStdString();
}

} // namespace
