// Conditions of drawn heading items as the cell statements use them: the
// report-period parameters (":RptDurationEnd", ":RptDurationBegin") become
// "?" placeholders and their names are recorded in order.
#pragma once

#include <QString>
#include <QStringList>

namespace reports {

struct TEnclosedCondition {
    QString Sql; // "(" + condition with "?" placeholders + ")", empty for an empty condition
    QStringList Parameters; // names in the order their placeholders appear
};

TEnclosedCondition EncloseCondition(const QString &condition);

} // namespace reports
