// The sample report class a new installation ships with: one statistics
// sub-table drawn from the fixed measures, saved with its cell statements,
// so that a report can be made at once and a designer has a model to copy.
#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace reports {

inline const QString kSampleClass = QStringLiteral("9900");
inline const QString kSampleRptId = QStringLiteral("99000100");

// Adds the sample to a database without report classes; true when it did.
// One transaction: a failure adds nothing and reaches the caller.
bool InstallSampleReport(db::Connection &connection);

} // namespace reports
