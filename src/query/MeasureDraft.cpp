/*
 * Holds one measure being edited as a TSQLBuilder of conditions plus the public name, category and
 * remarks fields. Load rebuilds the builder from the stored conditions. The editing methods find
 * their row through Condition, checkIndex or their own range check and then change that condition
 * in place. Test works on a copy of the builder, and Save runs the same test before handing the
 * builder to TSQLDBManager::SaveMeasure. A condition whose left side is a TComputeSQLField also
 * keeps the expression in FunctionText, which ItemText shows in place of the item.
 */
#include "query/MeasureDraft.h"

#include "codes/CodeTables.h"
#include "metadata/Business.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "metadata/StoredText.h"
#include "platform/Database.h"
#include "query/FunctionDictionary.h"
#include "query/SQLManager.h"

#include <QRegularExpression>

namespace query {

namespace {

// Gives "TABLE.FIELD" when the field belongs to a table, for example "A01.A0107", and the bare
// field name otherwise.
QString itemReference(const meta::TDBField &item)
{
    return item.Table() ? item.Table()->Name + u'.' + item.FieldName : item.FieldName;
}

// A null item, or an item with no table or no business, counts as not a person item. Business
// types "A" and "C" count as person items.
bool isPersonItem(const meta::TDBField *item)
{
    const meta::TBusiness *business = item && item->Table() ? item->Table()->Business() : nullptr;
    return business && (business->BusinessType == QLatin1String("A") || business->BusinessType == QLatin1String("C"));
}

} // namespace

// A null item is never offered.
bool IsOfferedItem(const meta::TDBField *item) { return item && !item->IsSystemManaged; }

// The reference is escaped, so its dot matches only a dot, and it is matched as whole words, and
// every occurrence is replaced. With caption 姓名, "LENGTH(A01.A0101)" becomes "LENGTH(姓名)". For the
// reference A01.A0107, the text "A01.A0107A" stays unchanged, because no word boundary falls
// between "7" and "A".
QString FunctionCaption(const QString &expression, const meta::TDBField &item)
{
    QString caption = expression;
    const QRegularExpression reference(
        QStringLiteral("\\b") + QRegularExpression::escape(itemReference(item)) + QStringLiteral("\\b"));
    return caption.replace(reference, item.Caption);
}

// The builder starts with the views and no conditions.
TMeasureDraft::TMeasureDraft(db::Connection &connection, meta::TCustomStructure *views, const IOperatorTexts &texts)
    : m_connection(connection), m_views(views), m_texts(texts), m_builder(views)
{ }

// The new builder is filled locally and only moved into m_builder at the end. A missing row or an
// unreadable condition therefore throws before the current draft is replaced. Loading is all or
// nothing: any skipped condition refuses the whole measure.
void TMeasureDraft::Load(const QString &measureId)
{
    const TMeasureRow row = TMeasureCatalog(m_connection).Find(measureId);
    if (row.MeasureId.isEmpty() || row.IsCategory)
        throw TMeasureRefusal(QStringLiteral("指标不存在！"));
    TSQLDBManager store(m_connection, m_views, &m_texts);
    TLoadedConditions loaded = store.LoadConditions(measureId, kMeasureFlag);
    if (!loaded.Skipped.isEmpty())
        throw TMeasureRefusal(QStringLiteral("指标：[%1] 的条件无法读出：%2")
                                  .arg(row.MeasureName, loaded.Skipped.join(QStringLiteral("，"))));
    TSQLBuilder builder(m_views);
    builder.SetMainTable(row.MainTable);
    for (auto &condition : loaded.Conditions) {
        // Stored function conditions come back as computed fields. Their caption is rebuilt with
        // the item's readable name, and FunctionText is restored so ItemText and ApplyFunction see
        // the expression.
        if (auto *compute = dynamic_cast<TComputeSQLField *>(condition->SQLField.get()); compute && condition->Field) {
            compute->Caption = FunctionCaption(compute->Expression, *condition->Field);
            condition->FunctionText = compute->Expression;
        }
        builder.AddCondition(condition);
    }
    m_builder = std::move(builder);
    MeasureId = row.MeasureId;
    CategoryId = row.ParentId;
    Name = row.MeasureName;
    Remarks = row.Remarks;
}

// An empty list and an out-of-range index get different messages. With no conditions the first
// message is shown, even when the index is negative.
void TMeasureDraft::checkIndex(int index) const
{
    if (m_builder.ConditionCount() == 0)
        throw TMeasureRefusal(QStringLiteral("请先选择信息集、信息项、操作符及值，才能定义关系！"));
    if (index < 0 || index >= m_builder.ConditionCount())
        throw TMeasureRefusal(QStringLiteral("所选择的行为空行，不能增加！"));
}

TSQLCondition &TMeasureDraft::Condition(int index) const
{
    checkIndex(index);
    return *m_builder.Condition(index);
}

QString TMeasureDraft::ItemText(int index) const
{
    const TSQLCondition &condition = Condition(index);
    if (!condition.FunctionText.isEmpty())
        return condition.FunctionText;
    return condition.Field ? itemReference(*condition.Field) : QString();
}

QString TMeasureDraft::ReadableText(int index) const { return Condition(index).GetConditionText(m_texts); }

QString TMeasureDraft::Description() const { return m_builder.GetConditionText(m_texts); }

// Searches the views business by business, then table by table, then field by field, and returns
// the first offered item. The match ignores case and surrounding blanks in the reference. With
// null views the loop does not run and the reference is refused.
meta::TDBField *TMeasureDraft::OfferedItem(const QString &reference) const
{
    for (int b = 0; m_views && b < m_views->BusinessCount(); ++b) {
        const meta::TCustomBusiness *business = m_views->Business(b);
        for (int t = 0; t < business->TableCount(); ++t) {
            const meta::TCustomDBTable *table = business->Table(t);
            for (int f = 0; f < table->FieldCount(); ++f) {
                meta::TDBField *item = table->Field(f)->Field;
                if (IsOfferedItem(item) && itemReference(*item).compare(reference.trimmed(), Qt::CaseInsensitive) == 0)
                    return item;
            }
        }
    }
    throw TMeasureRefusal(QStringLiteral("信息项：%1 不是可选的信息项，不能定义指标条件！").arg(reference.trimmed()));
}

// An item with no code table is not checked, and an empty text is returned. Otherwise the trimmed
// code must be in the item's code list, or the call is refused.
QString TMeasureDraft::CodeText(const meta::TDBField &item, const QString &code)
{
    if (!item.LookupInfo || item.LookupInfo->FromTable.isEmpty())
        return {};
    const codes::TCodeListPtr list = codes::TCodeTables(m_connection).GetCodeDataSource(item.LookupInfo->FromTable);
    const codes::TCodeItem *found = list->Find(code.trimmed());
    if (!found)
        throw TMeasureRefusal(QStringLiteral("“%1”没有代码“%2”，请从代码中选择！").arg(item.Caption, code.trimmed()));
    return found->Text;
}

// The checks run in this order: item and value present, then the condition's own ValueProblem, and
// only then the main-table choice. A refusal at any of these steps adds nothing. For coNull and
// coNotNull, Value and DisplayValue stay unset. OrderNum is the count before adding, so the first
// condition gets 0.
void TMeasureDraft::AddCondition(
    meta::TDBField *item, TConditionOperator op, const QString &value, const QString &display)
{
    const bool nullTest = op == coNull || op == coNotNull;
    if (!item || (!nullTest && value.trimmed().isEmpty()))
        throw TMeasureRefusal(QStringLiteral("请选择信息项和操作符来定义指标条件再点添加！"));
    auto condition = std::make_shared<TSQLCondition>(item);
    condition->Operator = op;
    condition->OrderNum = m_builder.ConditionCount();
    condition->SQLField->Caption = item->Caption;
    if (!nullTest) {
        condition->Value = value.trimmed();
        condition->DisplayValue = display.isEmpty() ? value.trimmed() : display;
    }
    if (const QString problem = condition->ValueProblem(); !problem.isEmpty())
        throw TMeasureRefusal(problem);
    // The main table is chosen only while none is set, so one loaded from the stored measure is
    // kept. Both the new item and the existing conditions are checked, and any person item picks
    // A01.
    if (m_builder.MainTable().isEmpty()) {
        bool persons = isPersonItem(item);
        for (int i = 0; i < m_builder.ConditionCount(); ++i)
            persons = persons || isPersonItem(m_builder.Condition(i)->Field);
        m_builder.SetMainTable(persons ? QStringLiteral("A01") : QStringLiteral("D01"));
    }
    m_builder.AddCondition(std::move(condition));
}

// Each bracket adds a 3-character token, " ( " or " ) ", and the matching Remove chops the last 3
// characters. On an empty bracket string, qMin makes the chop remove nothing.
void TMeasureDraft::AddLeftBracket(int index) { Condition(index).LeftBracket += QStringLiteral(" ( "); }

void TMeasureDraft::RemoveLeftBracket(int index)
{
    QString &brackets = Condition(index).LeftBracket;
    brackets.chop(qMin<qsizetype>(3, brackets.size()));
}

void TMeasureDraft::AddRightBracket(int index) { Condition(index).RightBracket += QStringLiteral(" ) "); }

void TMeasureDraft::RemoveRightBracket(int index)
{
    QString &brackets = Condition(index).RightBracket;
    brackets.chop(qMin<qsizetype>(3, brackets.size()));
}

void TMeasureDraft::SetLink(int index, TConditionLink link) { Condition(index).Link = link; }

// Checks the range itself rather than through checkIndex, so an empty list gets this message too.
void TMeasureDraft::Delete(int index)
{
    if (index < 0 || index >= m_builder.ConditionCount())
        throw TMeasureRefusal(QStringLiteral("此行为空！请选择要删除的行来删除！"));
    m_builder.DeleteCondition(index);
}

// An invalid source index is refused. An out-of-range target is silently ignored, so moving the
// last row down does nothing.
void TMeasureDraft::Move(int from, int to)
{
    checkIndex(from);
    if (to < 0 || to >= m_builder.ConditionCount())
        return;
    m_builder.MoveCondition(from, to);
}

void TMeasureDraft::Clear() { m_builder.ClearConditions(); }

// The steps run in order: range check, empty-parameter check, then the choice between clearing and
// applying. An expression that is blank after trimming removes the function, and that path skips
// the stored-expression check.
void TMeasureDraft::ApplyFunction(int index, const QString &expression)
{
    if (index < 0 || index >= m_builder.ConditionCount())
        throw TMeasureRefusal(QStringLiteral("请先定义指标条件，再增加函数！"));
    TSQLCondition &condition = *m_builder.Condition(index);
    const QString text = expression.trimmed();
    if (HasEmptyParameter(text))
        throw TMeasureRefusal(QStringLiteral("函数：%1 还有参数未输入，请输入！").arg(text));
    if (text.isEmpty()) {
        // No function any more: the item itself again.
        condition.SQLField = std::make_shared<TSQLField>(condition.Field);
        condition.SQLField->Caption = condition.Field ? condition.Field->Caption : QString();
        condition.FunctionText.clear();
        return;
    }
    // The expression is stored and read back as a computed item, so it
    // must pass the same check now rather than be refused on the next load.
    try {
        meta::CheckStoredExpression(text, QStringLiteral("函数"), m_builder.Model());
    } catch (const meta::TStoredTextError &error) {
        throw TMeasureRefusal(error.message());
    }
    // The compute field is built over the same item, so ItemText, captions and later loads still
    // know the item.
    auto compute = std::make_shared<TComputeSQLField>(text, condition.Field);
    compute->Caption = condition.Field ? FunctionCaption(text, *condition.Field) : text;
    condition.SQLField = std::move(compute);
    condition.FunctionText = text;
}

// The copy keeps m_builder's fields untouched. All of the probe's select fields are dropped, and
// only the first condition's left side is selected, so the SQL is built with every condition. The
// count runs under a read-only transaction. Any TAppError from building or running the statement
// becomes a refusal that carries the database message.
TMeasureTest TMeasureDraft::Test()
{
    if (m_builder.ConditionCount() == 0)
        throw TMeasureRefusal(QStringLiteral("没有条件可验证，请先定义指标条件！"));
    TSQLBuilder probe = m_builder;
    while (probe.FieldCount() > 0)
        probe.DeleteSQLField(0);
    probe.AddSQLField(m_builder.Condition(0)->SQLField->Copy());
    TMeasureTest test;
    try {
        test.Statement = probe.GetSQL(false, true, true);
        db::ReadOnlyTransaction readOnly(m_connection);
        test.Rows = m_connection.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) AS MEASURE_TEST").arg(test.Statement))
                        .toLongLong();
    } catch (const svc::TAppError &error) {
        throw TMeasureRefusal(QStringLiteral("SQL条件不正确，请检查！\n") + error.message());
    }
    return test;
}

// The steps run in order: name, then placement (for a new measure) or the fixed check, then Test
// against the database, then the store. A refusal at any step comes before the store is called.
// MeasureId takes the returned id, so a later Save on the same draft updates the same measure.
QString TMeasureDraft::Save()
{
    if (Name.trimmed().isEmpty())
        throw TMeasureRefusal(QStringLiteral("指标名称不能为空，请输入！"));
    TMeasureCatalog catalog(m_connection);
    if (MeasureId.isEmpty())
        catalog.CheckMeasurePlace(CategoryId);
    else if (catalog.Find(MeasureId).IsStatistic)
        throw TMeasureRefusal(QStringLiteral("固定指标不能修改！"));
    Test();
    TSQLDBManager store(m_connection, m_views, &m_texts);
    MeasureId = store.SaveMeasure(m_builder, {MeasureId, Name.trimmed(), CategoryId, Remarks});
    return MeasureId;
}

} // namespace query
