// A database with a small demo population and the run's metadata model and
// business views loaded from it.
#pragma once

#include "rights/RunStructure.h"
#include "query/SQLBuilder.h"
#include "codes/CodeTables.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"

class RecordsTest : public DatabaseTest {
protected:
    void SetUp() override;

    meta::TCustomBusiness &View(const QString &name) const;
    // A member (status 4 or 5) with at least one row in the set, or any member.
    QString Member(const QString &withRowsIn = {});
    // One row of a table as "COLUMN=value" texts, in column order.
    QStringList RowText(const QString &table, const QString &keyField, const QString &key);
    int RowCount(const QString &table, const QString &keyField, const QString &key);

    TRunStructure run;
    std::unique_ptr<codes::TCodeTables> codeTables;
    ScriptedUi ui;
};

// The builder's fields as "TABLE.ITEM", in order.
QStringList ColumnsOf(const query::TSQLBuilder &builder);
