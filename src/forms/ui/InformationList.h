// The generated data grid: columns from a grid model (hidden code columns,
// lookup columns showing names and edited with the code combo box), row
// numbers and alternating row colours.
#pragma once

#include <QTableView>
#include <functional>

class TCustomDBLookUpCombox;

namespace codes { class TCodeTables; }
namespace records { class TGridModel; }

class TInformationList : public QTableView {
    Q_OBJECT
public:
    explicit TInformationList(QWidget *parent = nullptr);

    bool ShowRowID() const { return m_showRowId; }
    void SetShowRowID(bool show);
    bool OddEvenRowDifColor() const { return m_oddEven; }
    void SetOddEvenRowDifColor(bool on) { m_oddEven = on; viewport()->update(); }
    // The code tables the in-place combo box reads.
    void SetCodeTables(codes::TCodeTables *tables) { m_codeTables = tables; }
    codes::TCodeTables *CodeTables() const { return m_codeTables; }

    // Shows the model and applies its columns' visibility and widths.
    void SetGridModel(records::TGridModel *model);
    records::TGridModel *GridModel() const { return m_model; }
    // The visual column of a column name ("A0801", "LookUp_A0801"), or -1.
    int ColumnOf(const QString &name) const;

    // The code filter of a lookup item, asked when its combo box is made;
    // unset or empty: every choosable code.
    std::function<QString(const QString &fieldName)> CodeFilter;

    // The in-place combo box's code button: the editor's value goes into the
    // cell and the editor closes before the code window is asked for, since
    // the window takes the focus and the view would close the editor under it.
    void RequestCodeWindow(TCustomDBLookUpCombox *combo, int row, int column, const QString &fieldName);

    // A column is as wide as its title and the values read, up to this.
    static constexpr int MaxColumnWidth = 320;

signals:
    // The code window for a cell of a lookup item; a picked code is written
    // to the cell (row, column of the model).
    void CodeWindowRequested(int row, int column, const QString &fieldName, const QString &currentCode);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyColumns();

    bool m_showRowId = true;
    bool m_oddEven = true;
    records::TGridModel *m_model = nullptr;
    codes::TCodeTables *m_codeTables = nullptr;
};
