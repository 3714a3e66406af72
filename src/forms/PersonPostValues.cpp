#include "forms/PersonPostValues.h"

#include "platform/Database.h"
#include "platform/DateText.h"
#include "forms/RecordSet.h"

namespace records {

namespace {

const QString Absent = QStringLiteral("<无>");

bool has(const TRecordSet &set, const QString &item)
{
    return set.ColumnIndex(item) >= 0;
}

void derive(TRecordSet &set, const QString &target, const QString &source)
{
    if (has(set, target) && has(set, source))
        set.SetValue(target, svc::CompleteYearMonth(set.Text(source)));
}

void markAbsentWhen(TRecordSet &set, const QString &trigger, const QString &code, const QString &target)
{
    if (has(set, target) && set.Text(trigger) == code && set.Text(target).isEmpty())
        set.SetValue(target, Absent);
}

// The set treats NULL and '' as equal, so an emptied item stays ''. It is
// replaced by NULL only where the writer stores it anyway (a new row, or a
// stored value that was not empty); a stored '' stays, so the row is still
// found by the values it was read with.
void storeEmptyAsNull(TRecordSet &set, const QString &item)
{
    const QVariant value = set.Value(item);
    if (!has(set, item) || value.isNull() || !value.toString().trimmed().isEmpty())
        return;
    const QVariant stored = set.OldValue(item);
    if (set.State() != TRecordState::Insert && (stored.isNull() || stored.toString().isEmpty()))
        return;
    set.SetValue(item, Absent); // any other value first, so the NULL is taken as a change
    set.SetValue(item, QVariant());
}

} // namespace

void CompleteDerivedItems(TRecordSet &set)
{
    const QString table = set.TableName();
    if (table == QLatin1String("A01")) {
        if (has(set, QStringLiteral("A0107A")) && set.Text(QStringLiteral("A0107A")).isEmpty()) {
            const QString birth = svc::BirthDateFromIdNumber(set.Text(QStringLiteral("A0184")));
            if (svc::IsDigits(birth)) // an identity number with letters gives no date
                set.SetValue(QStringLiteral("A0107A"), birth);
        }
        derive(set, QStringLiteral("A0107"), QStringLiteral("A0107A"));
    } else if (table == QLatin1String("A14")) {
        derive(set, QStringLiteral("A1407"), QStringLiteral("A1407A"));
    } else if (table == QLatin1String("C02")) {
        derive(set, QStringLiteral("C0201"), QStringLiteral("C0201A"));
        if (!set.Text(QStringLiteral("C0221A")).isEmpty())
            derive(set, QStringLiteral("C0221"), QStringLiteral("C0221A"));
    } else if (table == QLatin1String("A08")) {
        markAbsentWhen(set, QStringLiteral("A0801"), QStringLiteral("9"), QStringLiteral("A0804"));
    } else if (table == QLatin1String("A06")) {
        if (has(set, QStringLiteral("A0631")) && set.Text(QStringLiteral("A0624")) == QLatin1String("999"))
            set.SetValue(QStringLiteral("A0631"), Absent);
    } else if (table == QLatin1String("C09")) {
        storeEmptyAsNull(set, QStringLiteral("C0921"));
    }
}

void ClosePreviousPost(db::Connection &connection, const QString &personKey)
{
    // Only real dates take part: "<无>" sorts after every digit and would
    // otherwise always be the latest post.
    const QString latestDate = QStringLiteral("SELECT MAX(TRIM(A9801)) FROM A98 WHERE A0000 = :ID "
                                              "AND TRIM(A9801) <> '' AND TRIM(A9801) <> '<无>'");
    const QString latest = connection.scalar(latestDate, {{QStringLiteral(":ID"), personKey}}).toString();
    if (latest.isEmpty())
        return;
    const QString previous = connection
                                 .scalar(latestDate + QStringLiteral(" AND TRIM(A9801) <> :L"),
                                         {{QStringLiteral(":ID"), personKey}, {QStringLiteral(":L"), latest}})
                                 .toString();
    if (previous.isEmpty())
        return;
    db::Query(connection, QStringLiteral("UPDATE A98 SET A9804 = :L WHERE A98.A0000 = :ID AND TRIM(A98.A9801) = :P"))
        .bind({{QStringLiteral(":L"), latest}, {QStringLiteral(":ID"), personKey}, {QStringLiteral(":P"), previous}})
        .exec();
}

QStringList ItemsChangedAfterPost(const QString &setName)
{
    if (setName.compare(QLatin1String("A98"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("A9804")};
    return {};
}

} // namespace records
