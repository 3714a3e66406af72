// What XML 1.0 can carry: every character but most controls, the two
// non-characters U+FFFE and U+FFFF, and lone surrogates.
#pragma once

#include <QString>

namespace packages {

bool XmlCanHold(const QString &text);

} // namespace packages
