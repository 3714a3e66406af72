// Chooses one or several organisations of the user's scope from a tree with
// check boxes ("选择党组织"; callers usually give their own caption).
#pragma once

#include "units/OrgTree.h"

#include <QDialog>
#include <QModelIndex>
#include <vector>

class IUiService;
class QCheckBox;
class QMenu;
class TFastTreeView;
namespace db { class Connection; }

class TfrmChoosePartyOrg : public QDialog {
    Q_OBJECT
public:
    TfrmChoosePartyOrg(db::Connection &connection, IUiService &ui, const QString &scopeCode,
                       QWidget *parent = nullptr);

    // Shows the window through the UI service. several: more than one unit
    // may be ticked; subtree: "级联选择" starts on, so a tick takes the
    // subtree with it. The ticked units in tree order, or none when the user
    // cancelled.
    std::vector<records::TOrgNode> Execute(bool several, bool subtree);
    // The same with a caption, for callers that need no more of the window.
    static std::vector<records::TOrgNode> Choose(db::Connection &connection, IUiService &ui,
                                                 const QString &scopeCode, const QString &caption, bool several,
                                                 bool subtree);

    // The popup's commands on the current node.
    void CheckSubtree();
    void CheckLevel();
    // "确  定": needs a ticked unit.
    void Confirm();

    // The ticked units in tree order.
    std::vector<records::TOrgNode> Ticked() const;

private:
    void setSeveral(bool several);
    // With a single choice a new tick takes the tick from the previous one.
    void keepSingleTick(const QModelIndex &changed);
    void showPopup(const QPoint &pos);
    // The node the popup's commands work on: the current one, when several
    // may be chosen.
    QModelIndex popupNode() const;

    IUiService &m_ui;
    TFastTreeView *m_tree;
    QCheckBox *m_cascade;
    QMenu *m_popup;
    bool m_several = true;
    bool m_adjusting = false;
    QString m_single;
    std::vector<records::TOrgNode> m_result;
};
