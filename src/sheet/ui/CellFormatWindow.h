// The cell-format dialog of the grid ("单元格格式"): font, size, style,
// alignment, wrap, colours, lines and lock of the selected cells. It opens
// with the current cell's look and applies only what the user changed, so
// the other looks inside a mixed selection stay.
#pragma once

#include "sheet/SheetSelection.h"
#include "sheet/Workbook.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace sheet {

class CellFormatWindow : public QDialog {
    Q_OBJECT
public:
    CellFormatWindow(Workbook &book, int sheet, const SheetSelection &selection, QWidget *parent = nullptr);
    void apply();

private:
    struct Choice {
        QString font;
        int size = 10;
        int style = 0;
        int horizontal = 0;
        int vertical = 0;
        bool wrap = false;
        QString back;
        QString text;
        std::array<int, 4> borders{};
        bool locked = false;
    };
    Choice chosen() const;
    void show(const Choice &choice);

    Workbook &m_book;
    int m_sheet;
    SheetSelection m_selection;
    Choice m_initial;
    QComboBox *m_font;
    QSpinBox *m_size;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QCheckBox *m_underline;
    QComboBox *m_horizontal;
    QComboBox *m_vertical;
    QCheckBox *m_wrap;
    QLineEdit *m_back;
    QLineEdit *m_text;
    std::array<QComboBox *, 4> m_borders{};
    QCheckBox *m_locked;
};

} // namespace sheet
