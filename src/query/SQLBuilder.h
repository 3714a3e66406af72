// A query described as data (main table, selected fields, conditions with
// brackets and links, sorts, DISTINCT) and turned into one SELECT statement,
// its joins found through the metadata. Screens, searches, measures,
// statistics and rosters all make their record statements here.
#pragma once

#include "query/SQLCondition.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace meta {
class TCustomStructure;
class TOpenStructure;
} // namespace meta

namespace query {

class IOperatorTexts;

class TSQLBuilder {
public:
    // businessType: the business view the builder is made for, may be empty.
    explicit TSQLBuilder(meta::TCustomStructure *structure, QString businessType = {});
    // A builder is a value: a copy holds copies of the fields, conditions
    // and sorts, so changing or building one never changes the other.
    TSQLBuilder(const TSQLBuilder &other);
    TSQLBuilder &operator=(const TSQLBuilder &other);
    TSQLBuilder(TSQLBuilder &&) = default;
    TSQLBuilder &operator=(TSQLBuilder &&) = default;

    meta::TCustomStructure *Structure() const { return m_structure; }
    meta::TOpenStructure &Model() const;
    const QString &BusinessType() const { return m_businessType; }

    // Fields. Adding by item sets the field's Index to the current count;
    // an unknown table or item adds nothing and returns null.
    TSQLField *AddFieldByName(const QString &table, const QString &field);
    TSQLField *AddField(meta::TDBField *field);
    TSQLField *AddSQLField(std::shared_ptr<TSQLField> field);
    void DeleteSQLField(int index);
    TSQLField *Field(int index) const { return m_fields[size_t(index)].get(); }
    // The first field whose item has the name, or null.
    TSQLField *FindField(QStringView fieldName) const;
    int FieldCount() const { return int(m_fields.size()); }

    // Conditions, in the order they are written.
    void AddCondition(std::shared_ptr<TSQLCondition> condition);
    void InsertCondition(int index, std::shared_ptr<TSQLCondition> condition);
    void DeleteCondition(int index);
    void MoveCondition(int from, int to);
    void ClearConditions() { m_conditions.clear(); }
    TSQLCondition *Condition(int index) const { return m_conditions[size_t(index)].get(); }
    const std::shared_ptr<TSQLCondition> &SharedCondition(int index) const { return m_conditions[size_t(index)]; }
    int ConditionCount() const { return int(m_conditions.size()); }

    void AddSort(std::shared_ptr<TSQLSort> sort);
    void DeleteSort(int index);
    TSQLSort *Sort(int index) const { return m_sorts[size_t(index)].get(); }
    int SortCount() const { return int(m_sorts.size()); }

    const QString &MainTable() const { return m_mainTable; }
    void SetMainTable(const QString &table) { m_mainTable = table; }
    bool Distinct() const { return m_distinct; }
    void SetDistinct(bool distinct) { m_distinct = distinct; }
    const QString &Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }

    // Builds the statement. showCodeTexts: coded fields are selected as
    // their code texts; useViews: the statement reads the multi-row sets
    // through their views; treatNoneAsEmpty: the empty test on text also
    // matches "<无>". Keeps the parts of this build (Tables, SelectText,
    // FromText, WhereText); the conditions held are not changed. Throws
    // TSQLBuildError for a value that cannot be written.
    QString GetSQL(bool showCodeTexts, bool useViews, bool treatNoneAsEmpty);

    // Of the last build: the joined tables other than the main table, in
    // join order; the select list, the FROM text, and the WHERE text with
    // its literals still inside protection markers.
    const QStringList &Tables() const { return m_tables; }
    const QString &SelectText() const { return m_selectText; }
    const QString &FromText() const { return m_fromText; }
    const QString &WhereText() const { return m_whereText; }
    // The WHERE text as it stands in the statement (markers removed).
    QString PlainWhereText() const;

    // The readable texts of all conditions, in order.
    QString GetConditionText(const IOperatorTexts &texts) const;
    // "SELECT " and the references of the fields whose item is not computed.
    QString GetSimpleSelect() const;
    // The main table and the tables of the last build, separated by ",".
    QString GetTableList() const;
    // A copy (deep, as every copy).
    TSQLBuilder Clone() const { return *this; }

private:
    meta::TCustomStructure *m_structure;
    QString m_businessType;
    std::vector<std::shared_ptr<TSQLField>> m_fields;
    std::vector<std::shared_ptr<TSQLCondition>> m_conditions;
    std::vector<std::shared_ptr<TSQLSort>> m_sorts;
    QString m_mainTable;
    bool m_distinct = false;
    QString m_caption;

    QStringList m_tables;
    QString m_selectText;
    QString m_fromText;
    QString m_whereText;
};

} // namespace query
