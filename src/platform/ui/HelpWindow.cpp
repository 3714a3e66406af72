/*
 * Keeps the run's single help window in a QPointer. The window is deleted when it closes, which
 * makes the pointer null, so instance() makes a new window on the next request.
 */
#include "platform/ui/HelpWindow.h"

#include <QPointer>
#include <QUrl>

namespace {

QPointer<THelpWindow> &theWindow()
{
    static QPointer<THelpWindow> window;
    return window;
}

} // namespace

THelpWindow::THelpWindow()
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("帮助"));
    setOpenExternalLinks(true);
    resize(760, 560);
}

THelpWindow &THelpWindow::instance()
{
    QPointer<THelpWindow> &window = theWindow();
    if (!window)
        window = new THelpWindow;
    return *window;
}

THelpWindow *THelpWindow::current()
{
    return theWindow().data();
}

bool OpenHelpTopic(IUiService &ui, const QString &installationFolder, svc::THelpTopic topic)
{
    const QString page = svc::HelpPageToShow(ui, installationFolder, topic);
    // An empty page means there is nothing to show, and no window is made or raised.
    if (page.isEmpty())
        return false;
    THelpWindow &window = THelpWindow::instance();
    window.setSource(QUrl::fromLocalFile(page));
    window.show();
    window.raise();
    window.activateWindow();
    return true;
}

void CloseHelp()
{
    // current() makes no window, so a close before any topic was opened does nothing.
    if (THelpWindow *window = THelpWindow::current())
        window->close();
}
