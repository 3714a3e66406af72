// "设置生成参数": the layout parameters of a drawn sub-table (font sizes,
// column widths, auto-fit, orientation).
#pragma once

#include "reports/DrawnTable.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace reports {

class TFDrawCellDefine : public QDialog {
public:
    explicit TFDrawCellDefine(QWidget *parent = nullptr);

    void setParams(const TLayoutParams &params);
    // The dialog's values over the given parameters (title and label kept).
    TLayoutParams params(TLayoutParams base) const;

private:
    void autoFitChanged();

    QComboBox *m_titleSize;
    QComboBox *m_contentSize;
    QLineEdit *m_lastHeading;
    QLineEdit *m_node;
    QLineEdit *m_data;
    QLineEdit *m_number;
    QCheckBox *m_autoFit;
    QRadioButton *m_landscape;
    QRadioButton *m_portrait;
};

} // namespace reports
