// What the user is told when the database refuses a change, by SQLSTATE.
#pragma once

#include <QString>

namespace records {

// The host screens and the modal set window word two cases differently.
enum class TPostErrorTexts { Host, SubSet };

// The screen's message for a refused change, or empty when the database's
// own message is to be shown (value too long, and everything unforeseen).
QString PostErrorMessage(const QString &sqlState, TPostErrorTexts texts);
// A row changed or deleted by another user since it was read.
QString RowChangedMessage();

} // namespace records
