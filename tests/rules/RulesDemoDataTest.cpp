// The demo data looks like records entered through the screens: every row
// the generator writes passes the date check of its date items and the save
// rules of its information set.
#include "platform/Database.h"
#include "rules/DateCheck.h"
#include "demo/DemoData.h"
#include "rules/RuleValues.h"
#include "rules/SaveRules.h"
#include "support/TestCluster.h"

#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>

using namespace records;

namespace {

// The generator and the rules get the same reference day, so "today" in every date check is the
// day the dates were generated against, not the machine clock.
const QDate kReferenceDay(2024, 6, 15);

class RulesDemoDataTest : public DatabaseTest {
protected:
    // Runs the query and returns its first column upper-cased, so set and item names compare alike
    // whatever case the catalogue stores them in. No rows give an empty list.
    QStringList column(const QString &sql)
    {
        db::Query query(db(), sql);
        query.exec();
        QStringList result;
        while (query.next())
            result << query.text(0).toUpper();
        return result;
    }
    // Read whole before the rules run their own queries on the connection.
    std::vector<TRuleValueMap> readRows(const QString &set)
    {
        // Each row becomes one value map with every column under its field name. Null columns stay
        // in the map as null values.
        db::Query query(db(), QStringLiteral("SELECT * FROM %1").arg(set));
        query.exec();
        std::vector<TRuleValueMap> rows;
        while (query.next()) {
            const QSqlRecord record = query.raw().record();
            TRuleValueMap row;
            for (int i = 0; i < record.count(); ++i)
                row.Set(record.fieldName(i), record.value(i));
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(RulesDemoDataTest, GeneratedRecordsPassEveryRule)
{
    DemoDataOptions options;
    options.units = 12;
    options.persons = 300;
    options.seed = 11;
    options.referenceDay = kReferenceDay;
    DemoDataGenerator(db()).generate(options);

    const TSaveRules rules(db(), kReferenceDay);
    // Only sets whose business type is not a code group are checked. They are ordered by name so
    // the refusals list in a stable order.
    const QStringList sets = column("SELECT t.name FROM os_table t JOIN os_business b ON b.businesstype = t.businesstype "
                                    "WHERE b.iscodegroup = 0 ORDER BY t.name");
    QStringList refusals;
    qint64 rows = 0;
    for (const QString &set : sets) {
        const QStringList dates = column(QStringLiteral("SELECT fieldname FROM os_field WHERE upper(tablename) = '%1' "
                                                        "AND fieldtype = 'dbftDate'")
                                             .arg(set));
        for (const TRuleValueMap &row : readRows(set)) {
            ++rows;
            for (const QString &item : dates) {
                // Items the row does not hold are skipped. Present ones must pass the item-aware
                // date check against the reference day.
                if (row.Has(item) && !IsValidItemDate(item, row.Text(item), kReferenceDay))
                    refusals << QStringLiteral("%1.%2 = %3").arg(set, item, row.Text(item));
            }
            // An empty message means the save rules accept the row. Any text is a refusal and is
            // kept with the set's name in front.
            if (const QString message = rules.Check(set, row, &row); !message.isEmpty())
                refusals << set + QStringLiteral(": ") + message;
        }
    }
    // More rows than generated persons shows the generator filled more than one set.
    EXPECT_GT(rows, 300);
    // Only the count and the first ten refusals are printed, so a failure stays readable.
    EXPECT_TRUE(refusals.isEmpty()) << refusals.size() << " refusals, first: "
                                    << refusals.mid(0, 10).join(QLatin1Char('\n')).toUtf8().toStdString();
}

} // namespace
