// The UI service of the tests: records every message and progress step and
// answers questions from a script.
#pragma once

#include "platform/FileOpener.h"
#include "platform/UiService.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

class ScriptedUi : public IUiService, public svc::IFileOpener {
public:
    struct Message {
        QString caption;
        QString text;
        Buttons buttons;
        Icon icon;
    };
    struct ProgressLog {
        QStringList texts;
        QList<int> positions;
        int minimum = 0;
        int maximum = 0;
        bool closed = false;
        bool cancellable = false;
    };

    // The user stops the next cancellable progress once it reaches the position.
    void cancelProgressAt(int position) { m_cancelAt = position; }

    // Answers for the next questions, in order; an unscripted question fails the test.
    void answer(Answer a) { m_answers.push_back(a); }

    // Drives the program's windows: called with each window shown through
    // execWindow (already visible), it plays the user and returns the
    // window's result. A window without a driver fails the test.
    using WindowDriver = std::function<int(QObject &window)>;
    void driveWindows(WindowDriver driver) { m_driver = std::move(driver); }

    Answer message(const QString &caption, const QString &text, Buttons buttons, Icon icon) override;
    std::unique_ptr<IProgress> progress(const QString &text, int minimum, int maximum, bool cancellable) override;

    // Answers for the next save and open dialogs, in order (nothing = the user cancels).
    void chooseFile(std::optional<svc::TChosenFile> file) { m_files.push_back(std::move(file)); }
    std::optional<svc::TChosenFile> saveFile(const QString &caption, const QString &folder,
                                             const QStringList &filters) override;
    std::optional<svc::TChosenFile> openFile(
        const QString &caption, const QString &folder, const QStringList &filters) override
    {
        return saveFile(caption, folder, filters);
    }
    int execWindow(QObject &window) override;

    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    // Every progress window opened so far, in order.
    const std::deque<ProgressLog> &progressLogs() const { return m_progress; }
    // Object names of the windows shown through execWindow, in order.
    const QStringList &windows() const { return m_windows; }

private:
    std::deque<Answer> m_answers;
    std::deque<std::optional<svc::TChosenFile>> m_files;
    QList<Message> m_messages;
    std::deque<ProgressLog> m_progress;
    WindowDriver m_driver;
    QStringList m_windows;
    int m_cancelAt = -1;
};
