#include "platform/ui/GuardedApplication.h"

#include "platform/AppError.h"
#include "platform/ui/QtUi.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

TGuardedApplication::TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The program speaks Chinese throughout, so Qt's own dialogs and menus
    // (the file chooser, the edit menu of a text box) do too, whatever the
    // machine's locale. Without the translations they stay in English.
    auto *translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
}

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
