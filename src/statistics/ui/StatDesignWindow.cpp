/*
 * Edits one statistics table design on the sheet grid. The constructor either loads a saved
 * definition by id or starts a new layout in TStatDesign, which works on the grid's workbook. The
 * buttons call TStatDesign's add and delete operations and redraw. A double click on a header that
 * takes a condition runs the picker and stores what it returns. After every click, key press and
 * selection change, the current cell is locked unless it holds a condition. Save checks the
 * design, writes it through TStatDBManager and closes the window as accepted.
 */
#include "statistics/ui/StatDesignWindow.h"

#include "platform/Database.h"
#include "platform/UiService.h"
#include "sheet/ui/Cell.h"
#include "statistics/ui/StatConditionWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stats {

TFrmStatReportDesign::TFrmStatReportDesign(db::Connection &connection, const meta::TOpenStructure &model,
    meta::TCustomStructure &views, IUiService &ui, const TStatKind &kind, int id, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_kind(kind), m_id(id), m_model(model)
{
    setObjectName(QStringLiteral("TFrmStatReportDesign"));
    setWindowTitle(QStringLiteral("统计报表设计"));
    resize(820, 520);
    auto *layout = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("统计表标题："), this));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("EdtReportName"));
    titleRow->addWidget(m_title, 1);
    layout->addLayout(titleRow);
    m_grid = new sheet::TCell(ui, this);
    m_grid->setObjectName(QStringLiteral("CellReport"));
    layout->addWidget(m_grid, 1);
    auto *note =
        new QLabel(QStringLiteral("双击浅绿色的表头选择统计条件；如果要修改显示标题，直接在单元格中修改。"), this);
    layout->addWidget(note);

    auto *buttons = new QHBoxLayout;
    const struct {
        const char *name;
        const char *caption;
        void (TFrmStatReportDesign::*command)();
    } commands[] = {{"BtnAddCol", "增加列", &TFrmStatReportDesign::AddColumn},
        {"BtnAddRow", "增加行", &TFrmStatReportDesign::AddRow},
        {"BtnDelCol", "删除列", &TFrmStatReportDesign::DeleteColumn},
        {"BtnDelRow", "删除行", &TFrmStatReportDesign::DeleteRow}};
    for (const auto &command : commands) {
        auto *button = new QPushButton(QString::fromUtf8(command.caption), this);
        button->setObjectName(QString::fromLatin1(command.name));
        // Column buttons are always shown; the row buttons appear only for a one-organisation
        // kind.
        button->setVisible(kind.OneOrganisation || QByteArray(command.name).contains("Col"));
        connect(button, &QPushButton::clicked, this, command.command);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("保  存"), this);
    save->setObjectName(QStringLiteral("BtnSave"));
    connect(save, &QPushButton::clicked, this, &TFrmStatReportDesign::Save);
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    // Closing reports Accepted only if a save has succeeded.
    connect(close, &QPushButton::clicked, this, [this] { done(m_saved ? Accepted : Rejected); });
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The design works on the grid's workbook, so it has to be created after the grid.
    m_design = std::make_unique<TStatDesign>(m_grid->workbook(), m_kind);
    if (m_id > 0) {
        const TStatDefinition definition = TStatDBManager(m_connection, m_model).Load(m_id);
        m_title->setText(definition.Record.Name);
        m_design->Load(definition);
        // Skipped names items of the saved definition that no longer exist; their conditions are
        // left out and listed to the user.
        if (!definition.Skipped.isEmpty())
            m_ui.information(
                QStringLiteral("以下信息项已不存在，其条件没有显示：%1").arg(definition.Skipped.join(u'、')));
    } else {
        m_design->NewLayout();
    }
    // Columns 1 to design count plus eight get width 110, and column 1 is then widened to 210;
    // with 4 columns, columns 1 to 12 are set. ClearModified keeps this setup from counting as an
    // edit.
    for (int col = 1; col <= m_design->ColumnCount() + 8; ++col)
        m_grid->workbook().SetColumnWidth(1, 110, col, 0);
    m_grid->workbook().SetColumnWidth(1, 210, 1, 0);
    m_grid->workbook().ClearModified();
    m_grid->Redraw();
    lockCursorCell();

    // The default picker opens a condition window for the kind's business on each call. views is
    // held by reference, so it must outlive this window.
    m_picker = [this, &views](const TCellCondition *current) {
        TFrmStatReportCondition window(m_connection, views, m_ui, this);
        return window.ShowModalWindow(m_kind.Business, current);
    };
    connect(m_grid, &sheet::TCell::OnMouseDClick, this, &TFrmStatReportDesign::EditHeader);
    connect(m_grid, &sheet::TCell::OnMouseLClick, this, [this](int, int) { lockCursorCell(); });
    connect(m_grid, &sheet::TCell::OnKeyDown, this, [this](int, Qt::KeyboardModifiers) { lockCursorCell(); });
    connect(m_grid, &sheet::TCell::OnSelChanged, this, &TFrmStatReportDesign::lockCursorCell);
}

