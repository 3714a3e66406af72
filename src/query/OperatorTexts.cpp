/*
 * Loads the operator screen texts from SYS_ENUM_MAPPING once, then answers each lookup from that
 * table without touching the database again.
 */
#include "query/OperatorTexts.h"

#include "platform/Database.h"

namespace query {

TOperatorTexts TOperatorTexts::Load(db::Connection &connection)
{
    db::Query q(connection, QStringLiteral("SELECT ENUM,TEXT FROM SYS_ENUM_MAPPING WHERE ENUMTYPE = :TYPE"));
    q.bind(QStringLiteral(":TYPE"), QStringLiteral("Operator")).exec();
    QHash<QString, QString> texts;
    while (q.next())
        texts.insert(q.text(0), q.text(1));
    return TOperatorTexts(std::move(texts));
}

QString TOperatorTexts::OperatorText(TConditionOperator op) const
{
    const QString name = operatorName(op);
    // An operator with no mapping row falls back to its identifier, so coIn reads as "coIn".
    return m_texts.value(name, name);
}

} // namespace query
