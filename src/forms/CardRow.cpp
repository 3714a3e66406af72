/*
 * Builds a card's record from "SET.ITEM" names: one TRecordSet per distinct set, in the order of
 * its first item, all opened under the same key. setOf resolves each item to its set and column
 * for values, old values and checks. Open reads every set and gives an empty set a new row to
 * fill. Post writes each set that is not browsing in one transaction and then reads everything
 * again. Free helpers turn post errors, date checks and before and after values into what the card
 * shows and the operation log records.
 */
#include "forms/CardRow.h"

#include "forms/RecordStatements.h"
#include "forms/RecordWriter.h"
#include "metadata/OpenStructure.h"
#include "metadata/DBTable.h"
#include "platform/Database.h"

#include <algorithm>
#include <stdexcept>

namespace records {

TCardMode CardModeOf(const QString &text)
{
    // A trimmed "0" is New, so " 0 " is New too; "", "1" or "2" give Existing.
    return text.trimmed() == QLatin1String("0") ? TCardMode::New : TCardMode::Existing;
}

QString CardModeText(TCardMode mode) { return mode == TCardMode::New ? QStringLiteral("0") : QStringLiteral("1"); }

TCardRow::TCardRow(const meta::TOpenStructure &structure, const QString &keyField, const QStringList &items)
    : m_keyField(keyField.toUpper())
{
    // Each item needs exactly one dot and a set the structure knows, or construction throws; items
    // are kept trimmed and uppercased, and a set already seen gets no second record set.
    for (const QString &item : items) {
        const QString setName = item.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
        const meta::TDBTable *table = structure.FindTable(setName);
        if (!table || item.count(QLatin1Char('.')) != 1)
            throw std::invalid_argument("card item of no known set: " + item.toStdString());
        m_items << item.trimmed().toUpper();
        const bool known = std::any_of(m_sets.begin(), m_sets.end(),
            [&](const auto &set) { return set->TableName().compare(setName, Qt::CaseInsensitive) == 0; });
        if (!known)
            m_sets.push_back(std::make_unique<TRecordSet>(*table, m_keyField));
    }
}

namespace {

// The item's value as the latest-row choice ranks it: real values above
// empty, NULL and "<无>".
QString RankText(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    return text == QStringLiteral("<无>") ? QString() : text;
}

QString RowText(const TRecordSet &set, int row)
{
    // A NULL becomes \x01 and columns are joined by 0x1f, so a NULL and an empty string give
    // different texts; the text only breaks ties.
    QStringList texts;
    for (int column = 0; column < set.Columns().size(); ++column) {
        const QVariant value = set.ValueAt(row, column);
        texts << (value.isNull() ? QStringLiteral("\x01") : value.toString());
    }
    return texts.join(QChar(0x1f));
}

int LatestRow(const TRecordSet &set, const QString &item)
{
    const int column = set.ColumnIndex(item);
    if (column < 0)
        return 0;
    // Ranks compare as plain strings: of "", "2019-01-01" and "<无>" the second row wins, because
    // the other two rank as empty. Equal ranks fall back to the larger row text.
    int best = 0;
    for (int row = 1; row < set.RowCount(); ++row) {
        const int byItem = RankText(set.ValueAt(row, column)).compare(RankText(set.ValueAt(best, column)));
        if (byItem > 0 || (byItem == 0 && RowText(set, row) > RowText(set, best)))
            best = row;
    }
    return best;
}

} // namespace

void TCardRow::ShowLatestRow(const QString &setName, const QString &item)
{
    // Stored uppercased because Open looks the set up by its uppercased table name.
    m_latestBy.insert(setName.trimmed().toUpper(), item.trimmed().toUpper());
}

TRecordSet *TCardRow::Set(const QString &setName)
{
    for (auto &set : m_sets)
        if (set->TableName().compare(setName.trimmed(), Qt::CaseInsensitive) == 0)
            return set.get();
    return nullptr;
}

const TRecordSet *TCardRow::Set(const QString &setName) const
{
    return const_cast<TCardRow *>(this)->Set(setName);
}

void TCardRow::Open(db::Connection &connection, const QString &key)
{
    // A set with no stored row gets a new one so the card has a row to edit. With several rows,
    // the latest by the registered item becomes current.
    for (auto &set : m_sets) {
        set->Open(connection, key);
        if (set->RowCount() == 0)
            set->Insert(); // the card shows the set's row to come
        else if (set->RowCount() > 1 && m_latestBy.contains(set->TableName().toUpper()))
            set->SetCurrentRow(LatestRow(*set, m_latestBy.value(set->TableName().toUpper())));
    }
    m_key = key;
}

void TCardRow::New()
{
    for (auto &set : m_sets) {
        set->Close();
        set->Insert();
    }
    m_key.clear();
}

bool TCardRow::IsNew(const QString &setName) const
{
    for (const auto &set : m_sets)
        if (set->TableName().compare(setName, Qt::CaseInsensitive) == 0)
            return set->State() == TRecordState::Insert;
    return false;
}

bool TCardRow::IsModified() const
{
    // Each card item resolves to a set here. The key column is skipped because Post fills it, so a
    // key alone does not make a new record modified.
    for (const auto &set : m_sets)
        if (set->State() == TRecordState::Edit)
            return true;
    // A new record counts as modified once anything was entered.
    for (const QString &item : m_items)
        if (setOf(item, nullptr)->State() == TRecordState::Insert && !Text(item).isEmpty()
            && item.section(QLatin1Char('.'), 1) != m_keyField)
            return true;
    return false;
}

TRecordSet *TCardRow::setOf(const QString &item, QString *itemName) const
{
    const QString upper = item.trimmed().toUpper();
    // Without a set name, the first card item with that plain name wins: with A01.A0101 and
    // A05.A0101 on the card, "a0101" resolves to A01.
    const QString setName = upper.contains(QLatin1Char('.')) ? upper.section(QLatin1Char('.'), 0, 0) : QString();
    const QString name = upper.section(QLatin1Char('.'), -1);
    for (const QString &known : m_items) {
        if (known.section(QLatin1Char('.'), 1) != name
            || (!setName.isEmpty() && known.section(QLatin1Char('.'), 0, 0) != setName))
            continue;
        const QString knownSet = known.section(QLatin1Char('.'), 0, 0);
        for (const auto &set : m_sets)
            if (set->TableName().compare(knownSet, Qt::CaseInsensitive) == 0) {
                if (itemName)
                    *itemName = name;
                return set.get();
            }
    }
    return nullptr;
}

QVariant TCardRow::Value(const QString &item) const
{
    QString name;
    const TRecordSet *set = setOf(item, &name);
    // A null value also comes back when the set has no current row.
    return set && set->CurrentRow() >= 0 ? set->Value(name) : QVariant();
}

QVariant TCardRow::OldValue(const QString &item) const
{
    QString name;
    const TRecordSet *set = setOf(item, &name);
    return set && set->CurrentRow() >= 0 ? set->OldValue(name) : QVariant();
}

bool TCardRow::SetValue(const QString &item, const QVariant &value)
{
    QString name;
    TRecordSet *set = setOf(item, &name);
    return set && set->SetValue(name, value);
}

QStringList TCardRow::PendingSets() const
{
    QStringList names;
    for (const auto &set : m_sets)
        if (set->State() != TRecordState::Browse)
            names << set->TableName().toUpper();
    return names;
}

TCheckFailure TCardRow::CheckWrittenValues(
    db::Connection &connection, const QString &business, const IRecordRules &rules)
{
    // Trimming every set first means the checks and the later statements see the same values.
    for (auto &set : m_sets)
        TrimWrittenValues(*set);
    for (const QString &item : m_items) {
        QString name;
        const TRecordSet *set = setOf(item, &name);
        const int column = set ? set->ColumnIndex(name) : -1;
        // Items without a column or field definition are skipped; the first failure in card order
        // is returned, and an empty TCheckFailure means all passed.
        if (column < 0 || !set->ColumnField(column))
            continue;
        if (TCheckFailure failure = CheckWrittenItem(connection, *set, *set->ColumnField(column), business, rules))
            return failure;
    }
    return {};
}

QVariantMap TCardRow::OldValues() const
{
    QVariantMap values;
    for (const QString &item : m_items)
        values.insert(item, OldValue(item));
    return values;
}

QVariantMap TCardRow::NewValues() const
{
    QVariantMap values;
    for (const QString &item : m_items)
        values.insert(item, Value(item));
    return values;
}

void TCardRow::Post(db::Connection &connection, const QString &key, const std::function<void(db::Connection &)> &inside)
{
    db::Transaction transaction(connection);
    for (auto &set : m_sets) {
        if (set->State() == TRecordState::Browse)
            continue;
        // A new row gets the key only now. An update that touches no row means the row no longer
        // matches the values it was read with; throwing before the commit discards the earlier
        // statements.
        if (set->State() == TRecordState::Insert) {
            set->SetValue(m_keyField, key);
            const TRecordStatement statement = InsertStatement(*set);
            db::Query(connection, statement.sql).bind(statement.params).exec();
        } else {
            const TRecordStatement statement = UpdateStatement(*set);
            db::Query query(connection, statement.sql);
            if (query.bind(statement.params).exec().rowsAffected() == 0)
                throw TRowChangedError();
        }
    }
    if (inside)
        inside(connection);
    transaction.commit();
    // The re-read comes after the commit, so a failure there keeps the stored rows; it returns
    // every set to browse state and reapplies the latest-row choice.
    Open(connection, key);
}

void TCardRow::Cancel()
{
    for (auto &set : m_sets) {
        // A cancelled insert leaves no row, so a new one is inserted again to keep the card
        // editable.
        if (set->State() == TRecordState::Insert) {
            set->Cancel();
            set->Insert();
        } else {
            set->Cancel();
        }
    }
}

} // namespace records

