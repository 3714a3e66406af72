/*
 * Query fixture: after the base database setup, it loads the metadata model and the business
 * views, then inserts a small known data set. The SQL and measure tests count their expected rows
 * against that set. Helpers build conditions, look up items and create builders that start from a
 * chosen main table.
 */
#include "QueryFixture.h"

#include "metadata/DBTable.h"
#include "metadata/StructureManager.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

void QueryDatabaseTest::SetUp()
{
    DatabaseTest::SetUp();
    // The model must be loaded before the views, because the views are built over it.
    meta::TStructureDBManager manager(db());
    model = manager.LoadStructure();
    views = meta::LoadCustomStructure(db(), *model);
    // The data covers the edge cases the statement tests count on: A0193 holds 10.50, 0, NULL, 20,
    // 5 and 7; A0121 holds NULL, an empty text, '<无>', blanks and two texts that differ only in
    // case; P4's name is made of quotes and SQL words; P1 has two A08 rows.
    const QStringList inserts = {
        "INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('001', '市直机关党委', '111', ''), "
        "('001.001', '第一支部', '631', '001'), ('001.002', '第二支部', '632', '001')",
        // name, sex, status, unit, dues, order, birth, address
        "INSERT INTO A01 (A0000, A0101, A0104, A0159, A0160, A0193, SORTID, A0107A, A0121) VALUES "
        "('P1', '张三', '1', '5', '001.001', 10.50, 1, '19800101', NULL), "
        "('P2', '李四', '2', '4', '001.001', 0, 2, '19920315', ''), "
        "('P3', '王五', '1', '5', '001.002', NULL, 1, '19751120', '<无>'), "
        "('P4', 'x'' OR ''1''=''1', '1', '1', '001.002', 20, 2, '20000101', '  '), "
        "('P5', '赵六', '2', '5', '001.002', 5, 3, '19880808', 'abc'), "
        "('P6', '钱七', '1', '6', '001.001', 7, 3, '19600101', 'ABC, \"No 1\"')",
        "INSERT INTO C02 (A0000, C0201A) VALUES ('P1', '20000701'), ('P2', '20100701'), ('P5', '20050101')",
        "INSERT INTO A08 (A0000, A0801) VALUES ('P1', '21'), ('P1', '31'), ('P2', '11')",
        "INSERT INTO A02 (A0000, A0217) VALUES ('P1', 'a02 secretary'), ('P3', 'A02 SECRETARY')",
    };
    for (const QString &sql : inserts)
        db().exec(sql);
}

// Fills a condition's public fields directly; brackets are passed as raw text such as "(".
std::shared_ptr<query::TSQLCondition> makeCondition(meta::TDBField *field, query::TConditionOperator op,
    const QString &value, query::TConditionLink link, const QString &left, const QString &right)
{
    auto made = std::make_shared<query::TSQLCondition>(field);
    made->Operator = op;
    made->Value = value;
    made->Link = link;
    made->LeftBracket = left;
    made->RightBracket = right;
    return made;
}

meta::TDBField *QueryDatabaseTest::item(const char *table, const char *field) const
{
    meta::TDBField *found = model->FindField(QString::fromLatin1(table), QString::fromLatin1(field));
    // A missing item is reported without stopping the test, and null is returned, so later steps
    // fail with their own message.
    EXPECT_NE(found, nullptr) << table << "." << field;
    return found;
}

query::TSQLBuilder QueryDatabaseTest::builder(const char *mainTable) const
{
    // The builder keeps the views pointer, so the fixture's views must outlive it.
    query::TSQLBuilder built(views.get());
    built.SetMainTable(QString::fromLatin1(mainTable));
    return built;
}
