// What an editing window does with a coded item's box, the same on the
// information sheet and on the registration cards: entering the box offers
// only the codes the item's code window would offer (in use, choosable, and
// within the item's code filter for the record's values), and the box's
// button or a double-click opens that window unless the rules refuse it.
#pragma once

#include "forms/ui/InforAggregateSheet.h"

#include <optional>

class TCustomDBLookUpCombox;
namespace meta {
class TDBField;
}
namespace records {
class TRecordSet;
}

// The code window of the item, unless the rules refuse it (their message is
// shown); the picked code, or nothing.
std::optional<QString> ChooseItemCode(const TSheetContext &context, QWidget *parent, const QString &currentCode,
                                      const records::TRecordSet &set, const meta::TDBField &field,
                                      const QString &business);

// Makes the box narrow its list each time it is entered, and pick through the
// code window on its button. set must outlive the box.
void ConnectCodeItem(TCustomDBLookUpCombox &combo, const TSheetContext &context, QWidget *window,
                     const records::TRecordSet &set, const meta::TDBField &field, const QString &business);
