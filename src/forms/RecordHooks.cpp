/*
 * Resolves each hook of TRecordHooks to its attached object, or to a do-nothing default when it is
 * null.
 */
#include "forms/RecordHooks.h"

#include "platform/DateText.h"

namespace records {

bool IRecordRules::IsValidDate(const QString &, const QString &value) const
{
    // The field name is ignored, so every date item gets the same month-or-date check.
    return svc::IsValidMonthOrDate(value);
}

const IRecordRules &TRecordHooks::Rules() const
{
    // One static default, shared by every TRecordHooks, living as long as the program.
    static const IRecordRules none;
    return rules ? *rules : none;
}

IStatusDerivation &TRecordHooks::Derivation() const
{
    static IStatusDerivation none;
    return derivation ? *derivation : none;
}

IRecordLog &TRecordHooks::Log() const
{
    static IRecordLog none;
    return log ? *log : none;
}

} // namespace records
