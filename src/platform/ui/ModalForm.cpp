#include "platform/ui/ModalForm.h"

#include "platform/UiService.h"

namespace {

// Shows the owner again when it goes out of scope, on every path.
class HiddenOwner {
public:
    explicit HiddenOwner(QWidget *owner) : m_owner(owner && owner->isVisible() ? owner : nullptr)
    {
        if (m_owner)
            m_owner->hide();
    }
    ~HiddenOwner()
    {
        if (m_owner)
            m_owner->show();
    }
    HiddenOwner(const HiddenOwner &) = delete;
    HiddenOwner &operator=(const HiddenOwner &) = delete;

private:
    QWidget *m_owner;
};

} // namespace

int ShowModalForm(IUiService &ui, QWidget *owner, std::unique_ptr<QWidget> form, bool hideOwner)
{
    const HiddenOwner hidden(hideOwner ? owner : nullptr);
    return ui.execWindow(*form);
}
