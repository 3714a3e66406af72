// What every editing window does with the combo box of a coded item:
// entering it offers only the codes the item's filter allows (leaf codes of
// the business), the code window opens unless the rules refuse it, and typed
// text that means no code is answered with a message.
#pragma once

#include "forms/ui/InforAggregateSheet.h"

#include <functional>

class TCustomDBLookUpCombox;
class TInformationList;
namespace meta {
class TCustomDBTable;
class TDBField;
} // namespace meta

// Runs a callback when the watched widget gets the focus from elsewhere. The
// focus coming back from the box's own drop-down is not entering it: the
// drop-down hands over its pick only after it has closed, and a list replaced
// in between would lose that pick.
class TFocusWatcher : public QObject {
public:
    TFocusWatcher(QWidget *watched, std::function<void()> onFocus);
    bool eventFilter(QObject *, QEvent *event) override;

private:
    std::function<void()> m_onFocus;
};

// The code window of an item, unless the rules refuse it (the refusal is
// shown); the picked code, or nothing.
std::optional<QString> ChooseItemCode(const TSheetContext &context, QWidget *parent, const QString &currentCode,
    const records::TRecordSet &set, const meta::TDBField &field, const QString &business);

// Binds the box to the item's code table and gives it the behaviour above;
// set is the record the item belongs to (the filters read its other values).
void ConnectCodeItem(TCustomDBLookUpCombox *combo, const TSheetContext &context, const records::TRecordSet &set,
    const meta::TDBField &field, const QString &business);

// The same for the coded cells of a grid of the set (viewTable): a cell's box
// offers what the item's filter allows, and its code-window button opens the
// code window and hands the pick to the cell.
void ConnectGridCodes(TInformationList *grid, const TSheetContext &context, records::TRecordSet &set,
    const meta::TCustomDBTable &viewTable, const QString &business);
