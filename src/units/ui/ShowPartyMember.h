// Chooses members ("选择党员"): the user's organisation tree on the left, the
// probationary and full members of the clicked unit on the right to tick.
#pragma once

#include <QDialog>
#include <QStringList>

class IUiService;
class QCheckBox;
class QListWidget;
class TFastTreeView;
namespace db { class Connection; }

class TfrmShowPartyMember : public QDialog {
    Q_OBJECT
public:
    TfrmShowPartyMember(db::Connection &connection, IUiService &ui, const QString &scopeCode,
                        QWidget *parent = nullptr);

    // Shows the window through the UI service; the ticked members' A0000, or
    // none when the user cancelled.
    QStringList Execute();

    // Lists the members of the unit (a click on its tree node).
    void ShowUnit(const QString &unitCode);
    // "全选": ticks or unticks every listed member.
    void TickAll(bool tick);
    // "确  定": needs a ticked member.
    void Confirm();

    QStringList Ticked() const;

private:
    db::Connection &m_connection;
    IUiService &m_ui;
    TFastTreeView *m_tree;
    QListWidget *m_members;
    QCheckBox *m_all;
    QStringList m_result;
};
