// Stores the pending change of a record set, or deletes its current row, in
// one transaction together with what must happen with it: the derived
// records, the person-status derivation and the operation-log entry. Any
// failure rolls all of it back and leaves the set's values as the user
// entered them.
#pragma once

#include "forms/RecordHooks.h"
#include "metadata/PartyCodes.h"

#include "platform/AppError.h"
#include "forms/PostErrors.h"

namespace records {

class TRecordSet;

// The row to change no longer holds the values it was read with.
class TRowChangedError : public svc::TAppError {
public:
    TRowChangedError() : svc::TAppError(svc::TErrorKind::Conflict, RowChangedMessage()) {}
};

class TRecordWriter {
public:
    TRecordWriter(db::Connection &connection, TRecordHooks hooks, QString source = meta::SaveSource::InformationSheet)
        : m_connection(connection), m_hooks(hooks), m_source(std::move(source))
    {
    }

    // Writes the current row when it has a pending change. Throws db::Error
    // or TRowChangedError; the set keeps its pending change then.
    void Post(TRecordSet &set);
    // Deletes the current row; when it was the set's last, writes the
    // placeholder row of the set (and reopens the set to show it).
    void Delete(TRecordSet &set);

private:
    TRecordChange change(const TRecordSet &set, TRecordChange::Kind kind) const;

    db::Connection &m_connection;
    TRecordHooks m_hooks;
    QString m_source;
};

} // namespace records
