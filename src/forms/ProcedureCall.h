// Calls a stored procedure with text arguments. CALL cannot be prepared, so
// Qt SQL cannot bind its arguments; the call goes through libpq's
// parameterised execution on the connection's own session instead.
#pragma once

#include <QStringList>

namespace db { class Connection; }

namespace records {

// procedure: a name of the program's own, never from outside. Throws db::Error.
void CallProcedure(db::Connection &connection, const QString &procedure, const QStringList &arguments);

} // namespace records
