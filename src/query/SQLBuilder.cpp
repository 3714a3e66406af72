/*
 * Keeps a query as lists of fields, conditions and sorts, and writes them into one SELECT
 * statement. GetSQL walks code-text fields, conditions, selected fields and sorts in that order,
 * handing every item used to a TQueryTables so the FROM clause joins the tables each part needs.
 * It then stores the parts of that build for the accessors. Copying deep-copies fields, conditions
 * and sort fields, so a clone can be edited or built without touching the original. The structure
 * pointer is shared, not owned.
 */
#include "query/SQLBuilder.h"

#include "metadata/CustomStructure.h"
#include "metadata/DBTable.h"
#include "metadata/FromClause.h"
#include "metadata/OpenStructure.h"
#include "query/StatementText.h"

#include <algorithm>

namespace query {

namespace {

template <class T>
void eraseAt(std::vector<T> &items, int index)
{
    // A negative index, or one at or past the end, is ignored instead of erasing anything.
    if (index >= 0 && size_t(index) < items.size())
        items.erase(items.begin() + index);
}

void collect(meta::TQueryTables &tables, const TSQLField *field)
{
    if (field)
        tables.CollectTables(field->SourceFields);
}

// A condition with an SQL field contributes that field's source items. Otherwise only its own
// item's table is collected.
void collect(meta::TQueryTables &tables, const TSQLCondition &condition)
{
    if (condition.SQLField)
        collect(tables, condition.SQLField.get());
    else
        tables.CollectTables(condition.Field);
}

} // namespace

TSQLBuilder::TSQLBuilder(meta::TCustomStructure *structure, QString businessType)
    : m_structure(structure), m_businessType(std::move(businessType))
{
}

TSQLBuilder::TSQLBuilder(const TSQLBuilder &other)
    : m_structure(other.m_structure), m_businessType(other.m_businessType), m_mainTable(other.m_mainTable),
      m_distinct(other.m_distinct), m_caption(other.m_caption), m_tables(other.m_tables),
      m_selectText(other.m_selectText), m_fromText(other.m_fromText), m_whereText(other.m_whereText)
{
    for (const auto &field : other.m_fields)
        m_fields.push_back(field->Copy());
    for (const auto &condition : other.m_conditions)
        m_conditions.push_back(condition->Copy());
    for (const auto &sort : other.m_sorts)
        m_sorts.push_back(std::make_shared<TSQLSort>(sort->Field->Copy(), sort->Descending));
}

TSQLBuilder &TSQLBuilder::operator=(const TSQLBuilder &other)
{
    // The copy constructor does the deep copy, and the defaulted move assignment takes the result
    // over. Self-assignment is skipped.
    if (this != &other)
        *this = TSQLBuilder(other);
    return *this;
}

meta::TOpenStructure &TSQLBuilder::Model() const { return *m_structure->Structure; }

TSQLField *TSQLBuilder::AddFieldByName(const QString &table, const QString &field)
{
    const meta::TDBTable *dbTable = Model().FindTable(table);
    meta::TDBField *item = dbTable ? dbTable->FindField(field) : nullptr;
    return item ? AddField(item) : nullptr;
}

TSQLField *TSQLBuilder::AddField(meta::TDBField *field)
{
    if (!field)
        return nullptr;
    auto sqlField = std::make_shared<TSQLField>(field);
    // Index is the position the field is about to take: with 3 fields held, the new one gets 3.
    sqlField->Index = FieldCount();
    return AddSQLField(std::move(sqlField));
}

TSQLField *TSQLBuilder::AddSQLField(std::shared_ptr<TSQLField> field)
{
    m_fields.push_back(std::move(field));
    return m_fields.back().get();
}

void TSQLBuilder::DeleteSQLField(int index) { eraseAt(m_fields, index); }

TSQLField *TSQLBuilder::FindField(QStringView fieldName) const
{
    for (const auto &field : m_fields)
        if (field->Field() && meta::sameName(field->Field()->FieldName, fieldName))
            return field.get();
    return nullptr;
}

void TSQLBuilder::AddCondition(std::shared_ptr<TSQLCondition> condition)
{
    m_conditions.push_back(std::move(condition));
}

void TSQLBuilder::InsertCondition(int index, std::shared_ptr<TSQLCondition> condition)
{
    // An out-of-range index is clamped: -1 inserts first, and anything past the count appends.
    index = std::clamp(index, 0, ConditionCount());
    m_conditions.insert(m_conditions.begin() + index, std::move(condition));
}

void TSQLBuilder::DeleteCondition(int index) { eraseAt(m_conditions, index); }

void TSQLBuilder::MoveCondition(int from, int to)
{
    // Both ends must be existing positions. Moving 0 to 2 in [a,b,c] erases a to give [b,c], then
    // inserts at 2 to give [b,c,a].
    if (from < 0 || to < 0 || from >= ConditionCount() || to >= ConditionCount() || from == to)
        return;
    auto condition = m_conditions[size_t(from)];
    m_conditions.erase(m_conditions.begin() + from);
    m_conditions.insert(m_conditions.begin() + to, std::move(condition));
}

void TSQLBuilder::AddSort(std::shared_ptr<TSQLSort> sort) { m_sorts.push_back(std::move(sort)); }

void TSQLBuilder::DeleteSort(int index) { eraseAt(m_sorts, index); }

QString TSQLBuilder::GetSQL(bool showCodeTexts, bool useViews, bool treatNoneAsEmpty)
{
    // Tables are listed in the order the parts are written: code-text
    // fields, conditions, selected fields, sorts. That order is the join order.
    meta::TQueryTables tables(m_mainTable);
    // One slot per field. An empty slot means the field is selected through its own text further
    // down, which is always the case without showCodeTexts.
    std::vector<QString> codeTexts(m_fields.size());
    QString codeJoins;
    if (showCodeTexts) {
        for (size_t i = 0; i < m_fields.size(); ++i) {
            collect(tables, m_fields[i].get());
            if (const meta::TDBField *item = m_fields[i]->Field())
                if (const auto join = meta::CodeTextJoin(int(i), *item)) {
                    codeTexts[i] = join->SelectExpression;
                    codeJoins += join->JoinText;
                }
        }
    }

    QString where;
    for (const auto &held : m_conditions) {
        // The build's flag goes on a copy: the conditions held stay as set.
        TSQLCondition condition = *held;
        condition.TreatNoneAsEmpty = treatNoneAsEmpty;
        collect(tables, condition);
        where += condition.GetConditionSQL();
    }
    // Each condition's text ends with its link padded by spaces. Trimming followed by chop(4)
    // takes off the last " AND", or the "OR" with the space before it.
    if (!m_conditions.empty()) {
        // The last condition's connective goes.
        where = where.trimmed();
        where.chop(4);
    }

    QStringList select;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // A field with a code-text join is selected by that join's expression instead of its own
        // text with alias.
        select.append(codeTexts[i].isEmpty() ? m_fields[i]->GetFieldText(true) : codeTexts[i]);
        collect(tables, m_fields[i].get());
    }

