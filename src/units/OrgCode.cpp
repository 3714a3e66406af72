/*
 * String rules for organisation codes: what the masked edit keeps, the section shown, whole-code
 * checks, and the codes made from a parent or an old code.
 */
#include "units/OrgCode.h"

#include <QRegularExpression>

namespace records {

QString MaskedSection(const QString &typed)
{
    QString section;
    for (const QChar c : typed)
        if (c.isLetterOrNumber() && c.unicode() < 128 && section.size() < 3)
            section += c.toUpper();
    return section;
}

QString ShownCodeText(const QString &code, bool hasParent)
{
    const QString trimmed = code.trimmed();
    return hasParent ? trimmed.right(3) : trimmed;
}

bool IsSectionedCode(const QString &code)
{
    QString rest = code;
    // Strips one "XXX." per pass: "001.002" leaves "002" and passes; "001." stops at four
    // characters and fails.
    while (rest.size() > 4 && rest.at(3) == QLatin1Char('.'))
        rest = rest.mid(4);
    return rest.size() == 3 && !rest.contains(QLatin1Char('.'));
}

QString UnitCodePattern() { return QStringLiteral("^[0-9A-Z]{3}(\\.[0-9A-Z]{3})*$"); }

bool IsUnitCode(const QString &code)
{
    static const QRegularExpression rule(UnitCodePattern());
    return rule.match(code).hasMatch();
}

QString ChildCode(const QString &parent, const QString &section)
{
    return parent.trimmed().isEmpty() ? section : parent.trimmed() + QLatin1Char('.') + section;
}

QString RecodedCode(const QString &oldCode, const QString &section)
{
    const QString trimmed = oldCode.trimmed();
    return trimmed.left(trimmed.size() - 3) + section;
}

} // namespace records
