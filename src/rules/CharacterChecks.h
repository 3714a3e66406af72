// Character checks of postal codes, telephone numbers and identity numbers;
// every character of the (trimmed) text is tested.
#pragma once

#include <QString>

namespace records {

// Digits and "(", ")", "-" only.
bool IsPhoneText(const QString &text);
// Digits and "X" or "x" only.
bool IsIdNumberText(const QString &text);
// 15 or 18 characters.
bool IsIdNumberLength(const QString &text);
// Six characters of any kind; IsPostalCode also wants them all digits.
bool IsPostalCodeLength(const QString &text);
bool IsPostalCode(const QString &text);

} // namespace records
