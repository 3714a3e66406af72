/*
 * Turns stored values into the text the operation log writes. An A0000 key becomes a person label,
 * a value of an item with lookup info becomes the code's name, and any other value stays as it is.
 * A name comes from the shared code list when that list matches the lookup. Otherwise it is
 * queried over the code tables' connection.
 */
#include "forms/LogValueText.h"

#include "codes/CodeSource.h"
#include "codes/CodeTables.h"
#include "metadata/DBField.h"
#include "platform/Database.h"

QString TLogValueText::Display(const meta::TDBField &field, const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    // Null and empty values skip every lookup and return empty.
    if (text.isEmpty())
        return text;
    // The key item is matched by name in any case, and this check runs before the lookup check.
    if (field.FieldName.compare(QStringLiteral("A0000"), Qt::CaseInsensitive) == 0)
        return Person(text);
    if (field.LookupInfo)
        return CodeName(field, text);
    return text;
}

QString TLogValueText::Person(const QString &key)
{
    return m_codes.Connection()
        .scalar(QStringLiteral(" SELECT '('||ISNULL(D0107,'')||')'||A0101 AS JJ FROM A01 LEFT JOIN D01 "
                               "ON A01.A0160 = D01.D0107 WHERE A01.A0000 = :A0000"),
                {{QStringLiteral(":A0000"), key}})
        .toString();
}

QString TLogValueText::Organisation(const QString &code)
{
    const QString name = m_codes.Connection()
                             .scalar(QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = :D0107"),
                                     {{QStringLiteral(":D0107"), code}})
                             .toString();
    // With no such unit the result is just "(code)".
    return name + QLatin1Char('(') + code + QLatin1Char(')');
}

// Codes in use come from the shared code lists; a retired code, a unit or a
// lookup showing another column is read from its table.
QString TLogValueText::CodeName(const meta::TDBField &field, const QString &code)
{
    const meta::TLookupInfo &lookup = *field.LookupInfo;
    // These three names go into the SQL text below unbound, so each passes CheckCodeTableName
    // first.
    codes::CheckCodeTableName(lookup.FromTable);
    codes::CheckCodeTableName(lookup.FromField);
    codes::CheckCodeTableName(lookup.DisplayField);
    const codes::TCodeSourceInfo source = codes::CodeSourceInfo(lookup.FromTable);
    // The shared list is used only if the table is not an organisation source and the list keys on
    // and displays the same columns as the lookup.
    const bool listShowsLookup = !codes::IsOrganisationSource(lookup.FromTable)
        && source.DisplayField.compare(lookup.DisplayField, Qt::CaseInsensitive) == 0
        && source.KeyField.compare(lookup.FromField, Qt::CaseInsensitive) == 0;
    if (listShowsLookup) {
        // A code the list lacks falls through to the direct query.
        if (const codes::TCodeItem *item = m_codes.GetCodeDataSource(lookup.FromTable)->Find(code))
            return item->Text;
    }
    // Gives an empty string when no row matches.
    return m_codes.Connection()
        .scalar(" select " + lookup.DisplayField + " from " + lookup.FromTable + " where " + lookup.FromField
                    + " = :CODE",
                {{QStringLiteral(":CODE"), code}})
        .toString();
}
