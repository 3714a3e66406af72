/*
 * Lists the saved tables of one statistics kind and handles new, modify, delete and run for them.
 * New and modify open the designer, delete goes through TStatDBManager, and run computes one table
 * over the chosen units. Designer and run go through function members set in the constructor.
 * After a change the grid is requeried and keeps the selected id if it is still present. Every
 * command reads the table id from the grid's first column through CurrentId.
 */
#include "statistics/ui/StatListWindow.h"

#include "platform/Database.h"
#include "platform/UiService.h"
#include "statistics/StatStore.h"
#include "statistics/ui/StatDesignWindow.h"
#include "statistics/ui/StatReportShowWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace stats {

TFrmStatReportList::TFrmStatReportList(db::Connection &connection, const meta::TOpenStructure &model,
    meta::TCustomStructure &views, IUiService &ui, const TStatKind &kind, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_model(model), m_ui(ui), m_kind(kind)
{
    setObjectName(QStringLiteral("TFrmStatReportList"));
    setWindowTitle(kind.OneOrganisation ? QStringLiteral("一个党组织组合统计") : QStringLiteral("多个党组织组合统计"));
    resize(560, 400);
    auto *layout = new QHBoxLayout(this);
    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("dbGridReportList"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("表名"), QStringLiteral("列项数"),
        QStringLiteral("行项数"), QStringLiteral("STATFLAG")});
    // The fifth column holds the flag but stays hidden.
    m_grid->setColumnHidden(4, true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QVBoxLayout;
    const struct {
        const char *name;
        const char *caption;
        void (TFrmStatReportList::*command)();
    } commands[] = {{"BtnAddTable", "新建表", &TFrmStatReportList::AddTable},
        {"BtnModify", "修改表", &TFrmStatReportList::ModifyTable},
        {"BtnDelTable", "删除表", &TFrmStatReportList::DeleteTable},
        {"BtnStat", "统  计", &TFrmStatReportList::RunTable}};
    for (const auto &command : commands) {
        auto *button = new QPushButton(QString::fromUtf8(command.caption), this);
        button->setObjectName(QString::fromLatin1(command.name));
        connect(button, &QPushButton::clicked, this, command.command);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // A double click on any cell runs the selected table.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { RunTable(); });

    // The designer returns true only after a successful save; views is held by reference, so it
    // must outlive this window.
    m_openDesigner = [this, &views](int id) {
        TFrmStatReportDesign designer(m_connection, m_model, views, m_ui, m_kind, id, this);
        return designer.Execute();
    };
    m_run = [this, &views](int id) {
        // Without a unit chooser, running only shows a notice. The chooser is asked for several
        // organisations when the kind is not one-organisation, and an empty choice cancels the
        // run.
        if (!m_chooseUnits) {
            m_ui.information(QStringLiteral("此功能在测试版中暂未提供！"));
            return;
        }
        const std::vector<TStatUnit> units = m_chooseUnits(!m_kind.OneOrganisation);
        if (units.empty())
            return;
        // A TAppError from loading the definition or building the run layout is shown as a
        // warning, and no result window opens.
        try {
            const TStatDefinition definition = TStatDBManager(m_connection, m_model).Load(id);
            OpenStatResult(m_connection, views, m_ui, MakeRunLayout(definition, m_model, units), m_programFolder, this);
        } catch (const svc::TAppError &error) {
            m_ui.warning(error.message());
        }
    };
    Requery();
}

void TFrmStatReportList::Execute() { m_ui.execWindow(*this); }

// Remembers the selected id, refills all rows from the list for the kind's text, then reselects
// the row with that id or else the first row. After deleting id 7, for example, no row matches, so
// the first row is selected.
void TFrmStatReportList::Requery()
{
    const int current = CurrentId();
    const auto records = TStatDBManager(m_connection, m_model).List(m_kind.Text);
    m_grid->setRowCount(int(records.size()));
    for (int row = 0; row < int(records.size()); ++row) {
        const TStatRecord &record = records[size_t(row)];
        const QStringList values = {QString::number(record.Id), record.Name, QString::number(record.Columns),
            QString::number(record.Rows), QString::number(record.Flag)};
        for (int col = 0; col < values.size(); ++col)
            m_grid->setItem(row, col, new QTableWidgetItem(values[col]));
        if (record.Id == current)
            m_grid->setCurrentCell(row, 0);
    }
    if (m_grid->currentRow() < 0 && m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
}

// Gives 0 when no row is current or its first cell is empty or not a number; every command treats
// 0 as no table.
int TFrmStatReportList::CurrentId() const
{
    const int row = m_grid->currentRow();
    return row < 0 || !m_grid->item(row, 0) ? 0 : m_grid->item(row, 0)->text().toInt();
}

void TFrmStatReportList::AddTable()
{
    try {
        // Id 0 opens the designer on a new table; the list is reloaded only if the designer saved.
        if (m_openDesigner(0))
            Requery();
    } catch (const svc::TAppError &error) {
        m_ui.warning(error.message());
    }
}

void TFrmStatReportList::ModifyTable()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    try {
        if (m_openDesigner(id))
            Requery();
    } catch (const svc::TAppError &error) {
        m_ui.warning(error.message());
    }
}

void TFrmStatReportList::DeleteTable()
{
    const int id = CurrentId();
    // Nothing happens without a selection or when the user cancels the question.
    if (id == 0 || !m_ui.askOkCancel(QStringLiteral("确定要删除此统计表吗？")))
        return;
    try {
        TStatDBManager(m_connection, m_model).Delete(id);
    } catch (const svc::TAppError &error) {
        m_ui.warning(error.message());
    }
    // The list is reloaded whether or not the delete threw.
    Requery();
}

void TFrmStatReportList::RunTable()
{
    const int id = CurrentId();
    if (id == 0) {
        m_ui.information(QStringLiteral("没有可统计的记录！"));
        return;
    }
    m_run(id);
}

} // namespace stats
