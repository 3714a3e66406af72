// The host list read in pages: small pages over the demo members, compared
// with the order the server gives the whole list.
#include "support/RecordsFixture.h"

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "query/SQLManager.h"
#include "forms/RecordListModel.h"
#include "platform/GridRows.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>
#include <thread>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

using records::TRecordListModel;

namespace {

constexpr int InitRows = 7;
constexpr int PageRows = 5;

// A state of the list's order and the server's ORDER BY giving the same rows.
struct SortCase {
    const char *name;
    int titleClicks; // on the A0160 column
    const char *serverOrder;
};

const SortCase sortCases[] = {
    {"ScreenSort", 0, "A01.A0160, A01.SORTID, A01.A0101, A01.A0000"},
    {"TitleClickSharedValues", 1, "A01.A0160, A01.A0000"},
    {"TitleClickedTwiceDescending", 2, "A01.A0160 DESC, A01.A0000"},
};

} // namespace

class RecordListPagingTest : public RecordsTest {
protected:
    meta::TDBField *item(const char *table, const char *field) const
    {
        return run.Views()->Structure->FindField(QString::fromLatin1(table), QString::fromLatin1(field));
    }

    // The member screen's list: members and members flowed in, sorted by
    // unit, order number and name.
    query::TSQLBuilder memberList(bool distinct = false)
    {
        query::TSQLBuilder builder =
            query::TSQLDBManager(db(), run.Views()).GetListBuilder(QStringLiteral("PartyMember"));
        auto status = std::make_shared<query::TSQLCondition>(item("A01", "A0159"));
        status->Operator = query::coIn;
        status->Value = QStringLiteral("4,5,7");
        builder.AddCondition(status);
        for (const char *sortItem : {"A0160", "SORTID", "A0101"})
            builder.AddSort(std::make_shared<query::TSQLSort>(item("A01", sortItem)));
        builder.SetDistinct(distinct);
        return builder;
    }

    std::unique_ptr<TRecordListModel> openList(const SortCase &sort, bool distinct = false)
    {
        auto model = std::make_unique<TRecordListModel>(db(), codeTables.get(), nullptr, InitRows, PageRows);
        model->SetBuilder(memberList(distinct));
        for (int i = 0; i < sort.titleClicks; ++i)
            model->SortByColumn(model->ColumnOf(QStringLiteral("A0160")));
        return model;
    }

    QStringList serverKeys(const SortCase &sort)
    {
        db::Query q(db(), QStringLiteral("SELECT A01.A0000 FROM A01 WHERE A01.A0159 IN ('4','5','7') ORDER BY ")
                              + QString::fromLatin1(sort.serverOrder));
        q.exec();
        QStringList keys;
        while (q.next())
            keys << q.text(0);
        return keys;
    }

    static QStringList keysRead(const TRecordListModel &model)
    {
        QStringList keys;
        for (int r = 0; r < model.rowCount(); ++r)
            keys << model.KeyAt(r);
        return keys;
    }
};

