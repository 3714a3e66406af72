// A measure being edited: its name, remarks, category and the condition
// list the measure editor shows, with the editor's rules (main table, the
// bracket and link buttons, functions over an item, the SQL test) and the
// save through the saved-query store. Windows and the administration tool
// share it. A refused step throws TMeasureRefusal and changes nothing.
#pragma once

#include "query/MeasureCatalog.h"
#include "query/SQLBuilder.h"

namespace db {
class Connection;
}

namespace query {

class IOperatorTexts;

// What the SQL test ran and how many rows it found.
struct TMeasureTest {
    QString Statement;
    qint64 Rows = 0;
};

class TMeasureDraft {
public:
    TMeasureDraft(db::Connection &connection, meta::TCustomStructure *views, const IOperatorTexts &texts);

    // The stored measure with its conditions; throws TMeasureRefusal when
    // there is none or a condition cannot be read back.
    void Load(const QString &measureId);

    QString MeasureId; // empty for a new measure
    QString CategoryId;
    QString Name;
    QString Remarks;

    const TSQLBuilder &Builder() const { return m_builder; }
    int Count() const { return m_builder.ConditionCount(); }
    TSQLCondition &Condition(int index) const;
    // "信息集.信息项" of the grid: the function over the item when one is
    // applied, else TABLE.ITEM.
    QString ItemText(int index) const;
    QString ReadableText(int index) const;
    // The readable texts of all conditions, as stored in DESCRIPTION.
    QString Description() const;

    // The item "SET.ITEM" (any case) as the editor's item lists offer it:
    // an item of a set of the views that the system does not manage.
    // Refuses any other.
    meta::TDBField *OfferedItem(const QString &reference) const;
    // What the editor's value list shows for a code of a coded item; refuses
    // a code the item's code table does not hold.
    QString CodeText(const meta::TDBField &item, const QString &code);

    // A condition on the item. value/display: the typed text, or a code and
    // its name; none for coNull and coNotNull. The first condition decides
    // the main table: A01 for an item of persons or applicants, else D01.
    void AddCondition(meta::TDBField *item, TConditionOperator op, const QString &value, const QString &display);
    void AddLeftBracket(int index);
    void RemoveLeftBracket(int index);
    void AddRightBracket(int index);
    void RemoveRightBracket(int index);
    void SetLink(int index, TConditionLink link);
    void Delete(int index);
    void Move(int from, int to);
    void Clear();
    // Applies the function expression (over the condition's item) to the
    // left side: the statement compares the expression, and the readable
    // text names it. Refuses an expression with an empty parameter or one
    // that is not an expression over the model's items.
    void ApplyFunction(int index, const QString &expression);

    // Builds the statement selecting the first condition's left side and
    // runs it read-only; refuses when there is no condition or it fails.
    TMeasureTest Test();
    // Tests, then stores the measure in one transaction; returns its id.
    // A new measure goes only into a category that exists and has no child
    // categories; a fixed measure is never changed.
    QString Save();

private:
    void checkIndex(int index) const;

    db::Connection &m_connection;
    meta::TCustomStructure *m_views;
    const IOperatorTexts &m_texts;
    TSQLBuilder m_builder;
};

// Whether the editor offers the item for conditions.
bool IsOfferedItem(const meta::TDBField *item);

// "SUBSTR(A01.A0107A ,1,4)" read as "SUBSTR(出生日期 ,1,4)".
QString FunctionCaption(const QString &expression, const meta::TDBField &item);

} // namespace query
