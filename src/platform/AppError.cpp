/*
 * Builds the program's errors and turns any exception into a warning for the user: the family's
 * own message as it stands, anything else behind a note that it was unforeseen.
 */
#include "platform/AppError.h"

#include "platform/UiService.h"

namespace svc {

// what() gets detail when one is given, else the message.
TAppError::TAppError(TErrorKind kind, const QString &message, const QString &sqlState, const QString &detail)
    : std::runtime_error((detail.isEmpty() ? message : detail).toStdString()),
      m_kind(kind), m_message(message), m_sqlState(sqlState)
{
}

QString ErrorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const TAppError *>(&error))
        return own->message();
    return QStringLiteral("程序出现意外错误：") + QString::fromLocal8Bit(error.what());
}

void ShowError(IUiService &ui, const std::exception &error)
{
    ui.warning(ErrorText(error));
}

void ShowUnknownError(IUiService &ui)
{
    ui.warning(QStringLiteral("程序出现意外错误。"));
}

} // namespace svc