    QString order;
    for (const auto &sort : m_sorts) {
        collect(tables, sort->Field.get());
        // Each sort gets its direction and a trailing comma. The last comma is chopped, so two
        // sorts give "X ASC ,Y DESC ".
        order += sort->Field->GetFieldText(false) + (sort->Descending ? QStringLiteral(" DESC ") : QStringLiteral(" ASC "))
            + u',';
    }
    if (!m_sorts.empty()) {
        order = order.trimmed();
        order.chop(1);
    }

    // These members are set only after every condition has written without throwing. A build that
    // throws TSQLBuildError therefore leaves the previous build's parts in place.
    m_tables = tables.Tables();
    m_selectText = select.join(u',');
    m_fromText = meta::BuildFromClause(Model(), tables);
    m_whereText = where;

    // The code-text joins go directly after the FROM clause made from the collected tables.
    QString statement = (m_distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ")) + m_selectText
        + QStringLiteral(" FROM ") + m_fromText + codeJoins;
    if (!where.isEmpty())
        statement += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty())
        statement += QStringLiteral(" ORDER BY ") + order;
    // Both forms pass through finishStatement. Only the view form is trimmed first; the other
    // keeps its surrounding spaces.
    return useViews ? finishStatement(statement.trimmed(), true) : finishStatement(statement, false);
}

// Uses the WHERE text kept by the last GetSQL, which is empty before any build.
QString TSQLBuilder::PlainWhereText() const { return finishStatement(m_whereText, false); }

QString TSQLBuilder::GetConditionText(const IOperatorTexts &texts) const
{
    QString text;
    // Unlike the WHERE text, nothing is chopped here, so the last condition's link text stays at
    // the end.
    for (const auto &condition : m_conditions)
        text += condition->GetConditionText(texts);
    return text;
}

QString TSQLBuilder::GetSimpleSelect() const
{
    QStringList references;
    for (const auto &field : m_fields) {
        const meta::TDBField *item = field->Field();
        // Fields without an item or table, and computed items, are left out. Two fields, one of
        // them computed, give a one-reference select.
        if (item && item->Table() && !dynamic_cast<const meta::TComputeDBField *>(item))
            references.append(item->Table()->Name + u'.' + item->FieldName);
    }
    return QStringLiteral("SELECT ") + references.join(u',');
}

// The main table always comes first, so before any build this is just the main table's name.
QString TSQLBuilder::GetTableList() const { return (QStringList{m_mainTable} + m_tables).join(u','); }

} // namespace query
