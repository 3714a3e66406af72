// The table-drawing window ("子表编辑"): the item tree with its row and
// column roots, the table conditions, the measure catalogue and the drawn
// grid of a sub-table of template type 0. Every change of the trees redraws
// the grid through the layout engine; saving goes through TSubTableStore.
#pragma once

#include "reports/ItemTree.h"
#include "reports/SubTableStore.h"

#include <QDialog>
#include <QHash>
#include <memory>

class IUiService;
class QAction;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace sheet {
class TCell;
class TextMeasure;
} // namespace sheet

namespace reports {

class TFDrawCell : public QDialog {
    Q_OBJECT
public:
    TFDrawCell(db::Connection &connection, IUiService &ui, QWidget *parent = nullptr);
    ~TFDrawCell() override;

    // Loads the sub-table afresh; the mode follows the number.
    void Open(const QString &rptId, int dataSource);
    void Execute();

    // "模板编辑" and the item tree's popup
    void addItem();
    void renameItem(); // starts editing the selected item's caption
    void deleteItem();
    void moveItemUp();
    void moveItemDown();
    void toggleGroup(); // "显示为通栏"
    void toggleBlock(); // "项目分栏"
    void save(); // "保存模板"; throws when nothing was stored
    // "定义指标"
    void showItemPanel(); // "显示树形框"
    void showCatalogue(); // "调用固定指标"
    void defineParameters(); // "设置表格生成参数"
    void toggleConditions(); // "显示表条件" and the "表条件" panel
    void deleteCondition(); // "删除所选的表条件"
    // Drops: a catalogue measure or an item onto an item, a measure onto the
    // table-condition list.
    void dropMeasure(QTreeWidgetItem *measure, QTreeWidgetItem *target);
    void dropItem(QTreeWidgetItem *from, QTreeWidgetItem *target);
    void dropCondition(QTreeWidgetItem *measure);
    // A drag from the named view (a drag's data name its view) let go over
    // a point of the item tree's viewport: the current row of that view.
    void dropOnTree(const QString &source, const QPoint &at);
    // "打印/导出"
    void pageSetup();
    void preview();
    void exportExcel();

    // The grid's cell menu.
    void cellMenuStart(int col, int row, int section);
    void cellMenuCommand(int col, int row, int id);
    enum CellMenu {
        RenameSheet = 1,
        NoPeriod = 11,
        PeriodEnd,
        PeriodBeginEnd,
        CellGroup = 21,
        CellBlock,
        CellFormat = 31,
        MergeSelection,
        UnmergeSelection
    };

    bool isModified() const { return m_modified; }
    const TDrawnSubTable &table() const { return m_table; }
    QTreeWidget *itemTree() const { return m_items; }
    QTreeWidgetItem *treeItem(const TItemPath &path) const;
    QTreeWidget *catalogue() const { return m_catalogue; }
    QListWidget *conditionList() const { return m_conditions; }
    sheet::TCell *grid() const { return m_grid; }
    // The menu entry of that text (the first, where two menus share it).
    QAction *entry(const QString &text) const;

protected:
    void reject() override;

private:
    QAction *action(QMenu *menu, const QString &text, void (TFDrawCell::*handler)());
    void buildMenus();
    void fillCatalogue();
    void showTree(const std::optional<TItemPath> &select);
    void showConditions();
    void updateEntries();
    std::optional<TItemPath> selectedPath() const;
    TItemPath pathOf(const QTreeWidgetItem *item) const;
    void itemRenamed(QTreeWidgetItem *item);
    void changed(const std::optional<TItemPath> &select);
    void markModified();
    void redraw();
    void cellTyped(QString &text, bool &approve);
    void cellSelected();
    bool formulasMayBeEdited();
    bool confirmClose();
    // Runs core work on the grid's workbook as the table's.
    template <class Work>
    void onBook(Work &&work);

    db::Connection &m_connection;
    IUiService &m_ui;
    TSubTableStore m_store;
    std::unique_ptr<sheet::TextMeasure> m_measure;
    TDrawnSubTable m_table;
    std::vector<TMeasureNode> m_measures;
    QHash<const QTreeWidgetItem *, const TMeasureNode *> m_measureOf;
    bool m_modified = false;
    bool m_filling = false;

    QTreeWidget *m_items;
    QListWidget *m_conditions;
    QTreeWidget *m_catalogue;
    QWidget *m_itemPanel;
    QWidget *m_cataloguePanel;
    sheet::TCell *m_grid;
    QMenu *m_itemPopup;
    QMenu *m_measureMenu;
    QMenu *m_formulaMenu;
    QHash<QString, QAction *> m_entries;
    QList<QPair<QAction *, bool TItemMenuState::*>> m_itemEntries;
};

} // namespace reports
