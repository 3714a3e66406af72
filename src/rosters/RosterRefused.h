// A roster or roster template change that cannot be made; the message is
// for the user and nothing was written.
#pragma once

#include "platform/AppError.h"

namespace rosters {

class TRosterRefused : public svc::TAppError {
public:
    explicit TRosterRefused(const QString &message) : svc::TAppError(svc::TErrorKind::Build, message) { }
};

} // namespace rosters