bool TFrmStatReportDesign::Execute()
{
    m_ui.execWindow(*this);
    return m_saved;
}

void TFrmStatReportDesign::AddColumn()
{
    m_design->AddColumn();
    m_grid->workbook().SetColumnWidth(1, 110, m_design->ColumnCount(), 0);
    m_grid->Redraw();
}

void TFrmStatReportDesign::AddRow()
{
    m_design->AddRow();
    m_grid->Redraw();
}

void TFrmStatReportDesign::DeleteColumn()
{
    int col = m_grid->CurrentColumn();
    int row = m_grid->CurrentRow();
    // A non-empty result is a refusal text; it is shown and the grid is left untouched.
    const QString refused = m_design->DeleteColumn(col, row);
    if (!refused.isEmpty()) {
        m_ui.information(refused);
        return;
    }
    m_grid->MoveTo(col, row);
    m_grid->Redraw();
}

void TFrmStatReportDesign::DeleteRow()
{
    int col = m_grid->CurrentColumn();
    int row = m_grid->CurrentRow();
    const QString refused = m_design->DeleteRow(col, row);
    if (!refused.isEmpty()) {
        m_ui.information(refused);
        return;
    }
    m_grid->MoveTo(col, row);
    m_grid->Redraw();
}

// Cells that take no condition are ignored. An open cell edit is finished before the modal window
// opens. Cancelling the picker leaves the cell unchanged, and the cell is locked again afterwards
// because it may now hold a condition.
void TFrmStatReportDesign::EditHeader(int col, int row)
{
    if (!m_design->TakesCondition(col, row))
        return;
    if (m_grid->isEditing())
        m_grid->finishEditing(false);
    std::optional<TCellCondition> chosen = m_picker(m_design->ConditionAt(col, row));
    if (!chosen)
        return;
    m_design->SetCondition(col, row, std::move(*chosen));
    m_grid->Redraw();
    lockCursorCell();
}

bool TFrmStatReportDesign::Save()
{
    // Finishing the edit with true puts typed header titles into the workbook before the design is
    // checked.
    if (m_grid->isEditing())
        m_grid->finishEditing(true);
    const QString problem = m_design->SaveProblem(m_title->text());
    if (!problem.isEmpty()) {
        m_ui.information(problem);
        // Problems about the row conditions or the title send the focus to the title box.
        if (problem.contains(QStringLiteral("行条件")) || problem.contains(QStringLiteral("标题")))
            m_title->setFocus();
        return false;
    }
    try {
        // m_id takes the id returned by the store, so a new table gets its id here.
        m_id = TStatDBManager(m_connection, m_model).Save(m_design->MakeSave(m_id, m_title->text()));
    } catch (const svc::TAppError &error) {
        // The design stays as it is, so the user can mend it and save again.
        m_ui.warning(QStringLiteral("保存失败！\n%1").arg(error.message()));
        return false;
    }
    m_saved = true;
    accept();
    return true;
}

// Cells outside the design's rows and columns, row 0 and column 0 included, are left as they are.
void TFrmStatReportDesign::lockCursorCell()
{
    const int col = m_grid->CurrentColumn();
    const int row = m_grid->CurrentRow();
    if (col < 1 || row < 1 || col > m_design->ColumnCount() || row > m_design->RowCount())
        return;
    m_grid->workbook().SetCellLocked(
        col, row, 0, m_design->ConditionAt(col, row) ? sheet::CellEditable : sheet::CellLocked);
}

} // namespace stats
