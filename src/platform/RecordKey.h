// Keys of new person records.
#pragma once

#include <QString>

namespace svc {

// A new GUID as 36 upper-case characters, 8-4-4-4-12 hexadecimal groups
// joined by "-", without braces.
QString NewRecordKey();

} // namespace svc
