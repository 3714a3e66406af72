// The UI service of the tests: records every message and progress step and
// answers questions from a script.
#pragma once

#include "platform/UiService.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

class ScriptedUi : public IUiService {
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
    // Dialogs then run their own modal run (QDialog::exec) as in the
    // program, the driver playing the user from inside it; their result is
    // the run's. A run the driver's actions did not end fails the test and
    // is ended, instead of hanging the test program.
    void runDialogsModally() { m_modal = true; }

    Answer message(const QString &caption, const QString &text, Buttons buttons, Icon icon) override;
    std::unique_ptr<IProgress> progress(const QString &text, int minimum, int maximum, bool cancellable) override;

    // Answers for the next save or open dialogs, in order (nothing = the user cancels).
    void chooseFile(std::optional<svc::TChosenFile> file) { m_files.push_back(std::move(file)); }
    std::optional<svc::TChosenFile> saveFile(const QString &caption, const QString &folder,
                                             const QStringList &filters) override;
    // Answers for the next open-file and folder dialogs, in order (nothing =
    // the user cancels); an unscripted one fails the test.
    void choosePath(std::optional<QString> path) { m_paths.push_back(std::move(path)); }
    std::optional<QString> openFile(const QString &caption, const QString &folder, const QStringList &filters) override;
    std::optional<QString> chooseFolder(const QString &caption, const QString &folder) override;
    // The folders the open-file and folder dialogs started in, in order.
    const QStringList &pathDialogFolders() const { return m_pathFolders; }
    // The folder (or proposed path) each file dialog of any kind opened at, in order.
    const QStringList &dialogFolders() const { return m_dialogFolders; }
    int execWindow(QObject &window) override;

    const QList<Message> &messages() const { return m_messages; }
    void clearMessages() { m_messages.clear(); }
    QStringList texts() const;
    // Every progress window opened so far, in order.
    const std::deque<ProgressLog> &progressLogs() const { return m_progress; }
    // Object names of the windows shown through execWindow, in order.
    const QStringList &windows() const { return m_windows; }

private:
    int runModally(class QDialog &dialog);
    std::optional<QString> nextPath(const QString &caption, const QString &folder);
    std::optional<svc::TChosenFile> chosenFile(const QString &caption, const QString &folder);

    std::deque<Answer> m_answers;
    std::deque<std::optional<svc::TChosenFile>> m_files;
    std::deque<std::optional<QString>> m_paths;
    QStringList m_pathFolders;
    QStringList m_dialogFolders;
    QList<Message> m_messages;
    std::deque<ProgressLog> m_progress;
    WindowDriver m_driver;
    QStringList m_windows;
    int m_cancelAt = -1;
    bool m_modal = false;
};
