// The record list of a host screen: the rows of the statement of a SQL
// builder (one per person or unit), the key in the first field, sorted by a
// title click. Rows are read in pages as the view scrolls, so a list of a
// million persons opens with its first page.
#pragma once

#include "query/SQLBuilder.h"
#include "forms/GridModel.h"

#include <functional>
#include <memory>
#include <optional>

namespace svc {
class IGridRows;
}

namespace db {
class BackgroundCount;
class Connection;
} // namespace db

namespace records {

class TRecordListModel : public TGridModel {
    Q_OBJECT
public:
    static constexpr int DefaultInitRecordCount = 1000;
    static constexpr int DefaultFetch = 5000;

    TRecordListModel(db::Connection &connection, codes::TCodeTables *codeTables, QObject *parent = nullptr,
                     int initRecordCount = DefaultInitRecordCount, int fetch = DefaultFetch);
    ~TRecordListModel() override;

    // Rows read when the statement is (re)run, and per later page. Take
    // effect at the next Refresh or fetch.
    void SetPageSizes(int initRecordCount, int fetch);
    int InitRecordCount() const { return m_initRecordCount; }
    int Fetch() const { return m_fetch; }

    // Makes the columns of the builder's fields and reads the first page.
    // Throws db::Error or query::TSQLBuildError.
    void SetBuilder(const query::TSQLBuilder &builder);
    const std::optional<query::TSQLBuilder> &Builder() const { return m_builder; }
    // Re-runs the statement from the start: the count and the first page.
    void Refresh();

    // A title click: ascending by the column's item (a lookup column by its
    // code), the same column again descending, another column ascending.
    void SortByColumn(int column);
    QString SortField() const { return m_sortField; }
    bool SortDescending() const { return m_descending; }
    // The statement the pages are cut from (without LIMIT/OFFSET): the
    // builder's statement with the tie-breaking sorts.
    const QString &Statement() const { return m_statement; }

    // All records of the statement, counted once per refresh on a
    // connection of its own while the first page shows (on the list's own
    // connection inside a transaction, whose rows only it sees); -1 until
    // RecordCountKnown.
    qint64 RecordCount() const { return m_recordCount; }
    // Waits for the count of the last refresh (a job that needs it now).
    void WaitForCount();

    // The key of a row (its first field).
    QString KeyAt(int row) const;
    // Among the rows read so far.
    int RowOfKey(const QString &key) const;
    // The row of a key; -1 when the statement does not hold it. A key far
    // past the rows read is numbered on the server and only the page around
    // it is read: the rows between are read when they are first shown.
    // Throws db::Error.
    int LocateKey(const QString &key);
    // Rows held, not counting those between that are still to be read.
    qint64 RowsRead() const;

    // Reads every row not read yet (an export wants the whole list), telling
    // going the rows read after each; its false stops the reading and
    // FetchAll returns false. Throws db::Error, so a failed page is never
    // taken for the end of the list.
    bool FetchAll(const std::function<bool(int rowsRead)> &going = {});

    // Every row of the statement as the list shows it, streamed from the
    // server for an export (nothing is kept in the list). Throws db::Error.
    std::unique_ptr<svc::IGridRows> StreamRows() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    // Reads the next page. A database error ends the paging and is reported
    // through FetchFailed (the view calls this, nobody could catch it).
    void fetchMore(const QModelIndex &parent) override;

signals:
    void FetchFailed(const QString &message);
    void RecordCountKnown(qint64 count);

protected:
    QVariant RawValue(int row, const QString &fieldName) const override;

private:
    using TRows = std::vector<std::vector<QVariant>>;

    // The builder with the title sort and the tie-breakers after it.
    query::TSQLBuilder OrderedBuilder() const;
    static query::TSQLBuilder OrderedBuilder(const query::TSQLBuilder &base, const QString &sortField, bool descending);
    TRows ReadPage(qint64 offset, int count) const;
    TRows ReadPage(const QString &statement, int fieldCount, qint64 offset, int count) const;
    // Counts the rows of the builder's statement (RecordCount).
    void StartCount();
    // Appends up to count rows from the current end; returns the rows read.
    int ReadRows(int count);
    // A row that is read (an unread row is empty), reading its page first.
    const std::vector<QVariant> &RowAt(int row) const;
    // Reads the unread rows of [first, end) that the list skipped.
    void FillSkipped(int first, int end) const;
    // The 1-based position of the key in the statement's order (0: the
    // statement does not hold it) and the page of rows around it, from the
    // 0-based row first; one statement, so the list is sorted once.
    struct TPageAroundKey {
        qint64 position = 0;
        qint64 first = 0;
        TRows rows;
    };
    TPageAroundKey PageAroundKey(const QString &key) const;
    void SetRecordCount(qint64 count);

    db::Connection &m_connection;
    std::optional<query::TSQLBuilder> m_builder;
    QStringList m_fieldNames; // of the statement's columns
    // Rows skipped by a jump to a far key are empty until they are shown
    // (a read row has at least the key).
    mutable TRows m_rows;
    mutable bool m_fillFailed = false;
    QString m_sortField;
    bool m_descending = false;
    QString m_statement; // totally ordered
    qint64 m_recordCount = 0;
    std::unique_ptr<db::BackgroundCount> m_counting;
    bool m_atEnd = true;
    int m_initRecordCount;
    int m_fetch;
};

} // namespace records
