#include "platform/ui/QtUi.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressDialog>

namespace {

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

// The progress window of long work; paint() lets pending events run.
class DialogProgress : public IProgress {
public:
    DialogProgress(QWidget *owner, const QString &text, int minimum, int maximum, bool cancellable)
        : m_dialog(text, cancellable ? QStringLiteral("取消") : QString(), minimum, maximum, owner)
    {
        m_dialog.setWindowTitle(QStringLiteral("提示"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(0);
        if (!cancellable)
            m_dialog.setCancelButton(nullptr);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
        m_dialog.show();
        paint();
    }
    void setText(const QString &text) override { m_dialog.setLabelText(text); }
    void setRange(int minimum, int maximum) override { m_dialog.setRange(minimum, maximum); }
    void setPosition(int position) override { m_dialog.setValue(position); }
    int position() const override { return m_dialog.value(); }
    void paint() override { QApplication::processEvents(); }
    bool cancelled() const override { return m_dialog.wasCanceled(); }

private:
    QProgressDialog m_dialog;
};

// Ends a local event loop when the watched window closes.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(QEventLoop &loop) : m_loop(loop) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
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
        return box.clickedButton() == static_cast<QAbstractButton *>(yes) ? Answer::Yes : Answer::No;
    }
    case Buttons::OkCancel: {
        auto *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == static_cast<QAbstractButton *>(ok) ? Answer::Ok : Answer::Cancel;
    }
    }
    return Answer::Ok;
}

std::unique_ptr<IProgress> QtUi::progress(const QString &text, int minimum, int maximum, bool cancellable)
{
    return std::make_unique<DialogProgress>(m_owner, text, minimum, maximum, cancellable);
}

int QtUi::execWindow(QObject &window)
{
    auto *widget = qobject_cast<QWidget *>(&window);
    if (!widget)
        return 0;
    if (auto *dialog = qobject_cast<QDialog *>(widget))
        return dialog->exec();
    QEventLoop loop;
    CloseWatcher watcher(loop);
    widget->installEventFilter(&watcher);
    widget->show();
    loop.exec();
    widget->removeEventFilter(&watcher);
    return 0;
}
