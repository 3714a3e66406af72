/*
 * Turns a record change from the forms' save flow into the operation log's record state and queues
 * it for the business view. Write then flushes the queued entry under the login name.
 */
#include "rules/RecordLog.h"

namespace records {

void TOperationRecordLog::Prepare(db::Connection &, const TRecordChange &change)
{
    // Any kind other than Insert or Delete is logged as Edit.
    const TRecordState state = change.kind == TRecordChange::Insert   ? TRecordState::Insert
                               : change.kind == TRecordChange::Delete ? TRecordState::Delete
                                                                      : TRecordState::Edit;
    m_log.PrepareRecordChange(m_business, change.table, state, change.key, change.oldValues, change.newValues);
}

} // namespace records
