// A refused or failed export or receive: the message is the one the user
// sees; nothing was changed when it is thrown.
#pragma once

#include "platform/AppError.h"

namespace exchange {

class TExchangeError : public svc::TAppError {
public:
    explicit TExchangeError(const QString &message) : svc::TAppError(svc::TErrorKind::Refused, message) { }
};

} // namespace exchange
