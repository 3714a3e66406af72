// The rows of one information set of one person or unit, as a screen edits
// them: the stored ("old") and edited ("new") values of each row, and the
// browse/edit/insert state of the current row. Reading and writing the
// database is TRecordWriter's job; this class only holds and changes values.
#pragma once

#include "metadata/MetadataTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace db { class Connection; }
namespace meta { class TDBTable; class TDBField; }

namespace records {

enum class TRecordState { Browse, Edit, Insert };

class TRecordSet {
public:
    struct Row {
        std::vector<QVariant> oldValues; // as read; empty for a row not yet stored
        std::vector<QVariant> values;
    };

    // keyField: A0000 for persons, D0107 for units.
    TRecordSet(const meta::TDBTable &table, const QString &keyField);

    const meta::TDBTable &Table() const { return *m_table; }
    QString TableName() const;
    const QString &KeyField() const { return m_keyField; }
    const QString &Key() const { return m_key; }
    bool IsOpen() const { return m_open; }

    // The stored columns: the set's items that are not computed, in order.
    const QStringList &Columns() const { return m_columns; }
    int ColumnIndex(const QString &name) const;
    const meta::TDBField *ColumnField(int column) const { return m_fields[size_t(column)]; }

    // Reads the rows of the key (D16 and D30 in SORTID order); drops any
    // pending change. Throws db::Error.
    void Open(db::Connection &connection, const QString &key);
    void Close();

    int RowCount() const { return int(m_rows.size()); }
    int CurrentRow() const { return m_current; }
    // Moving is refused (false) while the current row has a pending change.
    bool SetCurrentRow(int row);

    TRecordState State() const { return m_state; }
    bool IsModified() const { return m_state != TRecordState::Browse; }

    // Values of the current row; an unknown name reads as null.
    QVariant Value(const QString &name) const;
    QVariant OldValue(const QString &name) const;
    // Trimmed text; null reads as empty.
    QString Text(const QString &name) const { return Value(name).toString().trimmed(); }
    QVariant ValueAt(int row, int column) const;
    const Row &RowAt(int row) const { return m_rows[size_t(row)]; }

    // Changes a value of the current row, entering the edit state (or the
    // insert state when the set has no row yet). False for an unknown name.
    bool SetValue(const QString &name, const QVariant &value);
    bool SetValueAt(int row, int column, const QVariant &value);
    // Enters the edit state of the current stored row without changing a
    // value, so that saving it writes the row as it is, as a screen's post
    // of an unchanged record does (its log entry has no values).
    void Edit();
    // Appends an empty row holding the key and makes it current.
    void Insert();
    // Undoes the pending change of the current row.
    void Cancel();

    // After the writer stored the current row: its values become its stored
    // values and the set returns to browsing.
    void AcceptPosted();
    // After the writer deleted the current row.
    void RemoveCurrent();

    // Called after every change of rows, values or state.
    std::function<void()> Changed;

private:
    void notify();

    const meta::TDBTable *m_table;
    QString m_keyField;
    QString m_key;
    QStringList m_columns;
    std::vector<const meta::TDBField *> m_fields;
    std::vector<Row> m_rows;
    int m_current = -1;
    TRecordState m_state = TRecordState::Browse;
    bool m_open = false;
};

// Values equal for the forms: null and '' differ in the database but not on
// a screen, so an edit from null to '' is no change.
bool SameValue(const QVariant &a, const QVariant &b);

} // namespace records
