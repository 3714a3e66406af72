/*
 * Carries out the UI service with real Qt windows: message boxes with Chinese buttons, the
 * progress window, modal runs of the program's windows and the file dialogs. All of them are
 * parented to the owner, or else to the active window. Dialogs run through their own exec(), while
 * any other widget gets a local event loop that ends when the widget is closed.
 */
#include "platform/ui/QtUi.h"

#include "platform/ui/FmProgressBar.h"
#include "platform/ui/QtFileChooser.h"

#include <QFileDialog>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressDialog>

namespace {

// Information, and any value not listed, give the information icon.
QMessageBox::Icon toIcon(IUiService::Icon icon)
{
    switch (icon) {
    case IUiService::Icon::Warning:
        return QMessageBox::Warning;
    case IUiService::Icon::Error:
        return QMessageBox::Critical;
    case IUiService::Icon::Question:
        return QMessageBox::Question;
    case IUiService::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

// Ends a local event loop when the watched window closes.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(QEventLoop &loop) : m_loop(loop) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The quit is queued, so the loop ends only after the close event has been handled.
        if (event->type() == QEvent::Close)
            QMetaObject::invokeMethod(&m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop &m_loop;
};

} // namespace

IUiService::Answer QtUi::message(const QString &caption, const QString &text, Buttons buttons, Icon icon)
{
    // Built without buttons, so only the Chinese buttons added below appear.
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::NoButton, m_owner ? m_owner : QApplication::activeWindow());
    // Notices stay on top; questions do not.
    if (buttons == Buttons::Ok)
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    switch (buttons) {
    case Buttons::Ok:
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.exec();
        return Answer::Ok;
    case Buttons::YesNo: {
        auto *yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        box.exec();
        // Anything but a click on 是 answers No, and the pairs below likewise fall back to Cancel.
        return box.clickedButton() == static_cast<QAbstractButton *>(yes) ? Answer::Yes : Answer::No;
    }
    case Buttons::OkCancel: {
        auto *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == static_cast<QAbstractButton *>(ok) ? Answer::Ok : Answer::Cancel;
    }
    case Buttons::RetryCancel: {
        auto *retry = box.addButton(QStringLiteral("重试"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == static_cast<QAbstractButton *>(retry) ? Answer::Retry : Answer::Cancel;
    }
    }
    // Reached only for a Buttons value outside the cases above.
    return Answer::Ok;
}

std::unique_ptr<IProgress> QtUi::progress(const QString &text, int minimum, int maximum, bool cancellable)
{
    // The caller owns the window, which shows at once and goes away when it is freed.
    return std::make_unique<TFmProgressBar>(m_owner, text, minimum, maximum, cancellable);
}

int QtUi::execWindow(QObject &window)
{
    auto *widget = qobject_cast<QWidget *>(&window);
    // An object that is not a widget has nothing to run and gives 0.
    if (!widget)
        return 0;
    if (auto *dialog = qobject_cast<QDialog *>(widget))
        return dialog->exec();
    // A plain widget has no exec, so a local loop keeps the call waiting until the widget receives
    // a close event. The result for such widgets is always 0.
    QEventLoop loop;
    CloseWatcher watcher(loop);
    widget->installEventFilter(&watcher);
    widget->show();
    loop.exec();
    // The filter is removed before the watcher goes out of scope. The widget itself is neither
    // hidden nor freed here.
    widget->removeEventFilter(&watcher);
    return 0;
}

std::optional<svc::TChosenFile> QtUi::saveFile(const QString &caption, const QString &folder,
                                               const QStringList &filters)
{
    // Each request makes a chooser with the same owner, so the file dialogs are parented like the
    // message boxes.
    return QtFileChooser(m_owner).saveFile(caption, folder, filters);
}

std::optional<QString> QtUi::openFile(const QString &caption, const QString &folder, const QStringList &filters)
{
    return QtFileChooser(m_owner).openFile(caption, folder, filters);
}

std::optional<QString> QtUi::chooseFolder(const QString &caption, const QString &folder)
{
    return QtFileChooser(m_owner).chooseFolder(caption, folder);
}