TEST_F(RecordListPagingTest, TheDemoListSpansSeveralPagesAndSharesSortValues)
{
    const qint64 members =
        db().scalar(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0159 IN ('4','5','7')")).toLongLong();
    const qint64 units = db().scalar(QStringLiteral("SELECT COUNT(DISTINCT A0160) FROM A01 WHERE A0159 IN "
                                                    "('4','5','7')"))
                             .toLongLong();
    ASSERT_GT(members, InitRows + 2 * PageRows);
    ASSERT_LT(units * 3, members);
}

// Sessions waiting for a lock on A01.
static int waitingForA01(db::Connection &connection)
{
    return connection
        .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND relation = 'a01'::regclass"))
        .toInt();
}

static bool waitUntil(const std::function<bool()> &condition)
{
    // Bounded, so a fault shows as a failure instead of a hanging test.
    QDeadlineTimer deadline(20000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

TEST_F(RecordListPagingTest, TheFirstPageShowsWhileTheCountIsHeldBack)
{
    const QStringList expected = serverKeys(sortCases[0]);
    // The list's connection reads A01 in a transaction of its own making
    // (the model does not know of it); a second session then asks for A01
    // exclusively and waits for that transaction. Any other session that
    // reads A01 now queues behind the waiting request, while the list's
    // connection, holding the table already, still reads.
    QSqlDatabase listConnection = db().handle();
    ASSERT_TRUE(listConnection.transaction());
    db().scalar(QStringLiteral("SELECT 1 FROM A01 LIMIT 1"));
    db::ConnectionSettings lockerSettings = db().settings();
    lockerSettings.statementTimeoutMs = 0;
    std::thread locker([lockerSettings] {
        db::Connection connection(lockerSettings);
        connection.exec(QStringLiteral("BEGIN"));
        connection.exec(QStringLiteral("LOCK TABLE A01 IN ACCESS EXCLUSIVE MODE"));
        connection.exec(QStringLiteral("COMMIT"));
    });
    // Whatever fails below, the lock is let go and the locker ends.
    bool holding = true;
    struct Join {
        std::thread &thread;
        QSqlDatabase &held;
        bool &holding;
        ~Join()
        {
            if (holding)
                held.rollback();
            thread.join();
        }
    } join{locker, listConnection, holding};
    ASSERT_TRUE(waitUntil([this] { return waitingForA01(db()) == 1; }));

    auto model = std::make_unique<TRecordListModel>(db(), codeTables.get(), nullptr, InitRows, PageRows);
    QSignalSpy counted(model.get(), &TRecordListModel::RecordCountKnown);
    model->SetBuilder(memberList());
    EXPECT_EQ(keysRead(*model), expected.mid(0, InitRows));
    // The count's statement is on the server, waiting behind the lock.
    ASSERT_TRUE(waitUntil([this] { return waitingForA01(db()) == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model->RecordCount(), -1);
    EXPECT_EQ(counted.count(), 0);

    ASSERT_TRUE(listConnection.rollback());
    holding = false;
    ASSERT_TRUE(waitUntil([&counted] { return counted.count() > 0; }));
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(counted.value(0).value(0).toLongLong(), expected.size());
    EXPECT_EQ(model->RecordCount(), expected.size());
}

TEST_F(RecordListPagingTest, PagesFollowTheServersOrderWithoutRepeatsOrGaps)
{
    for (const SortCase &sort : sortCases) {
        SCOPED_TRACE(sort.name);
        const QStringList expected = serverKeys(sort);
        auto model = openList(sort);
        model->WaitForCount();
        EXPECT_EQ(model->RecordCount(), expected.size());
        EXPECT_EQ(model->rowCount(), InitRows);
        ASSERT_TRUE(model->canFetchMore({}));
        model->fetchMore({});
        EXPECT_EQ(model->rowCount(), InitRows + PageRows);
        while (model->canFetchMore({}))
            model->fetchMore({});
        const QStringList keys = keysRead(*model);
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());

        model->Refresh();
        EXPECT_EQ(model->rowCount(), InitRows);
        EXPECT_EQ(keysRead(*model), expected.mid(0, InitRows));
        EXPECT_TRUE(model->canFetchMore({}));
    }
}

TEST_F(RecordListPagingTest, LocateKeyReadsOnlyThePageAroundAFarKey)
{
    struct Distinctness {
        const char *name;
        bool distinct; // numbered by page reads instead of on the server
    };
    for (const Distinctness d : {Distinctness{"Numbered", false}, Distinctness{"Distinct", true}})
        for (const SortCase &sort : sortCases) {
            SCOPED_TRACE(std::string(d.name) + " " + sort.name);
            const QStringList expected = serverKeys(sort);
            ASSERT_GT(expected.size(), InitRows + 2 * PageRows); // a far key to jump to
            // The first row of the second page, the last of the third, the last.
            for (const qsizetype position :
                 {qsizetype(InitRows), qsizetype(InitRows + 2 * PageRows - 1), expected.size() - 1}) {
                SCOPED_TRACE(position);
                auto model = openList(sort, d.distinct);
                EXPECT_EQ(model->LocateKey(expected[position]), position);
                if (d.distinct) {
                    // Page after page up to the key, as the view would read them.
                    const qsizetype pages = (position - InitRows) / PageRows + 1;
                    EXPECT_EQ(model->rowCount(), std::min(expected.size(), InitRows + pages * PageRows));
                    EXPECT_EQ(model->RowsRead(), model->rowCount());
                } else {
                    // The first rows and one page with the key in its middle;
                    // between them a gap when the key is far down.
                    const qsizetype first = std::max<qsizetype>(position - PageRows / 2, 0);
                    EXPECT_EQ(model->rowCount(), std::min(expected.size(), first + PageRows));
                    EXPECT_EQ(model->RowsRead(), InitRows + model->rowCount() - std::max<qsizetype>(first, InitRows));
                }
                // The rows skipped are read when asked for, each in its place.
                EXPECT_EQ(keysRead(*model), expected.mid(0, model->rowCount()));
                EXPECT_EQ(model->RowsRead(), model->rowCount());
            }
        }
}

TEST_F(RecordListPagingTest, AnExportAfterAJumpHasEveryRowOnce)
{
    const QStringList expected = serverKeys(sortCases[0]);
    auto model = openList(sortCases[0]);
    ASSERT_EQ(model->LocateKey(expected[InitRows + 2 * PageRows]), InitRows + 2 * PageRows);
    ASSERT_LT(model->RowsRead(), model->rowCount());
    EXPECT_TRUE(model->FetchAll());
    EXPECT_EQ(model->RowsRead(), expected.size());
    EXPECT_EQ(keysRead(*model), expected);
}

// An export streams the statement from the server: the same titles and
// the same texts as the list shows, code names included, in its order.
TEST_F(RecordListPagingTest, StreamedRowsAreTheListsRowsAsShown)
{
    for (const SortCase &sort : sortCases) {
        SCOPED_TRACE(sort.name);
        auto model = openList(sort);
        ASSERT_TRUE(model->FetchAll());
        svc::TModelGridRows shown(*model);
        const std::unique_ptr<svc::IGridRows> streamed = model->StreamRows();
        EXPECT_EQ(streamed->Titles(), shown.Titles());
        QVariantList expected, got;
        int rows = 0;
        bool lookupShown = false;
        while (shown.Next(expected)) {
            ASSERT_TRUE(streamed->Next(got)) << "row " << rows;
            QStringList expectedTexts, gotTexts;
            for (const QVariant &value : expected)
                expectedTexts << value.toString();
            for (const QVariant &value : got)
                gotTexts << value.toString();
            EXPECT_EQ(gotTexts, expectedTexts) << "row " << rows;
            lookupShown = lookupShown || expectedTexts.contains(QStringLiteral("男"));
            ++rows;
        }
        EXPECT_FALSE(streamed->Next(got));
        EXPECT_EQ(rows, model->rowCount());
        EXPECT_TRUE(lookupShown) << "no coded item shown by its name";
    }
}

TEST_F(RecordListPagingTest, LocateKeyGivesMinusOneForKeysOutsideTheList)
{
    const QString applicant =
        db().scalar(QStringLiteral("SELECT A0000 FROM A01 WHERE A0159 IN ('1','2','3') LIMIT 1")).toString().trimmed();
    ASSERT_FALSE(applicant.isEmpty());
    for (const bool distinct : {false, true}) {
        auto model = openList(sortCases[0], distinct);
        EXPECT_EQ(model->LocateKey(applicant), -1);
        EXPECT_EQ(model->LocateKey(QStringLiteral("NO-SUCH-KEY")), -1);
        EXPECT_EQ(model->LocateKey(QString()), -1);
    }
}

TEST_F(RecordListPagingTest, ATableViewScrolledToTheBottomFetchesMore)
{
    auto model = openList(sortCases[0]);
    QTableView view;
    view.resize(400, 120); // a few rows high: the first page fills it
    view.setModel(model.get());
    view.show();
    QApplication::processEvents();
    const int firstRows = model->rowCount();
    EXPECT_EQ(firstRows, InitRows);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(model->rowCount(), firstRows);
    EXPECT_EQ(keysRead(*model), serverKeys(sortCases[0]).mid(0, model->rowCount()));
}
