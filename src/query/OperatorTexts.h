// Screen texts of the condition operators (enumeration mapping "Operator"),
// used by the readable form of conditions.
#pragma once

#include "query/QueryTypes.h"

#include <QHash>

namespace db { class Connection; }

namespace query {

class IOperatorTexts {
public:
    virtual ~IOperatorTexts() = default;
    virtual QString OperatorText(TConditionOperator op) const = 0;
};

// The texts as SYS_ENUM_MAPPING holds them; an operator without a row reads
// as its identifier.
class TOperatorTexts : public IOperatorTexts {
public:
    explicit TOperatorTexts(QHash<QString, QString> textByIdentifier = {}) : m_texts(std::move(textByIdentifier)) {}
    static TOperatorTexts Load(db::Connection &connection);

    QString OperatorText(TConditionOperator op) const override;

private:
    QHash<QString, QString> m_texts;
};

} // namespace query