namespace records {

QString CardPostErrorMessage(const db::Error &error)
{
    // 23502 and 23505 are the standard SQLSTATEs for a not-null and a unique violation.
    if (error.sqlState() == QLatin1String("23502"))
        return QStringLiteral("不能插入空值！");
    if (error.sqlState() == QLatin1String("23505"))
        return QStringLiteral("必填项不能为空或输入重复！");
    return error.message();
}

std::optional<TCardRefusal> FirstBadDate(const TCardRow &row, std::span<const TCardItemMessage> dates,
                                         const std::function<bool(const QString &item, const QString &value)> &valid)
{
    for (const TCardItemMessage &d : dates) {
        // The item name is read as Latin-1 and the message as UTF-8; valid gets the item's trimmed
        // text.
        const QString item = QLatin1String(d.item);
        if (!valid(item, row.Text(item)))
            return TCardRefusal{QString::fromUtf8(d.message), item};
    }
    return std::nullopt;
}

QVariantMap PlainItemNames(const QVariantMap &values)
{
    QVariantMap plain;
    // QMap iterates in key order and insert overwrites, so when A01.A0101 and A05.A0101 are both
    // present, A0101 keeps A05's value.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        plain.insert(it.key().section(QLatin1Char('.'), -1), it.value());
    return plain;
}

TRecordChange CardLogChange(const TCardRow &row, const QString &table, const QString &keyField, const QString &key,
                            bool isNew)
{
    TRecordChange change;
    change.kind = isNew ? TRecordChange::Insert : TRecordChange::Update;
    change.table = table;
    change.keyField = keyField;
    change.key = key;
    // A new record logs no old values.
    if (!isNew)
        change.oldValues = PlainItemNames(row.OldValues());
    change.newValues = PlainItemNames(row.NewValues());
    return change;
}

} // namespace records
