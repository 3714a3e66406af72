// A standard database with the metadata model and business views loaded and
// a few records of our own: three units, six persons, party records,
// education rows (one person with two) and a post.
#pragma once

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "query/SQLBuilder.h"
#include "support/TestCluster.h"

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    QString shown = text;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

// A condition on the item with its operator, value, link and brackets.
std::shared_ptr<query::TSQLCondition> makeCondition(meta::TDBField *field, query::TConditionOperator op,
    const QString &value = {}, query::TConditionLink link = query::clAnd, const QString &left = {},
    const QString &right = {});

class QueryDatabaseTest : public DatabaseTest {
protected:
    void SetUp() override;

    meta::TDBField *item(const char *table, const char *field) const;
    query::TSQLBuilder builder(const char *mainTable = "A01") const;

    std::unique_ptr<meta::TOpenStructure> model;
    std::unique_ptr<meta::TCustomStructure> views;
};
