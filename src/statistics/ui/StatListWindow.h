// The list of the combined statistics tables of one kind
// ("一个党组织组合统计" / "多个党组织组合统计"): new, modify, delete, and
// running the chosen table.
#pragma once

#include "statistics/StatLayout.h"

#include <QDialog>
#include <functional>

class IUiService;
class QTableWidget;
namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
class TOpenStructure;
} // namespace meta

namespace stats {

class TFrmStatReportList : public QDialog {
    Q_OBJECT
public:
    TFrmStatReportList(db::Connection &connection, const meta::TOpenStructure &model, meta::TCustomStructure &views,
        IUiService &ui, const TStatKind &kind, QWidget *parent = nullptr);

    void Execute();

    // Opens the designer for a table (0: a new one); true when it saved.
    using DesignerOpener = std::function<bool(int id)>;
    void SetDesignerOpener(DesignerOpener opener) { m_openDesigner = std::move(opener); }
    // Runs a table; by default the units are chosen, the table run and the
    // result window opened.
    using Runner = std::function<void(int id)>;
    void SetRunner(Runner runner) { m_run = std::move(runner); }
    // The units a run counts, in tree order (one unless several); none when
    // the user cancelled. Without a chooser running is not offered.
    using UnitChooser = std::function<std::vector<TStatUnit>(bool several)>;
    void SetUnitChooser(UnitChooser chooser) { m_chooseUnits = std::move(chooser); }
    // Exports go below this folder's "信息输出/名册".
    void SetProgramFolder(const QString &folder) { m_programFolder = folder; }

    void Requery();
    // The current row's ID, or 0.
    int CurrentId() const;
    void AddTable();
    void ModifyTable();
    void DeleteTable();
    void RunTable();

    QTableWidget *Grid() const { return m_grid; }

private:
    db::Connection &m_connection;
    const meta::TOpenStructure &m_model;
    IUiService &m_ui;
    TStatKind m_kind;
    QTableWidget *m_grid;
    DesignerOpener m_openDesigner;
    Runner m_run;
    UnitChooser m_chooseUnits;
    QString m_programFolder;
};

} // namespace stats
