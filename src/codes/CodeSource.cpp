/*
 * Maps a lookup table name to the columns and SELECT that read it, choosing by the first letter.
 * B, D and A tables have fixed column sets, and any other name is read as a code table restricted
 * to INVALID '1'. CodeSourceInfo checks the name before it is pasted into any SELECT, and
 * ChoosableFilter builds the condition a combo box passes in as filter.
 */
#include "codes/CodeSource.h"

#include "platform/Database.h"
#include "platform/SqlName.h"

namespace codes {

void CheckCodeTableName(const QString &table)
{
    if (!db::IsPlainName(table))
        throw db::Error(QStringLiteral("代码表名称无效：") + table);
}

bool IsOrganisationSource(const QString &table)
{
    return table.startsWith(QLatin1Char('D'), Qt::CaseInsensitive);
}

TCodeSourceInfo CodeSourceInfo(const QString &table, const QString &filter)
{
    CheckCodeTableName(table);
    const QChar first = table.at(0).toUpper();
    // B and A sources ignore filter; their SELECTs carry :ParentID, which the loader binds to "%".
    if (first == QLatin1Char('B'))
        return {QStringLiteral("B0101A"), QStringLiteral("B0111"), QStringLiteral("B0144"),
                " SELECT B0111,B0101A FROM " + table + " WHERE " + "B0144" + " LIKE :ParentID ORDER BY SortID ",
                {}, QStringLiteral("B0101A"), {}};
    if (first == QLatin1Char('D')) {
        // A blank or whitespace-only filter adds no WHERE; any other is bracketed as given.
        const QString where = filter.trimmed().isEmpty() ? QString() : " WHERE (" + filter + ")";
        return {QStringLiteral("D0101"), QStringLiteral("D0107"), QStringLiteral("D0127"),
                " SELECT D0107,D0101,D0127,D0121 FROM " + table + where + " ORDER BY SortID,D0107 ",
                QStringLiteral("D0121"), QStringLiteral("D0101"), {}};
    }
    if (first == QLatin1Char('A'))
        return {QStringLiteral("A0101"), QStringLiteral("A0000"), {},
                " SELECT A0000,A0101,A0159,A0101 FROM " + table + " WHERE A0000 LIKE :ParentID ",
                {}, QStringLiteral("A0101"), {}};
    // The filter is ANDed after the INVALID test inside brackets, so an OR-chain in it cannot
    // widen the list past codes in use.
    const QString select = filter.trimmed().isEmpty()
        ? " SELECT CODE,CODE_ABR2,CODE_SPELLING,SUP_CODE,CODE_LEAF FROM " + table
              + " WHERE INVALID = '1'  ORDER BY ININO,CODE "
        : " SELECT CODE,CODE_ABR2,CODE_SPELLING,SUP_CODE,CODE_LEAF FROM " + table + " WHERE INVALID = '1' and ("
              + filter + ") ORDER BY ININO,CODE ";
    return {QStringLiteral("CODE_ABR2"), QStringLiteral("CODE"), QStringLiteral("SUP_CODE"), select,
            QStringLiteral("CODE_LEAF"), QStringLiteral("CODE_NAME"), QStringLiteral("CODE_SPELLING")};
}

QString ChoosableFilter(const QString &codeFilter)
{
    // For example "A or B" becomes "(A or B) AND CODE_LEAF > '0' ", while an empty filter gives
    // the leaf test alone.
    if (codeFilter.trimmed().isEmpty())
        return QStringLiteral(" CODE_LEAF > '0' ");
    // Bracketed: item filters are often OR-chains, and AND binds tighter.
    return "(" + codeFilter + QStringLiteral(") AND CODE_LEAF > '0' ");
}

} // namespace codes
