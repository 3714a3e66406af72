// "组合统计--选择统计条件": picks the item (one tab per information set of
// the business view, one radio button per item), the operator from the
// operator list and the value (typed, or a code from the item's code tree)
// of one header condition.
#pragma once

#include "statistics/CellCondition.h"

#include <QDialog>
#include <optional>

class IUiService;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}

namespace stats {

class TFrmStatReportCondition : public QDialog {
    Q_OBJECT
public:
    TFrmStatReportCondition(
        db::Connection &connection, meta::TCustomStructure &views, IUiService &ui, QWidget *parent = nullptr);

    // Shows the window for the business with the header's condition (may be
    // null); the new condition when the user confirmed.
    std::optional<TCellCondition> ShowModalWindow(const QString &business, const TCellCondition *current);

    // What the user does, as the window's events do it.
    bool ClickItem(const QString &table, const QString &field);
    bool ChooseOperator(const QString &entry);
    // The typed value confirmed with Enter.
    void EnterValue(const QString &text);
    bool ChooseCode(const QString &code);
    void Confirm();

    QRadioButton *ClickedButton() const { return m_clicked; }

private:
    void fill(const QString &business);
    void showCurrent(const TCellCondition &condition);
    void clicked(QRadioButton *button);
    QLabel *label(const QString &suffix, bool create);
    void openInput();
    void confirmValue(const QString &shown, const QString &value);
    void fillCodeTree();
    QPoint besideLastLabel() const;

    db::Connection &m_connection;
    meta::TCustomStructure &m_views;
    IUiService &m_ui;
    QTabWidget *m_pages;
    QListWidget *m_operators;
    QLineEdit *m_value;
    QTreeWidget *m_codes;
    QRadioButton *m_clicked = nullptr;
    QString m_entry;
    int m_values = 0;
    std::optional<TCellCondition> m_result;
};

} // namespace stats
