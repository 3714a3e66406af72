// The forms' log hook written through the operation log: what a save or a
// delete changed becomes one LOGINFO entry, inside the save's transaction.
#pragma once

#include "forms/OperationLog.h"
#include "forms/RecordHooks.h"

namespace records {

class TOperationRecordLog : public IRecordLog {
public:
    // business: the business view of the screen ("PartyMember" ...);
    // loginName: who is logged in.
    TOperationRecordLog(TOperationLog &log, const QString &business, const QString &loginName)
        : m_log(log), m_business(business), m_login(loginName)
    {
    }

    void Prepare(db::Connection &, const TRecordChange &change) override;
    void Write(db::Connection &connection) override { m_log.Write(connection, m_login); }

private:
    TOperationLog &m_log;
    QString m_business;
    QString m_login;
};

} // namespace records
