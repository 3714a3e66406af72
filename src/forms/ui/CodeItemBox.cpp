#include "forms/ui/CodeItemBox.h"

#include "codes/ui/FmCodeName.h"
#include "codes/ui/LookupComboBox.h"
#include "metadata/DBField.h"
#include "platform/Database.h"
#include "platform/UiService.h"

#include <QFocusEvent>
#include <QObject>
#include <functional>

namespace {

// Runs a callback when the watched widget gets the focus from elsewhere. The
// focus coming back from the box's own drop-down is not entering it: the
// drop-down hands over its pick only after it has closed, and a list replaced
// in between would lose that pick.
class FocusWatcher : public QObject {
public:
    FocusWatcher(QWidget *watched, std::function<void()> onFocus) : QObject(watched), m_onFocus(std::move(onFocus))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            m_onFocus();
        return false;
    }

private:
    std::function<void()> m_onFocus;
};

} // namespace

std::optional<QString> ChooseItemCode(const TSheetContext &context, QWidget *parent, const QString &currentCode,
                                      const records::TRecordSet &set, const meta::TDBField &field,
                                      const QString &business)
{
    const QString name = field.FieldName.toUpper();
    if (const QString refusal = context.hooks.Rules().RefuseCodeWindow(set, name); !refusal.isEmpty()) {
        context.ui.information(refusal);
        return std::nullopt;
    }
    TFmCodeName picker(context.codeTables, context.ui, parent);
    if (!picker.SelectCode(currentCode, field.LookupInfo->FromTable, false,
                           context.hooks.Rules().CodeFilter(set, name, business), field.Caption, name))
        return std::nullopt;
    return picker.Code();
}

void ConnectCodeItem(TCustomDBLookUpCombox &combo, const TSheetContext &context, QWidget *window,
                     const records::TRecordSet &set, const meta::TDBField &field, const QString &business)
{
    TCustomDBLookUpCombox *box = &combo;
    const QString name = field.FieldName.toUpper();
    new FocusWatcher(box, [context, box, &set, name, business] {
        const QString filter = context.hooks.Rules().CodeFilter(set, name, business);
        try {
            box->NarrowToChoosable(context.codeTables, filter);
        } catch (const db::Error &) {
            box->NarrowToChoosable(context.codeTables, {}); // a filter that fails is no filter
        }
    });
    QObject::connect(box, &TCustomDBLookUpCombox::ButtonClick, window, [context, window, box, &set, &field, business] {
        if (const auto code = ChooseItemCode(context, window, box->KeyValue(), set, field, business))
            box->SetKeyValue(*code);
    });
}
