// The one error of the package layer: a descriptor, container, archive or
// record-set file that cannot be written or read. The message names the file
// and what is wrong with it, for the user.
#pragma once

#include "platform/AppError.h"

namespace packages {

class TPackageError : public svc::TAppError {
public:
    explicit TPackageError(const QString &message) : svc::TAppError(svc::TErrorKind::File, message) { }
};

} // namespace packages
