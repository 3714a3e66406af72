// Record values written compactly in the rule tests' case tables.
#pragma once

#include "rules/RuleValues.h"

#include <string>

namespace rulestest {

// "ITEM=VALUE ITEM=VALUE ..." (values without blanks).
inline records::TRuleValueMap values(const char *text)
{
    QVariantMap map;
    records::ParseAssignments(QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts), map);
    return records::TRuleValueMap(map);
}

inline std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

} // namespace rulestest
