// The operation-log entry of a status change, written inside the change's
// transaction so that a rolled-back change leaves no entry.
#pragma once

#include "forms/OperationLog.h"

#include <QString>

namespace db { class Connection; }

namespace workflows {

class IMemberChangeLog {
public:
    virtual ~IMemberChangeLog() = default;
    virtual void Write(db::Connection &connection, TStatusChange change, const QString &personKey) = 0;
};

// The entry in the operation log of the installation (nothing on a
// stand-alone installation), recorded under the user's login name.
class TOperationLogMemberChange : public IMemberChangeLog {
public:
    TOperationLogMemberChange(TOperationLog &log, QString loginName) : m_log(log), m_loginName(std::move(loginName)) {}

    void Write(db::Connection &connection, TStatusChange change, const QString &personKey) override
    {
        m_log.PrepareStatusChange(change, personKey);
        m_log.Write(connection, m_loginName);
    }

private:
    TOperationLog &m_log;
    QString m_loginName;
};

} // namespace workflows
