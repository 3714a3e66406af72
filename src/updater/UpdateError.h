// The one error of the upgrade program's core: a file that cannot be written
// or a package that cannot be built.
#pragma once

#include "platform/AppError.h"

namespace updater {

class TUpdateError : public svc::TAppError {
public:
    explicit TUpdateError(const QString &message) : svc::TAppError(svc::TErrorKind::File, message) { }
};

} // namespace updater
