/*
 * Runs one measure request against a connection and reports through out as lines, with
 * tab-separated fields for List and Show. List, Show, Delete and the category actions use
 * TMeasureCatalog directly. Test, Create and Change build an EditorCore and go through
 * TMeasureDraft, so they pass the same checks as the editor. Refusals and other errors propagate
 * out of RunMeasure unchanged.
 */
#include "query/MeasureJob.h"

#include "context/Configuration.h"
#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureManager.h"
#include "platform/Database.h"
#include "query/MeasureCatalog.h"
#include "query/MeasureDraft.h"
#include "query/OperatorTexts.h"

namespace query {

namespace {

// A missing id and a category id are both refused, with the id named in the message.
TMeasureRow measure(TMeasureCatalog &catalog, const QString &id)
{
    TMeasureRow row = catalog.Find(id);
    if (row.MeasureId.isEmpty() || row.IsCategory)
        throw TMeasureRefusal(QStringLiteral("指标%1不存在！").arg(id));
    return row;
}

// Returns the first user category with an empty ParentId, in SORTID order, or an empty string when
// there is none.
QString topCategory(TMeasureCatalog &catalog)
{
    for (const TMeasureRow &row : catalog.Categories(TMeasureSet::User))
        if (row.ParentId.isEmpty())
            return row.MeasureId;
    return {};
}

// The rows entered as the editor's buttons enter them, so each passes the
// editor's own checks.
void addConditions(TMeasureDraft &draft, const std::vector<TMeasureConditionRow> &rows)
{
    for (const TMeasureConditionRow &row : rows) {
        meta::TDBField *item = draft.OfferedItem(row.Item);
        // Coded values get their code text as display, and an unknown code is refused. Items
        // without a code table get an empty display, which AddCondition replaces with the value.
        const QString display = isNullTest(row.Operator) ? QString() : draft.CodeText(*item, row.Value);
        draft.AddCondition(item, row.Operator, row.Value, display);
        // The new condition is always the last one, because AddCondition appends.
        const int index = draft.Count() - 1;
        for (int i = 0; i < row.LeftBrackets; ++i)
            draft.AddLeftBracket(index);
        for (int i = 0; i < row.RightBrackets; ++i)
            draft.AddRightBracket(index);
        draft.SetLink(index, row.Link);
        // The function is applied last, after the brackets and the link, so it replaces only the
        // left side of the fully built row.
        if (!row.Function.isEmpty())
            draft.ApplyFunction(index, row.Function);
    }
}

// The editor's draft with the model it offers items from.
class EditorCore {
public:
    explicit EditorCore(db::Connection &connection)
        : m_model(meta::TStructureDBManager(connection).LoadStructure()),
          m_views(meta::LoadCustomStructure(connection, *m_model)), m_texts(TOperatorTexts::Load(connection)),
          m_draft(connection, m_views.get(), m_texts)
    { }
    TMeasureDraft &draft() { return m_draft; }

private:
    // Declaration order is construction order and matters here: the views are loaded from
    // *m_model, and the draft keeps a pointer to the views and a reference to the texts. All of
    // these must be declared, and so built, before m_draft.
    std::unique_ptr<meta::TOpenStructure> m_model;
    std::unique_ptr<meta::TCustomStructure> m_views;
    TOperatorTexts m_texts;
    TMeasureDraft m_draft;
};

} // namespace

void RunMeasure(db::Connection &connection, const TMeasureRequest &request, const TLineWriter &out)
{
    TMeasureCatalog catalog(connection);
    switch (request.Job) {
    case TMeasureRequest::Action::List:
        // One header line is written. Each category is then followed by its measures, and
        // categories leave MAINTABLE empty.
        out(QStringLiteral("KIND\tID\tNAME\tPARENT\tMAINTABLE"));
        for (const TMeasureRow &category : catalog.Categories(request.Fixed ? TMeasureSet::Fixed : TMeasureSet::User)) {
            out(QStringList{QStringLiteral("category"), category.MeasureId, category.MeasureName, category.ParentId,
                {}}.join(u'\t'));
            for (const TMeasureRow &row : catalog.Measures(category.MeasureId))
                out(QStringList{QStringLiteral("measure"), row.MeasureId, row.MeasureName, row.ParentId, row.MainTable}
                        .join(u'\t'));
        }
        return;
    case TMeasureRequest::Action::Show: {
        const TMeasureRow row = measure(catalog, request.Id);
        out(QStringLiteral("name\t") + row.MeasureName);
        out(QStringLiteral("remarks\t") + row.Remarks);
        out(QStringLiteral("maintable\t") + row.MainTable);
        // Only the condition is passed through simplified(), so its line breaks and runs of
        // whitespace collapse and it stays on one output line.
        out(QStringLiteral("condition\t") + row.Condition.simplified());
        out(QStringLiteral("description\t") + row.Description);
        out(QStringLiteral("sql\t") + row.SqlText);
        return;
    }
    case TMeasureRequest::Action::Test: {
        const TMeasureRow row = measure(catalog, request.Id);
        EditorCore editor(connection);
        TMeasureDraft &draft = editor.draft();
        draft.Load(request.Id);
        TMeasureTest test;
        // The draft is loaded even here, so an unreadable condition is still refused. Only a
        // measure with no conditions and a stored statement takes the direct path.
        if (draft.Count() == 0 && !row.SqlText.isEmpty()) {
            // A fixed measure keeps its statement only; it runs as stored.
            db::ReadOnlyTransaction readOnly(connection);
            test.Statement = row.SqlText;
            test.Rows = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) AS MEASURE_TEST").arg(row.SqlText))
                            .toLongLong();
        } else {
            test = draft.Test();
        }
        out(QStringLiteral("sql\t") + test.Statement);
        out(QStringLiteral("rows\t%1").arg(test.Rows));
        return;
    }
    // MeasureId stays empty, so Save checks that the parent is a leaf category. Absent remarks
    // become empty text. The new id is written as the only output.
    case TMeasureRequest::Action::Create: {
        EditorCore editor(connection);
        TMeasureDraft &draft = editor.draft();
        draft.CategoryId = request.Parent;
        draft.Name = request.Name.trimmed();
        draft.Remarks = request.Remarks.value_or(QString());
        addConditions(draft, request.Conditions);
        out(draft.Save());
        return;
    }
    // An empty or blank name keeps the stored one. Remarks change only when present, and
    // present-but-empty clears them. Given conditions replace all existing ones; none keeps them.
    case TMeasureRequest::Action::Change: {
        measure(catalog, request.Id);
        EditorCore editor(connection);
        TMeasureDraft &draft = editor.draft();
        draft.Load(request.Id);
        if (!request.Name.trimmed().isEmpty())
            draft.Name = request.Name.trimmed();
        if (request.Remarks)
            draft.Remarks = *request.Remarks;
        if (!request.Conditions.empty()) {
            draft.Clear();
            addConditions(draft, request.Conditions);
        }
        draft.Save();
        out(QStringLiteral("changed ") + request.Id);
        return;
    }
    case TMeasureRequest::Action::Delete: {
        const TMeasureRow row = measure(catalog, request.Id);
        catalog.DeleteMeasure(row.MeasureId);
        out(QStringLiteral("deleted ") + row.MeasureId);
        return;
    }
    // With no parent given, the top category is used. If there is none, Find("") yields a row that
    // is not a category, and the request is refused.
    case TMeasureRequest::Action::CategoryCreate: {
        const QString parent = request.Parent.isEmpty() ? topCategory(catalog) : request.Parent;
        if (!catalog.Find(parent).IsCategory)
            throw TMeasureRefusal(QStringLiteral("指标集%1不存在！").arg(parent));
        out(catalog.CreateCategory(request.Name, request.Remarks.value_or(QString()), parent));
        return;
    }
    // The catalog's own checks apply here; there is no separate existence check.
    case TMeasureRequest::Action::CategoryDelete:
        catalog.DeleteCategory(request.Id);
        out(QStringLiteral("deleted ") + request.Id);
        return;
    }
}

// Connection settings come from the main program's configuration in the installation folder of
// request.Home.
void RunMeasureJob(const TMeasureRequest &request, const TLineWriter &out)
{
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main).connectionSettings());
    RunMeasure(connection, request, out);
}

} // namespace query
