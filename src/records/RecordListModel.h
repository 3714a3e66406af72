// The record list of a host screen: the rows of the statement of a SQL
// builder (one per person or unit), the key in the first field, sorted by a
// title click.
#pragma once

#include "query/SQLBuilder.h"
#include "records/GridModel.h"

#include <optional>

namespace db { class Connection; }

namespace records {

class TRecordListModel : public TGridModel {
    Q_OBJECT
public:
    TRecordListModel(db::Connection &connection, codes::TCodeTables *codeTables, QObject *parent = nullptr);

    // Makes the columns of the builder's fields and reads the rows. Throws
    // db::Error or query::TSQLBuildError.
    void SetBuilder(const query::TSQLBuilder &builder);
    const std::optional<query::TSQLBuilder> &Builder() const { return m_builder; }
    void Refresh();

    // A title click: ascending by the column's item (a lookup column by its
    // code), the same column again descending, another column ascending.
    void SortByColumn(int column);
    QString SortField() const { return m_sortField; }
    bool SortDescending() const { return m_descending; }
    // The statement the rows were last read with.
    const QString &Statement() const { return m_statement; }

    // The key of a row (its first field).
    QString KeyAt(int row) const;
    int RowOfKey(const QString &key) const;
    int rowCount(const QModelIndex &parent = {}) const override;

protected:
    QVariant RawValue(int row, const QString &fieldName) const override;

private:
    db::Connection &m_connection;
    std::optional<query::TSQLBuilder> m_builder;
    QStringList m_fieldNames; // of the statement's columns
    std::vector<std::vector<QVariant>> m_rows;
    QString m_sortField;
    bool m_descending = false;
    QString m_statement;
};

} // namespace records
