// The collaborators every editing path attaches to a save: the field and
// business rules and the person-status derivation. The screens and the
// administration tool's record job take them from here, so a scripted save
// runs exactly as one from the sheet.
#pragma once

#include "forms/RecordHooks.h"
#include "rules/RecordSetRules.h"
#include "membership/StatusDerivation.h"

namespace records {

class TStandardHooks {
public:
    explicit TStandardHooks(db::Connection &connection) : m_rules(connection) {}
    TStandardHooks(const TStandardHooks &) = delete;
    TStandardHooks &operator=(const TStandardHooks &) = delete;

    // log: the operation log of the installation, or null where nothing is logged.
    TRecordHooks Hooks(IRecordLog *log = nullptr) { return {&m_rules, &m_derivation, log}; }

private:
    TRecordRules m_rules;
    TStatusDerivation m_derivation;
};

} // namespace records
