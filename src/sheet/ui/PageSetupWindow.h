// The page setup of the grid ("页面设置"): paper, orientation, margins and
// what is printed (the current sheet or all).
#pragma once

#include "sheet/Workbook.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;

namespace sheet {

class PageSetupWindow : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupWindow(const PrintSettings &settings, QWidget *parent = nullptr);
    PrintSettings settings() const;

private:
    PrintSettings m_settings;
    QComboBox *m_paper;
    QComboBox *m_orientation;
    QComboBox *m_scope;
    std::array<QDoubleSpinBox *, 4> m_margins{};
};

} // namespace sheet
