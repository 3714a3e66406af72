// Which codes an item's combo box offers, given the business and the values
// of other items, and when its code window must not open at all.
#pragma once

#include <QString>

namespace records {

class IRuleValues;

// A condition on CODE narrowing the codes of the item in the business
// ("PartyOrg", "PartyMember", "ApplyPartyMember"), or empty for no filter.
// The caller adds the test of CODE_LEAF with codes::ChoosableFilter, which
// brackets the condition first (some are OR chains).
QString CodeFilter(const QString &business, const QString &item, const IRuleValues &values);

// The message refusing the item's code window, or empty when it may open.
QString CodeWindowRefusal(const QString &item, const IRuleValues &values);

} // namespace records
