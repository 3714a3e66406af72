/*
 * Lays a second table view over the left edge of a table, sharing its model and selection model
 * and showing only column 0. Signal links keep the two in step: the frozen column's width follows
 * the table's first section, its row heights follow the table's rows, and the two vertical scroll
 * bars set each other. The event filter on the table and the header's resize signal both re-run
 * place(), which sizes the view to the table's first column.
 */
#include "platform/ui/FrozenColumn.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

TFrozenFirstColumn::TFrozenFirstColumn(QTableView *table) : QTableView(table), m_table(table)
{
    setObjectName(table->objectName() + QStringLiteral("Frozen"));
    setModel(table->model());
    // Sharing the selection model makes a click in the frozen column select in the table itself.
    setSelectionModel(table->selectionModel());
    setSelectionBehavior(table->selectionBehavior());
    setSelectionMode(table->selectionMode());
    setEditTriggers(table->editTriggers());
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame); // inside the table's frame, level with its rows
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(table->verticalScrollMode());
    // The table's own first column stays beneath, so the frozen one covers it exactly.
    table->viewport()->stackUnder(this);
    showFirstColumnOnly();

    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (column == 0) {
            setColumnWidth(0, size);
            place();
        }
    });
    connect(table->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { setRowHeight(row, size); });
    // The scroll bars are joined both ways. setValue with the value a bar already has emits
    // nothing, so the pair settles instead of looping.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, table->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(table->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Inserted columns or a reset model would show again, so every column but the first is hidden
    // anew.
    connect(model(), &QAbstractItemModel::columnsInserted, this, &TFrozenFirstColumn::showFirstColumnOnly);
    connect(model(), &QAbstractItemModel::modelReset, this, &TFrozenFirstColumn::showFirstColumnOnly);
    connect(this, &QTableView::doubleClicked, table, &QTableView::doubleClicked);
    table->installEventFilter(this);
    place();
    show();
}

void TFrozenFirstColumn::showFirstColumnOnly()
{
    // The frozen view's column count is the table's own, and starting at 1 hides every column
    // except the first.
    for (int column = 1; column < model()->columnCount(); ++column)
        setColumnHidden(column, true);
    setColumnHidden(0, false);
    setColumnWidth(0, m_table->columnWidth(0));
}

bool TFrozenFirstColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QTableView::eventFilter(watched, event);
}

void TFrozenFirstColumn::place()
{
    const int frame = m_table->frameWidth();
    // The view starts right of the table's row header when that header is visible, inside the
    // frame. Its height covers the header and the viewport, so it reaches down to where the
    // viewport ends.
    const int left = frame + (m_table->verticalHeader()->isVisible() ? m_table->verticalHeader()->width() : 0);
    setGeometry(left, frame, m_table->columnWidth(0),
                m_table->viewport()->height() + m_table->horizontalHeader()->height());
}
