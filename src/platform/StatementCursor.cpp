#include "platform/StatementCursor.h"

#include "platform/Database.h"

#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace db {

namespace {
std::atomic<int> cursorSerial{0};
}

StatementCursor::StatementCursor(Connection &connection, const QString &statement, int batch)
    : m_connection(connection), m_name(QStringLiteral("tessaly_rows_%1").arg(++cursorSerial)),
      m_batch(connection.handle()), m_batchSize(std::max(1, batch))
{
    if (connection.transactionDepth() == 0)
        throw std::logic_error("a statement cursor needs an open transaction");
    // Run as text, not prepared: a DECLARE cannot be, and the statement's
    // literals may hold colons a parameter parser would take for names.
    const QString declare = QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR %2").arg(m_name, statement);
    QSqlQuery declaring(connection.handle());
    if (!declaring.exec(declare))
        throw errorFrom(declaring.lastError(), statement);
    m_fetch = QStringLiteral("FETCH FORWARD %1 FROM %2").arg(m_batchSize).arg(m_name);
    m_batch.setForwardOnly(true);
    // Numbers as the server writes them (a double would round decimals).
    m_batch.setNumericalPrecisionPolicy(QSql::HighPrecision);
    fetchBatch();
}

StatementCursor::~StatementCursor()
{
    // A failed transaction has closed it already and refuses the CLOSE; the
    // transaction's end closes it in any case.
    QSqlQuery close(m_connection.handle());
    close.exec(QStringLiteral("CLOSE ") + m_name);
}

void StatementCursor::fetchBatch()
{
    if (!m_batch.exec(m_fetch))
        throw errorFrom(m_batch.lastError(), m_fetch);
    m_rowsInBatch = 0;
}

bool StatementCursor::next()
{
    while (true) {
        if (m_batch.next()) {
            ++m_rowsInBatch;
            return true;
        }
        // A short batch was the last one.
        if (m_lastBatch || m_rowsInBatch < m_batchSize) {
            m_lastBatch = true;
            return false;
        }
        fetchBatch();
    }
}

int StatementCursor::columnCount() const { return m_batch.record().count(); }

} // namespace db
