// The reversible scrambling of secrets stored in statistics.ini
// (LogPassword, VersionType). Stored and plain text have the same length;
// character codes are taken modulo 256.
#pragma once

#include <QString>

namespace scrambler {

QString unscramble(const QString &stored);
QString scramble(const QString &plain);

} // namespace scrambler
