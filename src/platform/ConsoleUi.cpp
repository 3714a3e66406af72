/*
 * Answers user-interface requests on stderr, with no user to wait for. Messages are printed with
 * their caption. Questions are answered from m_answerYes. Progress reports only print their text
 * when it changes.
 */
#include "platform/UiService.h"

#include <cstdio>

namespace {
class ConsoleProgress : public IProgress {
public:
    explicit ConsoleProgress(const QString &text) { setText(text); }
    // The text is printed only when it is non-empty and differs from the last one, so a loop
    // setting the same text prints one line. Empty text is still stored, so "A", then "", then "A"
    // prints "A" twice.
    void setText(const QString &text) override
    {
        if (text != m_text && !text.isEmpty())
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        m_text = text;
    }
    void setRange(int, int) override {}
    void setPosition(int position) override { m_position = position; }
    int position() const override { return m_position; }
    void paint() override {}

private:
    QString m_text;
    int m_position = 0;
};
} // namespace

// When m_answerYes is set, YesNo gets Yes and OkCancel gets Ok; otherwise they get No and Cancel.
IUiService::Answer ConsoleUi::message(const QString &caption, const QString &text, Buttons buttons, Icon)
{
    std::fprintf(stderr, "[%s] %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return m_answerYes ? Answer::Yes : Answer::No;
    case Buttons::OkCancel:
        return m_answerYes ? Answer::Ok : Answer::Cancel;
    case Buttons::RetryCancel:
        return Answer::Cancel; // retrying unattended would never end
    }
    // Reached only by a Buttons value outside the cases above.
    return Answer::Ok;
}

std::unique_ptr<IProgress> ConsoleUi::progress(const QString &text, int, int, bool)
{
    return std::make_unique<ConsoleProgress>(text);
}
