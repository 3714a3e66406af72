/*
 * Applies the drawing window's sub-table edits from a command line. RunSubTable loads the stored
 * table and opens it for drawing. It then either lists it, exports its workbook, or applies one
 * change through TItemTree, redraws with estimated text widths and saves. Items are named by paths
 * such as "主栏/A/B", resolved name by name from the root. Measures are found by id in the whole
 * catalogue tree.
 */
#include "reports/SubTableJob.h"

#include "context/Configuration.h"
#include "platform/Database.h"
#include "reports/ItemTree.h"
#include "reports/MeasureCatalogue.h"
#include "reports/SubTableStore.h"
#include "reports/TableLayout.h"
#include "sheet/TextMeasure.h"
#include "sheet/WorkbookExport.h"

namespace reports {

namespace {

using Action = TSubTableRequest::Action;

const QString kRowRoot = QStringLiteral("主栏");
const QString kColumnRoot = QStringLiteral("宾栏");

TItemPath findPath(TItemTree &tree, const QString &text)
{
    // Any text splits into at least one part, so first() always has an element; text that does not
    // start with a root name is refused.
    const QStringList names = text.split(u'/');
    TItemPath path;
    if (names.first() == kColumnRoot)
        path.Root = TItemRoot::Columns;
    else if (names.first() != kRowRoot)
        throw TTemplateRefusal(QStringLiteral("项目路径须以“主栏”或“宾栏”开头：%1").arg(text));
    // For example "宾栏/合计/女" selects the columns root, then the child named 合计, then its child
    // named 女. With duplicate names, the first match wins.
    for (qsizetype level = 1; level < names.size(); ++level) {
        const std::vector<TDrawItem> &children = tree.ChildrenOf(path);
        const auto found = std::find_if(
            children.begin(), children.end(), [&](const TDrawItem &item) { return item.NEWNAME == names[level]; });
        if (found == children.end())
            throw TTemplateRefusal(QStringLiteral("子表中没有项目：%1").arg(text));
        path = path.child(int(found - children.begin()));
    }
    return path;
}

// Searches depth first, each node before its children, and returns the first node with the id.
const TMeasureNode *findMeasure(const std::vector<TMeasureNode> &nodes, const QString &id)
{
    for (const TMeasureNode &node : nodes) {
        if (node.MEASUREID == id)
            return &node;
        if (const TMeasureNode *below = findMeasure(node.Children, id))
            return below;
    }
    return nullptr;
}

TMeasureNode measure(db::Connection &connection, const QString &id)
{
    // Reads and checks the whole catalogue each time; the node is copied out because the catalogue
    // is local.
    const std::vector<TMeasureNode> catalogue = ReadMeasureCatalogue(connection);
    const TMeasureNode *node = findMeasure(catalogue, id);
    if (!node)
        throw TTemplateRefusal(QStringLiteral("指标%1不存在！").arg(id));
    return *node;
}

// A change the rules do not take ("nullopt") says so instead of saving.
void applied(const std::optional<TItemPath> &result, const QString &what)
{
    if (!result)
        throw TTemplateRefusal(QStringLiteral("此操作不适用于：%1").arg(what));
}

// Indents two spaces per level and adds the marks after a tab, e.g. "  合计\t[通栏,指标]".
void printItems(const std::vector<TDrawItem> &items, int level, const TLineWriter &out)
{
    for (const TDrawItem &item : items) {
        QStringList marks;
        if (item.isGroup())
            marks << QStringLiteral("通栏");
        if (item.startsBlock())
            marks << QStringLiteral("分栏");
        if (item.ISCALCULATE == kYes)
            marks << QStringLiteral("指标");
        out(QString(level * 2, u' ') + item.NEWNAME
            + (marks.isEmpty() ? QString() : QStringLiteral("\t[") + marks.join(u',') + u']'));
        printItems(item.Children, level + 1, out);
    }
}

void show(const TDrawnSubTable &table, const TLineWriter &out)
{
    out(kRowRoot);
    printItems(table.RowItems, 1, out);
    out(kColumnRoot);
    printItems(table.ColumnItems, 1, out);
    out(QStringLiteral("表条件"));
    // Conditions are numbered from 1, the numbering ConditionDelete takes.
    for (size_t i = 0; i < table.Conditions.size(); ++i)
        out(QStringLiteral("  %1 %2").arg(i + 1).arg(table.Conditions[i].Caption));
    const TLayoutParams &p = table.Params;
    out(QStringLiteral("标题\t%1\n表号\t%2\n标题字号\t%3\n内容字号\t%4\n主栏宽度\t%5\n主栏节点宽度\t%6\n宾栏宽度\t%7\n"
                       "行序号宽度\t%8\n自适应主宾栏宽度\t%9\n表方向\t%10")
            .arg(p.Title, p.Label)
            .arg(p.TitleSize)
            .arg(p.ContentSize)
            .arg(p.LastHeadingWidth)
            .arg(p.HeadingNodeWidth)
            .arg(p.DataColumnWidth)
            .arg(p.RowNumberWidth)
            .arg(p.AutoFit ? QStringLiteral("是") : QStringLiteral("否"),
                p.Landscape ? QStringLiteral("横向打印") : QStringLiteral("纵向打印")));
}

// Font sizes must be one of LayoutFontSizes, compared as text; widths must be 1 to 999. A refusal
// after earlier fields have changed leaves the parameters partly changed, but it throws before
// anything is saved.
void changeParams(TLayoutParams &p, const TSubTableRequest &r)
{
    const auto size = [](const std::optional<int> &given, int &field, const QString &caption) {
        if (!given)
            return;
        if (!LayoutFontSizes().contains(QString::number(*given)))
            throw TTemplateRefusal(QStringLiteral("%1须为%2之一").arg(caption, LayoutFontSizes().join(u',')));
        field = *given;
    };
    const auto width = [](const std::optional<int> &given, int &field, const QString &caption) {
        if (!given)
            return;
        if (*given < 1 || *given > 999)
            throw TTemplateRefusal(QStringLiteral("%1须为1到999").arg(caption));
        field = *given;
    };
    size(r.TitleSize, p.TitleSize, QStringLiteral("标题字号"));
    size(r.ContentSize, p.ContentSize, QStringLiteral("内容字号"));
    width(r.LastHeadingWidth, p.LastHeadingWidth, QStringLiteral("主栏宽度"));
    width(r.HeadingNodeWidth, p.HeadingNodeWidth, QStringLiteral("主栏节点宽度"));
    width(r.DataColumnWidth, p.DataColumnWidth, QStringLiteral("宾栏宽度"));
    width(r.RowNumberWidth, p.RowNumberWidth, QStringLiteral("行序号宽度"));
    p.Title = r.Title.value_or(p.Title);
    p.Label = r.Label.value_or(p.Label);
    p.AutoFit = r.AutoFit.value_or(p.AutoFit);
    p.Landscape = r.Landscape.value_or(p.Landscape);
}

// Applies one change through the editing rules; what it names is refused
// before anything is saved.
void change(db::Connection &connection, TDrawnSubTable &table, const TSubTableRequest &r)
{
    TItemTree tree(table);
    switch (r.Job) {
    case Action::Add:
        return applied(tree.AddItem(findPath(tree, r.Path)), r.Path);
    case Action::Measure:
        return applied(tree.AddMeasure(findPath(tree, r.Path), measure(connection, r.MeasureId)), r.MeasureId);
    case Action::Move:
        // Both paths are resolved before the move.
        return applied(tree.MoveItem(findPath(tree, r.Path), findPath(tree, r.Target)), r.Path);
    case Action::Rename:
        // Rename and Delete give no result to check.
        return tree.Rename(findPath(tree, r.Path), r.Name);
    case Action::Delete:
        return tree.Delete(findPath(tree, r.Path));
    case Action::Up:
        return applied(tree.MoveUp(findPath(tree, r.Path)), r.Path);
    case Action::Down:
        return applied(tree.MoveDown(findPath(tree, r.Path)), r.Path);
    case Action::Group:
    case Action::Block: {
        const TItemPath path = findPath(tree, r.Path);
        const TItemMenuState state = tree.MenuState(path);
        // Refused when the menu state for that item would not offer the toggle.
        if (r.Job == Action::Group ? !state.Group : !state.Block)
            throw TTemplateRefusal(QStringLiteral("此操作不适用于：%1").arg(r.Path));
        return r.Job == Action::Group ? tree.ToggleGroup(path) : tree.ToggleBlock(path);
    }
    case Action::ConditionAdd:
        // Roster-mode tables take no table conditions, and neither does a measure that
        // AddTableCondition declines.
        if (table.isRosterMode() || !tree.AddTableCondition(measure(connection, r.MeasureId)))
            throw TTemplateRefusal(QStringLiteral("指标%1不能作为表条件").arg(r.MeasureId));
        return;
    case Action::ConditionDelete:
        // The number counts from 1: with 3 conditions, 3 deletes index 2.
        if (r.Condition < 1 || r.Condition > int(table.Conditions.size()))
            throw TTemplateRefusal(QStringLiteral("没有第%1个表条件").arg(r.Condition));
        return tree.DeleteTableCondition(r.Condition - 1);
    case Action::Params:
        return changeParams(table.Params, r);
    case Action::Show:
    // RunSubTable handles these before change is called; here they do nothing.
    case Action::Export:
        return;
    }
}

} // namespace

void RunSubTable(db::Connection &connection, const TSubTableRequest &request, const TLineWriter &out)
{
    TSubTableStore store(connection);
    TDrawnSubTable table = store.Load(request.RptId);
    OpenForDrawing(table);
    switch (request.Job) {
    case Action::Show:
        return show(table, out);
    case Action::Export:
        // Exports the stored workbook as opened, without drawing it again.
        sheet::ExportExcel(table.Book, request.File);
        return out(QStringLiteral("exported ") + request.File);
    default:
        // A refusal in change skips the drawing and the save.
        change(connection, table, request);
        DrawSubTable(table, sheet::EstimatedTextMeasure());
        store.Save(table);
        return out(QStringLiteral("saved ") + request.RptId);
    }
}

// Opens the connection from the main program's configuration in the installation folder.
void RunSubTableJob(const TSubTableRequest &request, const TLineWriter &out)
{
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main).connectionSettings());
    RunSubTable(connection, request, out);
}

} // namespace reports
