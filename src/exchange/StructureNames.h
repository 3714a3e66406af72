// Lists of names as bound SQL: "<column> IN (:N0, :N1, ...)" with the names
// added to the parameters, so that no name from a package or the model is
// ever pasted into a statement as a value.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace exchange {

// An empty list selects nothing ("(1 = 0)").
QString InNames(const QString &column, const QStringList &names, const QString &prefix, QVariantMap &params);

} // namespace exchange
