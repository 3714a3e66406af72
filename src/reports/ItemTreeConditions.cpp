// Table conditions dropped from the measure catalogue; apart from the rest
// of the tree rules because they combine conditions.
#include "reports/CombinedCondition.h"
#include "reports/ItemTree.h"

namespace reports {

namespace {
constexpr int kFirstConditionLevel = 3;
} // namespace

bool TItemTree::AddTableCondition(const TMeasureNode &measure)
{
    if (m_table.isRosterMode() || measure.Level < kFirstConditionLevel)
        return false;
    TTableCondition c;
    c.Caption = measure.MEASURENAME;
    c.RPTID = m_table.RptId;
    c.CONID = NewConid();
    c.SQLSEG = measure.CONDITION;
    c.LINKSEG = measure.FROMTABLE;
    c.NOTE = measure.REMARKS;
    const TEnclosedCondition enclosed = EncloseCondition(measure.CONDITION);
    c.SQLMUTI = enclosed.Sql;
    c.PARAMETER = enclosed.Parameters.join(u';');
    m_table.Conditions.push_back(std::move(c));
    return true;
}

} // namespace reports
