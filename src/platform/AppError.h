// The common base of the errors the program reports to its user, and the one
// place that shows any error: a database refusal, a row another user changed,
// stored text refused as SQL, a file that could not be written. Each carries
// the text for the user, its kind, and the SQLSTATE where the server gave one.
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

class IUiService;

namespace svc {

enum class TErrorKind {
    Database,  // the server refused a statement
    Conflict,  // another user changed what this one was changing
    Refused,   // stored or typed text that must not become SQL
    Build,     // a statement that cannot be written from the given values
    File,      // a file or folder that could not be written or read
    Encoding,  // text the file's code page cannot hold
    Cancelled, // the user stopped the work
};

class TAppError : public std::runtime_error {
public:
    // detail is what() for logs and the console (the statement, say); the
    // user sees message.
    TAppError(TErrorKind kind, const QString &message, const QString &sqlState = {}, const QString &detail = {});

    QString message() const { return m_message; }
    TErrorKind kind() const { return m_kind; }
    QString sqlState() const { return m_sqlState; }

private:
    TErrorKind m_kind;
    QString m_message;
    QString m_sqlState;
};

// The user's text of an error: the message of the family, what() of any
// other exception after a note that it was not foreseen.
QString ErrorText(const std::exception &error);
// Shows the error as a warning through the UI service.
void ShowError(IUiService &ui, const std::exception &error);
// The same for something thrown that is not an exception at all.
void ShowUnknownError(IUiService &ui);

// Runs a handler of a window and shows whatever it throws; true when it
// finished. Slots and event handlers call their work through this, so no
// exception reaches Qt's event loop.
template <class Work>
bool Guarded(IUiService &ui, Work &&work)
{
    try {
        work();
        return true;
    } catch (const std::exception &error) {
        ShowError(ui, error);
    } catch (...) {
        ShowUnknownError(ui);
    }
    return false;
}

} // namespace svc
