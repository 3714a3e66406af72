#include "forms/RecordCheck.h"

#include "codes/PinyinDictionary.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "forms/RecordHooks.h"
#include "forms/RecordSet.h"

namespace records {

namespace {

QString quoted(const meta::TDBField &field, const char *what)
{
    return QStringLiteral("“") + field.Caption + QStringLiteral(" ”") + QString::fromUtf8(what);
}

} // namespace

TCheckFailure CheckRecord(const TRecordSet &set, const meta::TCustomDBTable &viewTable, const IRecordRules &rules)
{
    for (int i = 0; i < viewTable.FieldCount(); ++i) {
        const meta::TDBField &field = *viewTable.Field(i)->Field;
        if (field.IsSystemManaged || set.ColumnIndex(field.FieldName) < 0)
            continue;
        const QString value = set.Text(field.FieldName);
        if (!field.IsNullable && value.isEmpty())
            return {field.FieldName, quoted(field, "不能为空!")};
        if (field.FieldType == meta::dbftDate && !rules.IsValidDate(field.FieldName.toUpper(), value))
            return {field.FieldName, quoted(field, "格式不正确!")};
        if (field.FieldType == meta::dbftInt && value.toLongLong() < 0)
            return {field.FieldName, quoted(field, "格式不正确!")};
    }
    return {};
}

bool UpdateNameInitials(TRecordSet &set, const codes::TPinyinDictionary &dictionary)
{
    const QString name = set.Text(QStringLiteral("A0101"));
    if (name.isEmpty() || set.ColumnIndex(QStringLiteral("AKKY")) < 0)
        return false;
    const QString initials = dictionary.Initials(name).toUpper();
    if (initials == set.Text(QStringLiteral("AKKY")))
        return false;
    return set.SetValue(QStringLiteral("AKKY"), initials);
}

} // namespace records
