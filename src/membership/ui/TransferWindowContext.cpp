/*
 * Helpers the transfer windows share: picking a ZB60 transfer code into a box, showing an error
 * either as a check message or as a warning, and reading the unit chosen in a tree.
 */
#include "membership/ui/TransferWindowContext.h"

#include "codes/ui/FastTreeView.h"
#include "codes/ui/FmCodeName.h"
#include "membership/MemberChoice.h"
#include "membership/ui/CodeNameBox.h"
#include "platform/AppError.h"
#include "platform/UiService.h"

void PickTransferCode(const TTransferWindowContext &context, TCodeNameBox &box, bool departure, QWidget *owner)
{
    const QString table = QStringLiteral("ZB60");
    // The group ("1" entries, "2" departures) holds the codes in the tree.
    const QString filter = departure ? QStringLiteral("(CODE = '2') OR ((CODE >= '211') AND (CODE <= '274'))")
                                     : QStringLiteral("(CODE = '1') OR ((CODE >= '111') AND (CODE <= '173'))");
    const QString caption = departure ? QStringLiteral("转离党支部变动类别") : QStringLiteral("进入党支部变动类别");
    TFmCodeName picker(context.codeTables, context.ui, owner);
    // When Prepare fails the picker is never shown and the box is left as it was.
    if (!picker.Prepare(box.Code(), table, false, filter, caption, QStringLiteral("ZB60.code_name")))
        return;
    context.ui.execWindow(picker);
    if (!picker.Picked())
        return;
    // If reading the name throws, SetCode is never reached, so the box keeps its old code and the
    // error is shown.
    svc::Guarded(context.ui,
        [&] { box.SetCode(picker.Code(), workflows::ReadCodeName(context.connection, table, picker.Code())); });
}

void ShowTransferError(IUiService &ui, const std::exception &error)
{
    // Only a TAppError of kind Refused becomes information. Any other exception, including other
    // TAppError kinds, goes to svc::ShowError.
    const auto *own = dynamic_cast<const svc::TAppError *>(&error);
    if (own && own->kind() == svc::TErrorKind::Refused)
        ui.information(own->message());
    else
        svc::ShowError(ui, error);
}

QString ChosenUnit(const TFastTreeView &tree)
{
    const QModelIndex node = tree.currentIndex();
    // An invalid current node, or a current node that is not selected, gives an empty string.
    return node.isValid() && tree.selectionModel()->isSelected(node) ? tree.Tree().Id(node) : QString();
}
