#include "forms/RecordListModel.h"

#include "metadata/DBField.h"
#include "platform/BackgroundCount.h"
#include "platform/CopyOut.h"
#include "platform/GridRows.h"
#include "platform/Database.h"
#include "query/SQLField.h"

#include <algorithm>

namespace records {

namespace {

// The ORDER BY text of the builder's sorts, as its statement writes them.
QString orderText(const query::TSQLBuilder &builder)
{
    QStringList parts;
    for (int i = 0; i < builder.SortCount(); ++i) {
        const query::TSQLSort *sort = builder.Sort(i);
        parts << sort->Field->GetFieldText(false) + (sort->Descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    return parts.join(u',');
}

bool sortsBy(const query::TSQLBuilder &builder, const meta::TDBField *field)
{
    for (int i = 0; i < builder.SortCount(); ++i)
        if (builder.Sort(i)->Field->Field() == field)
            return true;
    return false;
}

// The list's statement streamed by COPY, each value shown as its column
// shows it.
class TStreamedListRows : public svc::IGridRows {
public:
    TStreamedListRows(db::Connection &connection, const TRecordListModel &list, const QStringList &fieldNames)
        : m_list(list), m_fields(columnFields(list, fieldNames)), m_copy(connection, list.Statement())
    {
    }

    QStringList Titles() const override
    {
        QStringList titles;
        for (const TGridColumn &column : m_list.Columns())
            titles << column.title;
        return titles;
    }

    bool Next(QVariantList &values) override
    {
        if (!m_copy.next())
            return false;
        values.clear();
        for (size_t c = 0; c < m_fields.size(); ++c) {
            const int field = m_fields[c];
            if (field < 0 || m_copy.isNull(field))
                values << QString();
            else if (m_copy.isBoolean(field)) // as the list shows a bool
                values << QString::fromLatin1(m_copy.text(field) == "t" ? "true" : "false");
            else
                values << m_list.DisplayText(m_list.Columns()[c], QString::fromUtf8(m_copy.text(field)));
        }
        return true;
    }

private:
    // The statement's field of each column. The code lists are read first:
    // while the copy runs, its connection can serve no other statement.
    static std::vector<int> columnFields(const TRecordListModel &list, const QStringList &fieldNames)
    {
        std::vector<int> fields;
        for (const TGridColumn &column : list.Columns()) {
            list.CodeListOf(column);
            fields.push_back(int(fieldNames.indexOf(column.fieldName)));
        }
        return fields;
    }

    const TRecordListModel &m_list;
    std::vector<int> m_fields;
    db::CopyOut m_copy;
};

} // namespace

TRecordListModel::TRecordListModel(db::Connection &connection, codes::TCodeTables *codeTables, QObject *parent,
                                   int initRecordCount, int fetch)
    : TGridModel(codeTables, parent), m_connection(connection)
{
    SetPageSizes(initRecordCount, fetch);
}

TRecordListModel::~TRecordListModel() = default;

void TRecordListModel::SetPageSizes(int initRecordCount, int fetch)
{
    m_initRecordCount = std::max(1, initRecordCount);
    m_fetch = std::max(1, fetch);
}

void TRecordListModel::SetBuilder(const query::TSQLBuilder &builder)
{
    QStringList fieldNames;
    std::vector<const meta::TDBField *> fields;
    for (int i = 0; i < builder.FieldCount(); ++i) {
        const meta::TDBField *field = builder.Field(i)->Field();
        fieldNames << (field ? field->FieldName.toUpper() : QString());
        if (field)
            fields.push_back(field);
    }
    std::vector<TGridColumn> columns = BuildGridColumns(fields, false);
    // The first page is read before anything changes: a statement the
    // server refuses leaves the list as it was.
    query::TSQLBuilder chosen = builder.Clone();
    const QString statement = OrderedBuilder(chosen, {}, false).GetSQL(false, false, false);
    TRows rows = ReadPage(statement, int(fieldNames.size()), 0, m_initRecordCount);

    // Columns and rows change in one reset: a view laying out the new
    // columns never meets rows read for the old ones.
    beginResetModel();
    m_builder = std::move(chosen);
    m_sortField.clear();
    m_descending = false;
    m_fieldNames = fieldNames;
    m_statement = statement;
    ReplaceColumns(std::move(columns));
    m_rows = std::move(rows);
    m_fillFailed = false;
    m_atEnd = rowCount() < m_initRecordCount;
    endResetModel();
    StartCount();
}

query::TSQLBuilder TRecordListModel::OrderedBuilder() const
{
    return OrderedBuilder(*m_builder, m_sortField, m_descending);
}

query::TSQLBuilder TRecordListModel::OrderedBuilder(
    const query::TSQLBuilder &base, const QString &sortField, bool descending)
{
    query::TSQLBuilder builder = base.Clone();
    if (!sortField.isEmpty()) {
        while (builder.SortCount() > 0)
            builder.DeleteSort(0);
        builder.AddSort(std::make_shared<query::TSQLSort>(builder.FindField(sortField)->Field(), descending));
    }
    // Pages cut with LIMIT/OFFSET need a total order, else rows that share
    // the sort values may move between pages. The key decides; the other
    // selected items follow for lists that join multi-row sets (rows with
    // one key). Rows equal in every item look the same in any order.
    for (int i = 0; i < builder.FieldCount(); ++i) {
        meta::TDBField *field = builder.Field(i)->Field();
        if (field && !sortsBy(builder, field))
            builder.AddSort(std::make_shared<query::TSQLSort>(field));
    }
    return builder;
}

void TRecordListModel::Refresh()
{
    if (!m_builder)
        return;
    query::TSQLBuilder ordered = OrderedBuilder();
    m_statement = ordered.GetSQL(false, false, false);

    TRows rows = ReadPage(0, m_initRecordCount);

    beginResetModel();
    m_rows = std::move(rows);
    m_fillFailed = false;
    m_atEnd = rowCount() < m_initRecordCount;
    endResetModel();
    StartCount();
}

void TRecordListModel::StartCount()
{
    // Counting needs no order; a sorted subquery would still be sorted.
    query::TSQLBuilder unordered = m_builder->Clone();
    while (unordered.SortCount() > 0)
        unordered.DeleteSort(0);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM (") + unordered.GetSQL(false, false, false)
        + QStringLiteral(") AS LISTROWS");
    m_counting.reset();
    m_recordCount = -1;
    // Rows of an open transaction are seen only by its own connection.
    if (m_connection.transactionDepth() > 0) {
        SetRecordCount(m_connection.scalar(count).toLongLong());
        return;
    }
    // The first page is shown; the count follows when the server has it.
    m_counting = std::make_unique<db::BackgroundCount>(m_connection.settings(), count);
    connect(m_counting.get(), &db::BackgroundCount::Counted, this, &TRecordListModel::SetRecordCount);
    connect(m_counting.get(), &db::BackgroundCount::Failed, this, &TRecordListModel::FetchFailed);
}

void TRecordListModel::SetRecordCount(qint64 count)
{
    m_recordCount = count;
    emit RecordCountKnown(count);
}

void TRecordListModel::WaitForCount()
{
    if (m_counting)
        m_counting->Wait();
}

TRecordListModel::TRows TRecordListModel::ReadPage(qint64 offset, int count) const
{
    return ReadPage(m_statement, int(m_fieldNames.size()), offset, count);
}

TRecordListModel::TRows TRecordListModel::ReadPage(
    const QString &statement, int fieldCount, qint64 offset, int count) const
{
    db::Query query(m_connection, statement + QStringLiteral(" LIMIT :LISTLIMIT OFFSET :LISTOFFSET"));
    query.bind({{QStringLiteral(":LISTLIMIT"), count}, {QStringLiteral(":LISTOFFSET"), offset}});
    query.exec();
    TRows rows;
    while (query.next()) {
        std::vector<QVariant> row;
        row.reserve(size_t(fieldCount));
        for (int c = 0; c < fieldCount; ++c)
            row.push_back(query.value(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

int TRecordListModel::ReadRows(int count)
{
    TRows rows = ReadPage(qint64(m_rows.size()), count);
    m_atEnd = int(rows.size()) < count;
    if (rows.empty())
        return 0;
    const int first = rowCount();
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    std::move(rows.begin(), rows.end(), std::back_inserter(m_rows));
    endInsertRows();
    return int(rows.size());
}

bool TRecordListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void TRecordListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        ReadRows(m_fetch);
    } catch (const db::Error &error) {
        m_atEnd = true;
        emit FetchFailed(error.message());
    }
}

void TRecordListModel::FillSkipped(int first, int end) const
{
    for (int row = first; row < end; ++row) {
        if (!m_rows[size_t(row)].empty())
            continue;
        int last = row;
        while (last + 1 < end && last + 1 - row < m_fetch && m_rows[size_t(last + 1)].empty())
            ++last;
        TRows rows = ReadPage(row, last - row + 1);
        // Rows deleted since the jump leave the list shorter than it was
        // counted: the rows past its end show empty, not read again and again.
        rows.resize(size_t(last - row + 1), std::vector<QVariant>(size_t(m_fieldNames.size())));
        for (size_t i = 0; i < rows.size(); ++i)
            m_rows[size_t(row) + i] = std::move(rows[i]);
        row = last;
    }
}

const std::vector<QVariant> &TRecordListModel::RowAt(int row) const
{
    const std::vector<QVariant> &held = m_rows[size_t(row)];
    if (!held.empty() || m_fillFailed || m_fieldNames.isEmpty())
        return held;
    // The page around the row, within the rows skipped.
    try {
        const int first = std::max(0, row - m_fetch / 2);
        FillSkipped(first, std::min(rowCount(), first + m_fetch));
    } catch (const db::Error &error) {
        // Asked while painting: nobody could catch it.
        m_fillFailed = true;
        emit const_cast<TRecordListModel *>(this)->FetchFailed(error.message());
    }
    return held;
}

qint64 TRecordListModel::RowsRead() const
{
    return std::ranges::count_if(m_rows, [](const std::vector<QVariant> &row) { return !row.empty(); });
}

bool TRecordListModel::FetchAll(const std::function<bool(int rowsRead)> &going)
{
    if (!m_fieldNames.isEmpty())
        FillSkipped(0, rowCount());
    while (!m_atEnd) {
        ReadRows(m_fetch);
        if (going && !going(rowCount()))
            return false;
    }
    return true;
}

void TRecordListModel::SortByColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    const QString field = Columns()[size_t(column)].fieldName;
    m_descending = field == m_sortField && !m_descending;
    m_sortField = field;
    Refresh();
}

QString TRecordListModel::KeyAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const std::vector<QVariant> &values = RowAt(row);
    return values.empty() ? QString() : values[0].toString().trimmed();
}

int TRecordListModel::RowOfKey(const QString &key) const
{
    for (int r = 0; r < rowCount(); ++r) {
        const std::vector<QVariant> &values = m_rows[size_t(r)];
        if (!values.empty() && values[0].toString().trimmed() == key)
            return r;
    }
    return -1;
}

TRecordListModel::TPageAroundKey TRecordListModel::PageAroundKey(const QString &key) const
{
    // The same order numbered by a window function over the builder's own
    // FROM and WHERE; the ORDER BY the builder would write is dropped, the
    // tables of its items are still joined through the window's sources.
    query::TSQLBuilder numbered = OrderedBuilder();
    auto rowNumber = std::make_shared<query::TComputeSQLField>(
        QStringLiteral("ROW_NUMBER() OVER (ORDER BY ") + orderText(numbered) + QStringLiteral(") AS LISTROW"));
    for (int i = 0; i < numbered.SortCount(); ++i)
        for (meta::TDBField *source : numbered.Sort(i)->Field->SourceFields)
            rowNumber->SourceFields.push_back(source);
    while (numbered.SortCount() > 0)
        numbered.DeleteSort(0);
    // Named apart, as another selected item may share the key's name.
    numbered.AddSQLField(std::make_shared<query::TComputeSQLField>(
        numbered.Field(0)->GetFieldText(false) + QStringLiteral(" AS LISTKEY"), numbered.Field(0)->Field()));
    numbered.AddSQLField(rowNumber);
    // Used three times, so the server numbers the rows once.
    db::Query query(m_connection,
        QStringLiteral("WITH NUMBERED AS (%1), "
                       "TARGET AS (SELECT MIN(LISTROW) AS P FROM NUMBERED WHERE TRIM(CAST(LISTKEY AS TEXT)) = :LISTKEY) "
                       "SELECT NUMBERED.*, TARGET.P FROM NUMBERED, TARGET "
                       "WHERE NUMBERED.LISTROW BETWEEN GREATEST(TARGET.P - :LISTHALF, 1) "
                       "AND GREATEST(TARGET.P - :LISTHALF, 1) + :LISTFETCH - 1 ORDER BY NUMBERED.LISTROW")
            .arg(numbered.GetSQL(false, false, false)));
    query.bind({{QStringLiteral(":LISTKEY"), key}, {QStringLiteral(":LISTHALF"), m_fetch / 2},
        {QStringLiteral(":LISTFETCH"), m_fetch}});
    query.exec();
    TPageAroundKey page;
    const int fields = int(m_fieldNames.size());
    while (query.next()) {
        if (page.rows.empty()) {
            page.first = query.value(fields + 1).toLongLong() - 1;
            page.position = query.value(fields + 2).toLongLong();
        }
        std::vector<QVariant> row;
        row.reserve(size_t(fields));
        for (int c = 0; c < fields; ++c)
            row.push_back(query.value(c));
        page.rows.push_back(std::move(row));
    }
    return page;
}

int TRecordListModel::LocateKey(const QString &key)
{
    int row = RowOfKey(key);
    if (row >= 0 || m_atEnd || key.isEmpty())
        return row;
    // Numbering on the server reads the list once; paging up to a row far
    // down would sort it once per page. DISTINCT numbers rows before they
    // are made distinct, and a list without a key item has nothing to look
    // for: those read page by page.
    if (!m_builder->Distinct() && !m_fieldNames.isEmpty() && !m_fieldNames.first().isEmpty()) {
        TPageAroundKey page = PageAroundKey(key);
        const qint64 position = page.position;
        if (position == 0)
            return -1;
        const qint64 held = qint64(m_rows.size());
        if (position > held) {
            // Far down the page leaves a gap, read when it is shown; near,
            // the page continues the rows read.
            const qint64 from = std::max(held, page.first);
            const qint64 end = page.first + qint64(page.rows.size());
            beginInsertRows({}, int(held), int(end) - 1);
            m_rows.resize(size_t(from));
            std::move(page.rows.begin() + (from - page.first), page.rows.end(), std::back_inserter(m_rows));
            endInsertRows();
            // A short page was the list's end.
            m_atEnd = qint64(page.rows.size()) < m_fetch;
        }
        if (KeyAt(int(position - 1)) == key)
            return int(position - 1);
        // The list changed since it was read: look among the rows read.
        return RowOfKey(key);
    }
    while (!m_atEnd) {
        const int from = rowCount();
        ReadRows(m_fetch);
        for (int r = from; r < rowCount(); ++r)
            if (KeyAt(r) == key)
                return r;
    }
    return -1;
}

std::unique_ptr<svc::IGridRows> TRecordListModel::StreamRows() const
{
    return std::make_unique<TStreamedListRows>(m_connection, *this, m_fieldNames);
}

int TRecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TRecordListModel::RawValue(int row, const QString &fieldName) const
{
    const int c = int(m_fieldNames.indexOf(fieldName));
    if (c < 0)
        return {};
    const std::vector<QVariant> &values = RowAt(row);
    return values.empty() ? QVariant() : values[size_t(c)];
}

} // namespace records
