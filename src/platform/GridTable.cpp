/*
 * Sorts grid values into numbers and text for export.
 */
#include "platform/GridTable.h"

namespace svc {

bool IsNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        // A null of a number type counts as text, which CellText makes empty.
        return !value.isNull();
    default:
        return false;
    }
}

QString CellText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace svc
