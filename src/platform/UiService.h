// Every message box, question and progress window goes through this
// interface, so the core never touches widgets and tests can script answers.
#pragma once

#include "platform/FileChooser.h"

#include <QString>
#include <memory>

class QObject;

class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void setText(const QString &text) = 0;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual int position() const = 0;
    // Lets the window paint and pending events run during long work.
    virtual void paint() = 0;
    // True once the user asked to stop (only when the caller allowed it).
    virtual bool cancelled() const { return false; }

    void step(int by = 1) { setPosition(position() + by); }
    // One report of staged work: what is being done, and how far of how much.
    void report(const QString &text, int position, int total)
    {
        setText(text);
        setRange(0, total);
        setPosition(position);
        paint();
    }
};

// The service is also the screens' file chooser.
class IUiService : public svc::IFileChooser {
public:
    enum class Buttons { Ok, YesNo, OkCancel, RetryCancel };
    enum class Icon { Information, Warning, Error, Question };
    enum class Answer { Ok, Cancel, Yes, No, Retry };

    virtual ~IUiService() = default;

    virtual Answer message(const QString &caption, const QString &text, Buttons buttons, Icon icon) = 0;
    virtual std::unique_ptr<IProgress> progress(const QString &text, int minimum, int maximum,
                                                bool cancellable = false) = 0;

    // Shows a window of the program and returns when it closes: a dialog
    // modally, returning its result code; the main shell for the rest of the
    // run. The window is a widget to the Qt implementation, and the tests'
    // scripted double hands it to the test to drive. A service without
    // windows (the administration tool) refuses every window: 0.
    virtual int execWindow(QObject &) { return 0; }

    // The system's usual boxes, captioned "提示".
    static QString caption() { return QStringLiteral("提示"); }
    void information(const QString &text) { message(caption(), text, Buttons::Ok, Icon::Information); }
    void warning(const QString &text) { message(caption(), text, Buttons::Ok, Icon::Warning); }
    bool askYesNo(const QString &text)
    {
        return message(caption(), text, Buttons::YesNo, Icon::Question) == Answer::Yes;
    }
    bool askOkCancel(const QString &text)
    {
        return message(caption(), text, Buttons::OkCancel, Icon::Question) == Answer::Ok;
    }
};

// Writes messages to standard error and progress as text lines; answers
// questions with the default given at construction. Used by the
// administration tool.
class ConsoleUi : public IUiService {
public:
    explicit ConsoleUi(bool answerYes = false) : m_answerYes(answerYes) {}
    Answer message(const QString &caption, const QString &text, Buttons buttons, Icon icon) override;
    std::unique_ptr<IProgress> progress(const QString &text, int minimum, int maximum, bool cancellable) override;
    // Nothing to choose from without windows.
    std::optional<svc::TChosenFile> saveFile(const QString &, const QString &, const QStringList &) override
    {
        return std::nullopt;
    }

private:
    bool m_answerYes;
};
