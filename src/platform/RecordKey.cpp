/*
 * Makes each new record key from QUuid::createUuid, upper-cased without braces.
 */
#include "platform/RecordKey.h"

#include <QUuid>

namespace svc {

QString NewRecordKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace svc
