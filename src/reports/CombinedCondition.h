// Conditions of drawn heading items as the cell statements use them: the
// report-period parameters (":RptDurationEnd", ":RptDurationBegin") become
// "?" placeholders and their names are recorded in order; the items of a
// tree are numbered and their conditions and tables combined down the tree.
#pragma once

#include "reports/DrawnTable.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace reports {

// The parameter names a condition may use, in the order they are tried.
QStringList ReportParameterNames();

struct TEnclosedCondition {
    QString Sql; // "(" + condition with "?" placeholders + ")", empty for an empty condition
    QStringList Parameters; // names in the order their placeholders appear
};

TEnclosedCondition EncloseCondition(const QString &condition);

// Table lists are comma separated; names compare without case.
QStringList TableList(const QString &tables);
// first followed by the tables of second it does not hold yet.
QString MergeTables(const QString &first, const QString &second);
// Parameter lists joined by ";", empty parts left out.
QString JoinParameters(const QStringList &parts);

// Sets RPTID, CONDITIONTYPE ("1" rows, "2" columns), SEQNUM (pre-order from
// 1) and USERNUM (items taking a row or column so far; a group item repeats
// the number before it) of one tree.
void NumberItems(std::vector<TDrawItem> &tree, const QString &rptId, const QString &conditionType);

// Sets SQLMUTI, LINKMUTI and PARAMETER of every item of one tree: a
// first-level item takes its own, a deeper one its parent's combined with
// its own (its parent's alone when it has no condition of its own).
void CombineConditions(std::vector<TDrawItem> &tree);

// SQLMUTI and PARAMETER of a table condition from its own condition.
void CombineCondition(TTableCondition &condition);

} // namespace reports
