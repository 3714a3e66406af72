/*
 * Gives coded items their behaviour, whether they sit in a form's combo box or a grid's cell. Each
 * time focus enters from elsewhere, the box narrows its list to the codes the rules' filter
 * allows. Typed text that matches no code gets a deferred message. The code-window button goes
 * through ChooseItemCode, which asks the rules first and returns nothing on a refusal or a
 * cancelled pick. The lambdas capture the record set and field by reference, so both must live as
 * long as the widget they are connected to.
 */
#include "forms/ui/CodeItemBox.h"

#include "codes/CodeTables.h"
#include "codes/ui/FmCodeName.h"
#include "codes/ui/LookupComboBox.h"
#include "forms/ui/InformationList.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/UiService.h"

#include <QFocusEvent>
#include <QTimer>

// Parented to the watched widget, the watcher is destroyed with it and needs no other owner.
TFocusWatcher::TFocusWatcher(QWidget *watched, std::function<void()> onFocus)
    : QObject(watched), m_onFocus(std::move(onFocus))
{
    watched->installEventFilter(this);
}

bool TFocusWatcher::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        m_onFocus();
    // Returning false lets the widget still handle its own focus event after the callback.
    return false;
}

std::optional<QString> ChooseItemCode(const TSheetContext &context, QWidget *parent, const QString &currentCode,
    const records::TRecordSet &set, const meta::TDBField &field, const QString &business)
{
    const QString name = field.FieldName.toUpper();
    // A non-empty refusal text both blocks the window and is the message shown to the user.
    if (const QString refusal = context.hooks.Rules().RefuseCodeWindow(set, name); !refusal.isEmpty()) {
        context.ui.information(refusal);
        return std::nullopt;
    }
    TFmCodeName picker(context.codeTables, context.ui, parent);
    // A cancelled pick yields nothing, so the caller leaves the current value untouched.
    if (!picker.SelectCode(currentCode, field.LookupInfo->FromTable, false,
            context.hooks.Rules().CodeFilter(set, name, business), field.Caption, name))
        return std::nullopt;
    return picker.Code();
}

void ConnectCodeItem(TCustomDBLookUpCombox *combo, const TSheetContext &context, const records::TRecordSet &set,
    const meta::TDBField &field, const QString &business)
{
    // A failed bind is shown, and the connections below are still made, so the box keeps its focus
    // and button handling.
    try {
        combo->Bind(context.codeTables, field.LookupInfo->FromTable);
    } catch (const svc::TAppError &error) {
        svc::ShowError(context.ui, error);
    }
    const QString name = field.FieldName.toUpper();
    // The filter is recomputed on every entry because it reads the set's other values, which may
    // have changed since the last one.
    new TFocusWatcher(combo, [context, combo, &set, name, business] {
        const QString filter = context.hooks.Rules().CodeFilter(set, name, business);
        try {
            combo->NarrowToChoosable(context.codeTables, filter);
        } catch (const db::Error &) {
            combo->NarrowToChoosable(context.codeTables, {}); // a filter that fails is no filter
        }
    });
    // Told after the focus has moved on: a box shown while it moves would take it.
    QObject::connect(
        combo, &TCodeComboBox::TypedTextRefused, combo, [context, combo, caption = field.Caption](const QString &text) {
            // A zero-delay single shot runs once the current event is done; with combo as context,
            // the call is dropped if the box is gone first.
            QTimer::singleShot(0, combo, [context, text, caption] {
                context.ui.information(QStringLiteral("“%1”不是“%2”的代码。").arg(text, caption));
            });
        });
    QObject::connect(combo, &TCustomDBLookUpCombox::ButtonClick, combo, [context, combo, &set, &field, business] {
        if (const auto code = ChooseItemCode(context, combo->window(), combo->KeyValue(), set, field, business))
            combo->SetKeyValue(*code);
    });
}

void ConnectGridCodes(TInformationList *grid, const TSheetContext &context, records::TRecordSet &set,
    const meta::TCustomDBTable &viewTable, const QString &business)
{
    grid->CodeFilter = [context, &set, business](
                           const QString &name) { return context.hooks.Rules().CodeFilter(set, name, business); };
    QObject::connect(grid, &TInformationList::CodeWindowRequested, grid,
        [context, grid, &set, &viewTable, business](int row, int column, const QString &name, const QString &current) {
            // Names that the view table does not know are ignored, so such a request opens
            // nothing.
            const meta::TCustomDBField *item = viewTable.FindField(name);
            if (!item)
                return;
            // The pick is written through the model with EditRole at the requested row and column.
            if (const auto code = ChooseItemCode(context, grid->window(), current, set, *item->Field, business))
                grid->model()->setData(grid->model()->index(row, column), *code, Qt::EditRole);
        });
}
