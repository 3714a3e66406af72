// "统计报表设计": the grid of one combined statistics table on the sheet
// widget, its title, adding and deleting rows and columns, a double click
// on a light-green header to choose its condition, and the save.
#pragma once

#include "statistics/StatDesign.h"

#include <QDialog>
#include <functional>
#include <optional>

class IUiService;
class QLineEdit;
class QPushButton;
namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
class TOpenStructure;
} // namespace meta
namespace sheet {
class TCell;
}

namespace stats {

class TFrmStatReportDesign : public QDialog {
    Q_OBJECT
public:
    // id 0: a new table of the kind.
    TFrmStatReportDesign(db::Connection &connection, const meta::TOpenStructure &model, meta::TCustomStructure &views,
        IUiService &ui, const TStatKind &kind, int id, QWidget *parent = nullptr);

    // Shows the window through the UI service; true when a save went through.
    bool Execute();

    // Chooses a header's condition; the condition window by default.
    using ConditionPicker = std::function<std::optional<TCellCondition>(const TCellCondition *current)>;
    void SetConditionPicker(ConditionPicker picker) { m_picker = std::move(picker); }

    // The buttons' and the grid's commands.
    void AddColumn();
    void AddRow();
    void DeleteColumn();
    void DeleteRow();
    void EditHeader(int col, int row);
    bool Save();

    sheet::TCell *Grid() const { return m_grid; }
    TStatDesign &Design() { return *m_design; }
    int TableId() const { return m_id; }

private:
    // Only a header holding a condition can be retitled by typing.
    void lockCursorCell();

    db::Connection &m_connection;
    IUiService &m_ui;
    TStatKind m_kind;
    int m_id;
    sheet::TCell *m_grid;
    QLineEdit *m_title;
    std::unique_ptr<TStatDesign> m_design;
    ConditionPicker m_picker;
    const meta::TOpenStructure &m_model;
    bool m_saved = false;
};

} // namespace stats
