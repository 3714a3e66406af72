// The roster template window of a kind: the templates (add, rename in
// place, delete), the items of the chosen one (added from the item tree,
// moved, removed, one checked as the first sort key), direction, title and
// the per-branch option; saving, and the preview on the caller's base
// conditions.
#pragma once

#include "platform/Database.h"
#include "query/SQLBuilder.h"
#include "rosters/RosterKind.h"
#include "rosters/RosterTemplateStore.h"

#include <QDialog>
#include <functional>

class IUiService;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace rosters {

struct TRosterWork;

class TFPt_main : public QDialog {
    Q_OBJECT
public:
    TFPt_main(db::Connection &connection, IUiService &ui, const TRosterKind &kind, query::TSQLBuilder base,
        QWidget *parent = nullptr);

    // Opens the preview of the work built; the window's own opens
    // TFPT_CellShow through the UI service.
    using PreviewOpener = std::function<void(const TRosterWork &work)>;
    void SetPreviewOpener(PreviewOpener opener) { m_openPreview = std::move(opener); }

    void AddTemplate();
    void DeleteTemplate();
    void SelectTemplate(int row);
    void SaveTemplate();
    void AddItemsOf(QTreeWidgetItem *node);
    void MoveItem(int by);
    void DeleteItems();
    void Preview();
    // The item tree ("选择信息项"), shown by "增加项目".
    QTreeWidget *ItemTree() const { return m_tree; }
    QListWidget *Templates() const { return m_templates; }
    QTreeWidget *Items() const { return m_items; }
    std::vector<TRosterColumn> ListedColumns() const;

private:
    void fillTree();
    void loadTemplates(const QString &select = {});
    void showItems(const std::vector<TRosterColumn> &columns);
    bool needTemplate();
    // Renames the template of that row through the store; a refusal shows
    // the stored name again and is passed on for its message.
    void renameAt(int row, const QString &name);
    TRosterTemplate *current();

    db::Connection &m_connection;
    IUiService &m_ui;
    TRosterKind m_kind;
    query::TSQLBuilder m_base;
    std::vector<TRosterTemplate> m_list;
    PreviewOpener m_openPreview;
    bool m_filling = false;
    QListWidget *m_templates;
    QTreeWidget *m_items;
    QTreeWidget *m_tree;
    QDialog *m_treePanel;
    QRadioButton *m_ascending;
    QRadioButton *m_descending;
    QLineEdit *m_caption;
    QCheckBox *m_oneSheet;
};

} // namespace rosters
