// GBK is the code page of every file the system exchanges or writes for
// people; the database itself is UTF-8. A character GBK cannot hold is an
// error rather than a silent "?".
#pragma once

#include <QByteArray>
#include <QString>
#include "platform/AppError.h"

namespace gbk {

class EncodingError : public svc::TAppError {
public:
    explicit EncodingError(const QString &message) : svc::TAppError(svc::TErrorKind::Encoding, message) {}
};

QByteArray encode(const QString &text); // throws EncodingError
QString decode(const QByteArray &bytes);
// The same, but bytes that are no GBK text throw EncodingError instead of
// turning into replacement characters.
QString decodeStrict(const QByteArray &bytes);

} // namespace gbk
