// Keeps a table's first column in view while the others scroll sideways: a
// second view of the same model and selection lies over the table's left
// edge, showing the first column only, and scrolls up and down with it.
#pragma once

#include <QTableView>

class TFrozenFirstColumn : public QTableView {
public:
    // Lies over table (its child, named "<table's name>Frozen"); the table's
    // model must be set. A double-click on it is the table's double-click.
    explicit TFrozenFirstColumn(QTableView *table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFirstColumnOnly();
    void place();

    QTableView *m_table;
};
