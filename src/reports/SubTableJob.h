// tessaly-admin subtable: the drawing window's changes to a drawn sub-table
// on the same editing rules, layout engine and store. Each change loads the
// sub-table, applies the change, draws the table again and saves it, as the
// window does with "保存模板" after the change.
#pragma once

#include "reports/TemplateJob.h"

#include <optional>

namespace reports {

struct TSubTableRequest {
    enum class Action {
        Show,
        Add,
        Measure,
        Move,
        Rename,
        Delete,
        Up,
        Down,
        Group,
        Block,
        ConditionAdd,
        ConditionDelete,
        Params,
        Export
    };
    QString Home;
    QString RptId;
    Action Job = Action::Show;
    QString Path; // an item: "主栏" or "宾栏", then item names, separated by "/"
    QString Target; // move: the item it is dropped on
    QString Name; // rename
    QString MeasureId; // measure, condition-add
    int Condition = 0; // condition-delete: its number in the list, from 1
    QString File; // export
    // params: what is given changes, the rest stays.
    std::optional<int> TitleSize, ContentSize, LastHeadingWidth, HeadingNodeWidth, DataColumnWidth, RowNumberWidth;
    std::optional<QString> Title, Label;
    std::optional<bool> AutoFit, Landscape;
};

// Throws TTemplateRefusal (nothing saved) or db::Error.
void RunSubTable(db::Connection &connection, const TSubTableRequest &request, const TLineWriter &out);
void RunSubTableJob(const TSubTableRequest &request, const TLineWriter &out);

} // namespace reports
