// A person's way from application to leaving, entered step by step with the
// administration tool's record job as an administrator scripts it. After
// every step the status is the one the saved dates give, and exactly the
// management screen of that status lists the person under the unit.
#include "support/RecordsFixture.h"

#include "forms/RecordListModel.h"
#include "manage/ui/ManageModule.h"
#include "support/TestInstallation.h"

#include <QProcess>

using records::TManageKind;

namespace {

// Holds what one run of the admin tool left behind: its exit code and its standard output and
// error, each trimmed. The exit code starts at -1, and a run that creates a record hands its new
// key back through out.
struct AdminRun {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class AdmissionScenarioTest : public RecordsTest {
protected:
    // Every call puts the fixed prefix "record --home <installation path>" before the caller's
    // arguments, so each run works on this test's installation. The wait allows at most 60
    // seconds. A timeout only fails the expectation; the exit code and output are still read and
    // returned.
    AdminRun Admin(const QStringList &args)
    {
        QProcess admin;
        admin.start(QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"),
                    QStringList{QStringLiteral("record"), QStringLiteral("--home"), installation->path()} + args);
        EXPECT_TRUE(admin.waitForFinished(60000));
        return {admin.exitCode(), QString::fromUtf8(admin.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(admin.readAllStandardError()).trimmed()};
    }

    // Each call builds a new screen of the given kind for the unit. FetchAll runs before RowOfKey
    // so the lookup covers the whole list; a negative row means the key is not listed.
    bool Listed(TManageKind kind, const QString &unit, const QString &key)
    {
        auto screen = module->Create(kind);
        EXPECT_TRUE(screen->Prepare(unit));
        records::TRecordListModel &rows = *screen->QryInfoList();
        rows.FetchAll();
        return rows.RowOfKey(key) >= 0;
    }

    // Reads A0159 of the person straight from A01 rather than from a screen. The value is trimmed,
    // so a stored "1 " still compares equal to the step's "1".
    QString Status(const QString &key)
    {
        return db().scalar(QStringLiteral("SELECT A0159 FROM A01 WHERE A0000 = :K"), {{QStringLiteral(":K"), key}})
            .toString()
            .trimmed();
    }

    // Order matters here. The installation is built on the database the base SetUp provides. The
    // user's PartyOrgID must be in info before info is handed to the module. That unit is the
    // D0107 of the D01 row whose D0127 is null or blank after trimming.
    void SetUp() override
    {
        RecordsTest::SetUp();
        installation = std::make_unique<TestInstallation>(databaseName(), TVersionType::vtSingle);
        info.CurrentUser.PartyOrgID =
            db().scalar(QStringLiteral("SELECT D0107 FROM D01 WHERE COALESCE(TRIM(D0127),'') = ''")).toString();
        module = std::make_unique<TManageModule>(db(), ui, info, *run.Views(), QString());
    }

    std::unique_ptr<TestInstallation> installation;
    TSystemInfo info;
    std::unique_ptr<TManageModule> module;
};

TEST_F(AdmissionScenarioTest, FromApplicationToLeavingEachStepShowsOnItsScreen)
{
    // Takes the lowest D0107 among the D01 rows with D0121 = '631'. An empty result means there is
    // no such unit, and the test stops there.
    const QString unit = db().scalar(QStringLiteral("SELECT D0107 FROM D01 WHERE D0121 = '631' ORDER BY D0107")).toString();
    ASSERT_FALSE(unit.isEmpty());

    // "--new" with set A01 creates the person. The tool prints the new record key, which every
    // later step uses.
    const AdminRun created = Admin({"--business", "ApplyPartyMember", "--set", "A01", "--new", "A0101=李思远",
                                    "A0104=1", "A0107A=19950101", "A0111=110000", "A0117=01"});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    const QString key = created.out;
    ASSERT_FALSE(key.isEmpty());

    // Each row gives the dates one step enters, and the status the record must have afterwards.
    // The steps run in this order on the same record, each on top of what the earlier ones saved,
    // and the expected statuses rise from "1" to "6".
    const struct {
        const char *step;
        QStringList args;
        QString status;
    } steps[] = {
        {"application", {"--business", "ApplyPartyMember", "--set", "C01", "C0101=20200110", "C0104=" + unit}, "1"},
        {"activist", {"--business", "ApplyPartyMember", "--set", "C01", "C0177=20200710", "C0122=王建国"}, "2"},
        {"development target", {"--business", "ApplyPartyMember", "--set", "C01", "C0181=20210110"}, "3"},
        {"admission", {"--business", "ApplyPartyMember", "--set", "C01", "C0184=20220301", "C0187=20220315"}, "4"},
        {"full membership", {"--business", "PartyMember", "--set", "C02", "C0217=20230302", "C0218=11"}, "5"},
        {"leaving", {"--business", "PartyMember", "--set", "C03", "C0317=20240105", "C0321=003"}, "6"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        const AdminRun run = Admin(QStringList{"--key", key} + step.args);
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(Status(key), step.status);
        // A status that maps to no screen fails the step here, before the listing checks.
        const std::optional<TManageKind> screen = records::ScreenOfStatus(step.status);
        ASSERT_TRUE(screen);
        // All three kinds are checked, so the person must be listed on exactly the screen of the
        // status and be missing from the other two.
        for (TManageKind kind : {TManageKind::Applicant, TManageKind::Member, TManageKind::History})
            EXPECT_EQ(Listed(kind, unit, key), kind == *screen) << records::ManageScreen(kind).className.toStdString();
    }
}
