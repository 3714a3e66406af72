/*
 * Checks the current row of a record set before it is saved and keeps the name initials up to
 * date. CheckRecord walks the view's items for required values and storable formats without
 * touching the database. CheckCodes and CheckItemCode ask the code tables whether a written code
 * would be offered. CheckWrittenItem joins the format and code checks for one item. IsWritten
 * decides which columns a save writes, so trimming and code checks apply only to new or changed
 * values.
 */
#include "forms/RecordCheck.h"

#include "codes/CodeOffer.h"
#include "codes/PinyinDictionary.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "forms/RecordHooks.h"
#include "forms/RecordSet.h"

#include <QRegularExpression>
#include <algorithm>

namespace records {

namespace {

QString quoted(const meta::TDBField &field, const QString &what)
{
    return QStringLiteral("“") + field.Caption + QStringLiteral("”") + what;
}

QString quoted(const meta::TDBField &field, const char *what) { return quoted(field, QString::fromUtf8(what)); }

// The numeric columns as tessaly_materialise_structure() makes them:
// dbftInt INTEGER, dbftDouble NUMERIC(12,2).
constexpr qint64 kIntegerMaximum = 2147483647;
// Ten digits before the point: NUMERIC(12,2) keeps 12 digits, of which 2 follow the point.
constexpr int kAmountDigits = 10;

// A whole number of ASCII digits from 0 to INTEGER's maximum (a negative
// number is no count of anything the records hold).
bool isStorableInteger(const QString &value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Only digits pass, so signs, blanks and points fail; a string too long for qint64 makes ok
    // false, and 2147483648 fails the bound.
    if (!digits.match(value).hasMatch())
        return false;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok && number <= kIntegerMaximum;
}

// A decimal number NUMERIC(12,2) holds without rounding.
bool isStorableAmount(const QString &value)
{
    // Leading zeros are not counted: "0012345.67" captures "12345" and "67" and passes,
    // "12345678901" has eleven digits and fails, and "1.234" fails for its three decimals.
    static const QRegularExpression amount(QStringLiteral("^[+-]?0*([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch match = amount.match(value);
    // The pattern alone would accept "+" or ".", so at least one digit is required.
    const bool hasDigit = std::ranges::any_of(value, [](QChar c) { return c >= u'0' && c <= u'9'; });
    return match.hasMatch() && hasDigit && match.captured(1).size() <= kAmountDigits
        && match.captured(2).size() <= 2;
}

// PostgreSQL counts a varchar's length in characters, not UTF-16 units.
qsizetype characterCount(const QString &value) { return value.toUcs4().size(); }

QString formatProblem(const meta::TDBField &field, const QString &value, const IRecordRules &rules)
{
    // An empty value passes here; whether it may be empty is decided by CheckRecord's required
    // check.
    if (value.isEmpty())
        return {};
    // Tested before the type, so a NUL is refused in an item of any type.
    if (value.contains(QChar(0)))
        return quoted(field, "格式不正确!");
    switch (field.FieldType) {
    case meta::dbftDate:
        if (!rules.IsValidDate(field.FieldName.toUpper(), value))
            return quoted(field, "格式不正确!");
        break;
    case meta::dbftInt:
        if (!isStorableInteger(value))
            return quoted(field, "格式不正确!");
        break;
    case meta::dbftDouble:
        if (!isStorableAmount(value))
            return quoted(field, "格式不正确!");
        break;
    default:
        break;
    }
    // Numeric columns have no character limit here; for other items, a character outside the Basic
    // Multilingual Plane counts once although QString holds it as two units.
    if (!meta::isNumeric(field.FieldType) && field.FieldSize > 0 && characterCount(value) > field.FieldSize)
        return quoted(field, QStringLiteral("不能超过%1个字符!").arg(field.FieldSize));
    return {};
}

QString codeProblem(const meta::TDBField &field, const QString &code, codes::TCodeOffer offer)
{
    switch (offer) {
    case codes::TCodeOffer::Offered: return {};
    case codes::TCodeOffer::Unknown: return quoted(field, QStringLiteral("的代码“%1”不存在!").arg(code));
    case codes::TCodeOffer::OutOfUse: return quoted(field, QStringLiteral("的代码“%1”已停止使用!").arg(code));
    case codes::TCodeOffer::NotChoosable: return quoted(field, QStringLiteral("不能选择代码“%1”!").arg(code));
    }
    // Reached only for a value outside the enumeration.
    return {};
}

} // namespace

bool IsWritten(const TRecordSet &set, int column)
{
    const TRecordSet::Row &row = set.RowAt(set.CurrentRow());
    // No old values means a row not yet stored, whose every column is written; the caller must
    // have a current row.
    return row.oldValues.empty() || !SameValue(row.values[size_t(column)], row.oldValues[size_t(column)]);
}

void TrimWrittenValues(TRecordSet &set)
{
    if (set.CurrentRow() < 0)
        return;
    for (int c = 0; c < set.Columns().size(); ++c) {
        const QVariant value = set.ValueAt(set.CurrentRow(), c);
        // Only text values of written columns are trimmed, so a stored value with blanks that the
        // user did not touch stays as it was.
        if (value.typeId() != QMetaType::QString || !IsWritten(set, c))
            continue;
        const QString text = value.toString();
        if (text != text.trimmed())
            set.SetValueAt(set.CurrentRow(), c, text.trimmed());
    }
}

TCheckFailure CheckRecord(const TRecordSet &set, const meta::TCustomDBTable &viewTable, const IRecordRules &rules)
{
    for (int i = 0; i < viewTable.FieldCount(); ++i) {
        const meta::TDBField &field = *viewTable.Field(i)->Field;
        // Program-managed items and items the set does not load are skipped; for each item the
        // required check comes before the format check.
        if (field.IsSystemManaged || set.ColumnIndex(field.FieldName) < 0)
            continue;
        const QString value = set.Text(field.FieldName);
        if (!field.IsNullable && value.isEmpty())
            return {field.FieldName, quoted(field, "不能为空!")};
        if (const QString problem = formatProblem(field, value, rules); !problem.isEmpty())
            return {field.FieldName, problem};
    }
    // An empty failure, which converts to false.
    return {};
}

TCheckFailure CheckItemCode(db::Connection &connection, const TRecordSet &set, const meta::TDBField &field,
                            const QString &business, const IRecordRules &rules)
{
    const int column = set.ColumnIndex(field.FieldName);
    // The current row is tested before IsWritten, which needs one; items without a code list, and
    // items not written, pass.
    if (set.CurrentRow() < 0 || field.IsSystemManaged || !field.LookupInfo || column < 0 || !IsWritten(set, column))
        return {};
    const QString code = set.Text(field.FieldName);
    // An empty code is left to the required check.
    if (code.isEmpty())
        return {};
    // The filter comes from the rules for the upper-cased item name in the business.
    if (const QString problem =
            CodeProblem(connection, field, code, rules.CodeFilter(set, field.FieldName.toUpper(), business));
        !problem.isEmpty())
        return {field.FieldName, problem};
    return {};
}

TCheckFailure CheckWrittenItem(db::Connection &connection, const TRecordSet &set, const meta::TDBField &field,
    const QString &business, const IRecordRules &rules)
{
    const int column = set.ColumnIndex(field.FieldName);
    if (set.CurrentRow() < 0 || field.IsSystemManaged || column < 0 || !IsWritten(set, column))
        return {};
    // The format check comes first, so a badly formed value is reported before any code table is
    // read.
    if (const QString problem = formatProblem(field, set.Text(field.FieldName), rules); !problem.isEmpty())
        return {field.FieldName, problem};
    return CheckItemCode(connection, set, field, business, rules);
}

TCheckFailure CheckCodes(db::Connection &connection, const TRecordSet &set, const meta::TCustomDBTable &viewTable,
                         const IRecordRules &rules)
{
    // A view without a business checks its codes with an empty business name.
    const QString business = viewTable.Business() ? viewTable.Business()->BusinessType : QString();
    for (int i = 0; i < viewTable.FieldCount(); ++i)
        if (TCheckFailure failure = CheckItemCode(connection, set, *viewTable.Field(i)->Field, business, rules))
            return failure;
    return {};
}

QString CodeProblem(db::Connection &connection, const meta::TDBField &field, const QString &code,
                    const QString &filter)
{
    // Requires LookupInfo; CheckItemCode makes sure it is set before calling.
    return codeProblem(field, code,
                       codes::CodeOffer(connection, field.LookupInfo->FromTable, field.FieldName.toUpper(), code, filter));
}

bool UpdateNameInitials(TRecordSet &set, const codes::TPinyinDictionary &dictionary)
{
    const QString name = set.Text(QStringLiteral("A0101"));
    const int column = set.ColumnIndex(QStringLiteral("AKKY"));
    // With no name or no AKKY column, the row is left as it is.
    if (name.isEmpty() || column < 0)
        return false;
    QString initials = dictionary.NameInitials(name).toUpper();
    // Each character gives at most one letter, so only a name wider than
    // AKKY is cut (a width an administrator gave A0101 on the structure screen).
    if (const int width = set.ColumnField(column)->FieldSize; width > 0)
        initials.truncate(width);
    // Returns false when the initials already match, so an unchanged name does not modify the row;
    // otherwise returns SetValue's result.
    if (initials == set.Text(QStringLiteral("AKKY")))
        return false;
    return set.SetValue(QStringLiteral("AKKY"), initials);
}

} // namespace records
