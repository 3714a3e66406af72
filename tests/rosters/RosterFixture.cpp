/*
 * Prepares every roster test on a freshly generated demo database and gives the tests helpers that
 * build roster work, reshape the unit tree and count rows. SetUp must run first, because it fills
 * the database and then loads run, whose views and structure Base and Work use. Work goes from a
 * kind name through Base to BuildRosterWork. AddUnit and MovePersons change D01 and A01 directly.
 * Count and BranchesWithMembers read the same tables by plain SQL, so the tests compute
 * expectations apart from the roster code.
 */
#include "rosters/RosterFixture.h"

#include "demo/DemoData.h"
#include "metadata/PartyCodes.h"
#include "platform/Database.h"

void RosterTest::SetUp()
{
    DatabaseTest::SetUp();
    // A fixed seed and reference day produce the same data on every run, so the counts the tests
    // compare stay repeatable.
    DemoDataOptions options;
    options.units = 12;
    options.persons = 300;
    options.seed = 5;
    options.referenceDay = QDate(2024, 6, 1);
    DemoDataGenerator(db()).generate(options);
    // Loaded after generation, so the model and views read the generated database.
    run.load(db());
}

query::TSQLBuilder RosterTest::Base(const QString &kind, const QString &unit)
{
    query::TSQLBuilder base(run.Views(), rosters::FindRosterKind(kind)->Business);
    rosters::AddKindConditions(*rosters::FindRosterKind(kind), base);
    // Without a unit the whole database is used. A unit such as "001.002" also matches codes below
    // it, like "001.002.900".
    if (!unit.isEmpty())
        base.AddCondition(query::BracketedCondition(
            run.Structure()->FindField(QStringLiteral("D01"), QStringLiteral("D0107")), query::coLeftContain, unit));
    return base;
}

rosters::TRosterWork RosterTest::Work(
    const QString &kind, const std::vector<rosters::TRosterColumn> &columns, bool oneSheet, const QString &unit)
{
    rosters::TRosterRequest request;
    request.Title = QStringLiteral("测试名册");
    request.Columns = columns;
    request.OneSheet = oneSheet;
    return rosters::BuildRosterWork(db(), *rosters::FindRosterKind(kind), Base(kind, unit), request);
}

QString RosterTest::AddUnit(const QString &parent, const QString &section, const QString &type, const QString &name)
{
    // For example, parent "001.002" and section "900" give "001.002.900".
    const QString code = parent + u'.' + section;
    // The parent's row is turned into JSON, four columns are overridden, and the result is cast
    // back to a d01 row. Every other column is copied from the parent, and an unknown parent
    // inserts nothing.
    db::Query(db(),
        QStringLiteral("INSERT INTO D01 SELECT (jsonb_populate_record(NULL::d01, to_jsonb(d) || jsonb_build_object("
                       "'d0107', CAST(:CODE AS text), 'd0127', CAST(:PARENT AS text), 'd0121', CAST(:TYPE AS text), "
                       "'d0101', CAST(:NAME AS text)))).* FROM D01 d WHERE d.D0107 = :PARENT"))
        .bind({{QStringLiteral(":CODE"), code}, {QStringLiteral(":PARENT"), parent}, {QStringLiteral(":TYPE"), type},
            {QStringLiteral(":NAME"), name}})
        .exec();
    return code;
}

void RosterTest::MovePersons(const QString &from, const QString &to, int count)
{
    // Ordering by A0000 moves the same persons every time. A negative count becomes a limit of
    // 1000000, which is far above the 300 generated persons.
    db::Query(db(),
        QStringLiteral("UPDATE A01 SET A0160 = :TO WHERE A0000 IN (SELECT A0000 FROM A01 WHERE A0160 = :FROM "
                       "ORDER BY A0000 LIMIT :N)"))
        .bind({{QStringLiteral(":TO"), to}, {QStringLiteral(":FROM"), from},
            {QStringLiteral(":N"), count < 0 ? QVariant(QVariant::fromValue(1000000)) : QVariant(count)}})
        .exec();
}

qint64 RosterTest::Count(const QString &sql, const QVariantMap &params)
{
    return db().scalar(sql, params).toLongLong();
}

std::vector<std::pair<QString, qint64>> RosterTest::BranchesWithMembers(bool withLooseUnits)
{
    // Members in or below a unit; loose units (711, 799) count only outside
    // every branch that has members.
    const QString members =
        QStringLiteral("(SELECT count(*) FROM A01 p WHERE p.A0160 LIKE %1.D0107 || '%' AND %2)")
            .arg(QStringLiteral("%1"), meta::IsMemberCondition().replace(QStringLiteral("A01."), QStringLiteral("p.")));
    // %2 is a literal true or false, so loose units are included only on request. The pattern
    // o.D0107 || '.%' matches only units strictly below a branch that has members.
    db::Query query(db(),
        QStringLiteral("SELECT b.D0107, %1 FROM D01 b WHERE b.D0121 IN ('631', '632') OR (%2 AND b.D0121 IN "
                       "('711', '799') AND NOT EXISTS (SELECT 1 FROM D01 o WHERE o.D0121 IN ('631', '632') AND "
                       "b.D0107 LIKE o.D0107 || '.%' AND %3 > 0)) ORDER BY b.D0107")
            .arg(members.arg(QStringLiteral("b")), withLooseUnits ? QStringLiteral("true") : QStringLiteral("false"),
                members.arg(QStringLiteral("o"))));
    query.exec();
    std::vector<std::pair<QString, qint64>> found;
    // Rows with no members are dropped here. An emptied branch whose members now sit in a group
    // below it still counts them.
    while (query.next())
        if (query.value(1).toLongLong() > 0)
            found.emplace_back(query.text(0), query.value(1).toLongLong());
    return found;
}

const std::vector<rosters::TRosterColumn> &NameAndSex()
{
    // The flag is set for sex only. The generation tests expect rows sorted by that column before
    // name.
    static const std::vector<rosters::TRosterColumn> columns = {
        {QStringLiteral("姓名"), QStringLiteral("A01"), QStringLiteral("A0101"), false},
        {QStringLiteral("性别"), QStringLiteral("A01"), QStringLiteral("A0104"), true},
    };
    return columns;
}
