/*
 * Test double of the UI service: each message, progress window, file or folder dialog and window
 * is appended to a log in order, and answers come from the front of FIFO queues the test fills
 * beforehand. An empty queue where an answer is needed adds a gtest failure and returns a
 * cancel-like value instead of blocking. Each progress() call appends a ProgressLog to a deque,
 * whose elements keep their address as more are added, so the RecordingProgress it returns can
 * write into it until destroyed, which marks it closed.
 */
#include "support/ScriptedUi.h"

#include <QDialog>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
class RecordingProgress : public IProgress {
public:
    RecordingProgress(ScriptedUi::ProgressLog &log, bool cancellable, int cancelAt)
        : m_log(log), m_cancellable(cancellable), m_cancelAt(cancelAt)
    { }
    ~RecordingProgress() override { m_log.closed = true; }
    void setText(const QString &text) override { m_log.texts.append(text); }
    void setRange(int minimum, int maximum) override
    {
        m_log.minimum = minimum;
        m_log.maximum = maximum;
    }
    void setPosition(int position) override
    {
        m_position = position;
        m_log.positions.append(position);
    }
    int position() const override { return m_position; }
    void paint() override {}
    // With cancelAt 3, positions 0, 1 and 2 leave it running and 3 or more report cancelled; a
    // non-cancellable progress or cancelAt -1 never cancels.
    bool cancelled() const override { return m_cancellable && m_cancelAt >= 0 && m_position >= m_cancelAt; }

private:
    ScriptedUi::ProgressLog &m_log;
    int m_position = 0;
    bool m_cancellable;
    int m_cancelAt;
};
} // namespace

IUiService::Answer ScriptedUi::message(const QString &caption, const QString &text, Buttons buttons, Icon icon)
{
    m_messages.append({caption, text, buttons, icon});
    // Plain Ok messages take no scripted answer and cannot fail.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (m_answers.empty()) {
        ADD_FAILURE() << "unscripted question: " << text.toStdString();
        // An unscripted question gets the refusing answer: No for Yes/No, otherwise Cancel.
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::unique_ptr<IProgress> ScriptedUi::progress(const QString &text, int minimum, int maximum, bool cancellable)
{
    ProgressLog &log = m_progress.emplace_back();
    log.texts.append(text);
    log.minimum = minimum;
    log.maximum = maximum;
    log.cancellable = cancellable;
    const int cancelAt = m_cancelAt;
    // Resetting makes cancelProgressAt apply to exactly one progress window, the next one opened.
    m_cancelAt = -1;
    return std::make_unique<RecordingProgress>(log, cancellable, cancelAt);
}

QStringList ScriptedUi::texts() const
{
    QStringList all;
    for (const Message &m : m_messages)
        all.append(m.text);
    return all;
}

// Widgets are shown and hidden through their slots, so the double needs no
// widget library of its own.
int ScriptedUi::execWindow(QObject &window)
{
    // The window name is logged even when no driver exists, so windows() also lists windows that
    // failed.
    m_windows.append(window.objectName());
    if (!m_driver) {
        ADD_FAILURE() << "undriven window: " << window.objectName().toStdString();
        return 0;
    }
    // A dialog runs its own exec() only after runDialogsModally(); other windows are shown, driven
    // synchronously and hidden.
    if (auto *dialog = qobject_cast<QDialog *>(&window); dialog && m_modal)
        return runModally(*dialog);
    QMetaObject::invokeMethod(&window, "show");
    const int result = m_driver(window);
    QMetaObject::invokeMethod(&window, "hide");
    return result;
}

int ScriptedUi::runModally(QDialog &dialog)
{
    // The watchdog starts once the driver is done; a run that is still going
    // after it has long had the chance to end never will.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [&dialog] {
        ADD_FAILURE() << "the run of " << dialog.objectName().toStdString() << " did not end";
        dialog.show();
        dialog.reject();
    });
    const WindowDriver driver = m_driver; // a driver may drive the next windows
    // The zero-delay timer fires once exec() below has started its event loop, so the driver acts
    // inside the modal run; both lambdas capture locals that live until exec() returns.
    QTimer::singleShot(0, &dialog, [&] {
        driver(dialog);
        // Ten seconds after the driver returns, the watchdog rejects the dialog, so exec() returns
        // the rejected result.
        watchdog.start(10000);
    });
    return dialog.exec();
}

std::optional<svc::TChosenFile> ScriptedUi::saveFile(const QString &caption, const QString &folder, const QStringList &)
{
    return chosenFile(caption, folder);
}

// A queued nullopt is a scripted cancel and passes without failure; only an exhausted queue fails.
std::optional<svc::TChosenFile> ScriptedUi::chosenFile(const QString &caption, const QString &folder)
{
    m_dialogFolders.append(folder);
    if (m_files.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << caption.toStdString();
        return std::nullopt;
    }
    auto file = std::move(m_files.front());
    m_files.pop_front();
    return file;
}

std::optional<QString> ScriptedUi::openFile(const QString &caption, const QString &folder, const QStringList &)
{
    return nextPath(caption, folder);
}

std::optional<QString> ScriptedUi::chooseFolder(const QString &caption, const QString &folder)
{
    return nextPath(caption, folder);
}

std::optional<QString> ScriptedUi::nextPath(const QString &caption, const QString &folder)
{
    // Open-file and folder dialogs record their folder in both lists, save dialogs only in
    // dialogFolders().
    m_dialogFolders.append(folder);
    m_pathFolders.append(folder);
    if (m_paths.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << caption.toStdString();
        return std::nullopt;
    }
    auto path = std::move(m_paths.front());
    m_paths.pop_front();
    return path;
}
