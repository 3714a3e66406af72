// How the operation log shows values: a code as its name in the code table
// the item looks up, a person key as "(unit code)name", a unit code as
// "name(code)", anything else as its text.
#pragma once

#include <QString>
#include <QVariant>

namespace codes { class TCodeTables; }
namespace meta { class TDBField; }

class TLogValueText {
public:
    explicit TLogValueText(codes::TCodeTables &codes) : m_codes(codes) {}

    // The value as the log writes it; null and empty read as empty.
    QString Display(const meta::TDBField &field, const QVariant &value);
    // "(" + the person's unit code + ")" + name; empty when there is no such person.
    QString Person(const QString &key);
    // The unit's name + "(" + code + ")".
    QString Organisation(const QString &code);

private:
    QString CodeName(const meta::TDBField &field, const QString &code);

    codes::TCodeTables &m_codes;
};
