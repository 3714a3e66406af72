/*
 * Character and length checks on trimmed text: digits plus a small set of allowed characters, and
 * fixed lengths for identity numbers and postal codes.
 */
#include "rules/CharacterChecks.h"

#include "platform/DateText.h"

namespace records {

namespace {

// True when every character is an ASCII digit or one of others; empty text passes, so an empty
// phone or identity number is accepted.
bool onlyDigitsAnd(const QString &text, QLatin1String others)
{
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && !QString(others).contains(c))
            return false;
    }
    return true;
}

} // namespace

bool IsPhoneText(const QString &text) { return onlyDigitsAnd(text.trimmed(), QLatin1String("()-")); }

bool IsIdNumberText(const QString &text) { return onlyDigitsAnd(text.trimmed(), QLatin1String("Xx")); }

bool IsIdNumberLength(const QString &text)
{
    const qsizetype size = text.trimmed().size();
    return size == 15 || size == 18;
}

bool IsPostalCodeLength(const QString &text) { return text.trimmed().size() == 6; }

bool IsPostalCode(const QString &text) { return IsPostalCodeLength(text) && svc::IsDigits(text.trimmed()); }

} // namespace records
