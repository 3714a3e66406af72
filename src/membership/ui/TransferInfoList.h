// "组织关系转接信息列表": the transfer register of the user's managing unit in
// four tabs (requests to approve, incoming, refused, completed), each a list
// with check boxes and its commands. The checks, questions and register
// operations are workflows::TTransferCommands; this window shows the rows
// and drops the ones a command reports as gone.
#pragma once

#include "membership/TransferCommands.h"

#include <QDialog>
#include <array>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmTransferInfoList : public QDialog {
    Q_OBJECT
public:
    TfrmTransferInfoList(db::Connection &connection, IUiService &ui, const workflows::TTransferUser &user,
        workflows::TPlacement placement = {}, QWidget *parent = nullptr);

    // Shows the register through the UI service when the user's unit is a
    // managing unit ("没有权限使用此项功能！" otherwise); true when a command
    // changed the register.
    bool Open();
    // Everything Open does before showing: false when the user may not use it.
    bool Prepare();

    bool Changed() const { return m_changed; }
    QTreeWidget *List(workflows::TTransferTab tab) const { return m_lists[int(tab)]; }
    // Reads the tab's rows again.
    void LoadTab(workflows::TTransferTab tab);
    void ShowTab(workflows::TTransferTab tab);

    // The buttons' work, on the ticked rows of the tab.
    void ApproveOut();
    void RefuseOut();
    void AcceptIn();
    void RefuseIn();
    void Delete(workflows::TTransferTab tab, bool all);

private:
    QWidget *buildTab(workflows::TTransferTab tab);
    QPushButton *button(QWidget *parent, const QString &name, const QString &caption);
    std::vector<workflows::TTransferRow> rows(workflows::TTransferTab tab, bool tickedOnly) const;
    void apply(workflows::TTransferTab tab, const workflows::TCommandResult &result);

    IUiService &m_ui;
    workflows::TTransferCommands m_commands;
    QTabWidget *m_tabs;
    std::array<QTreeWidget *, 4> m_lists{};
    std::array<std::vector<workflows::TTransferRow>, 4> m_rows;
    bool m_changed = false;
};
