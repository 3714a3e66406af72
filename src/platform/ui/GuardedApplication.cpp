#include "platform/ui/GuardedApplication.h"

#include "platform/AppError.h"
#include "platform/ui/QtUi.h"

TGuardedApplication::TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv) { }

TGuardedApplication::~TGuardedApplication() = default;

IUiService &TGuardedApplication::Ui()
{
    if (m_ui)
        return *m_ui;
    if (!m_ownUi)
        m_ownUi = std::make_unique<QtUi>();
    return *m_ownUi;
}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        svc::ShowError(Ui(), error);
    } catch (...) {
        svc::ShowUnknownError(Ui());
    }
    return false;
}
