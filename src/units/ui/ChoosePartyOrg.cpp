/*
 * A dialog for ticking organisations in a tree loaded for a scope code; it returns the ticked
 * nodes. Execute sets single or multiple choice, clears the last result and runs the window
 * through the UI service. Confirm fills m_result only when something is ticked, so a cancelled run
 * returns nothing. With a single choice, keepSingleTick follows the tree model's dataChanged and
 * unticks the node ticked before, which it remembers by id in m_single. With several, a context
 * menu ticks a node's subtree or its whole level, and the cascade box switches the tree's
 * automatic ticking of children.
 */
#include "units/ui/ChoosePartyOrg.h"

#include "codes/ui/FastTreeView.h"
#include "platform/UiService.h"
#include "platform/ui/ConfirmRow.h"
#include "units/ui/OrgTreeView.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using codes::TNodeTreeModel;

TfrmChoosePartyOrg::TfrmChoosePartyOrg(db::Connection &connection, IUiService &ui, const QString &scopeCode,
                                       QWidget *parent)
    : QDialog(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("frmChoosePartyOrg"));
    setWindowTitle(QStringLiteral("选择党组织"));

    m_tree = new TFastTreeView(this);
    m_tree->setObjectName(QStringLiteral("tvOrg"));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->SetCheckedOption({false, false, true});
    LoadOrgTree(*m_tree, connection, ui, scopeCode);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmOrg"));
    QAction *subtree = m_popup->addAction(QStringLiteral("选中本节点及下级节点"), this, &TfrmChoosePartyOrg::CheckSubtree);
    subtree->setObjectName(QStringLiteral("actCheckSubtree"));
    QAction *level = m_popup->addAction(QStringLiteral("选中本级所有节点"), this, &TfrmChoosePartyOrg::CheckLevel);
    level->setObjectName(QStringLiteral("actCheckLevel"));

    m_cascade = new QCheckBox(QStringLiteral("级联选择"), this);
    m_cascade->setObjectName(QStringLiteral("cbCascade"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    QPushButton *ok = AddConfirmRow(*this, *layout, m_cascade);

    // Copies the current option and changes only AutoCheckedChildren, so the option's other
    // settings survive the toggle.
    connect(m_cascade, &QCheckBox::toggled, this, [this](bool on) {
        codes::TCheckedOption option = m_tree->CheckedOption();
        option.AutoCheckedChildren = on;
        m_tree->SetCheckedOption(option);
    });
    // Connected after LoadOrgTree has filled the tree, so ticks made while loading never reach
    // keepSingleTick.
    connect(&m_tree->Tree(), &TNodeTreeModel::dataChanged, this,
            [this](const QModelIndex &changed) { keepSingleTick(changed); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, &TfrmChoosePartyOrg::showPopup);
    connect(ok, &QPushButton::clicked, this, &TfrmChoosePartyOrg::Confirm);
    resize(380, 480);
}

std::vector<records::TOrgNode> TfrmChoosePartyOrg::Execute(bool several, bool subtree)
{
    setSeveral(several);
    // The subtree flag counts only with several; a single choice always starts with cascading off.
    m_cascade->setChecked(several && subtree);
    // Cleared so a cancelled run returns nothing even when the same window is run again.
    m_result.clear();
    // The return value is ignored: the result depends only on m_result, which only Confirm sets.
    m_ui.execWindow(*this);
    return m_result;
}

std::vector<records::TOrgNode> TfrmChoosePartyOrg::Choose(db::Connection &connection, IUiService &ui,
                                                          const QString &scopeCode, const QString &caption,
                                                          bool several, bool subtree)
{
    TfrmChoosePartyOrg window(connection, ui, scopeCode);
    if (!caption.isEmpty())
        window.setWindowTitle(caption);
    return window.Execute(several, subtree);
}

void TfrmChoosePartyOrg::setSeveral(bool several)
{
    m_several = several;
    // Ticking a family at once makes sense only where several may be chosen.
    m_cascade->setVisible(several);
    // The popup's commands are also guarded in popupNode, which gives an invalid index with a
    // single choice, so calling them directly then does nothing.
    for (QAction *action : m_popup->actions())
        action->setEnabled(several);
}

QModelIndex TfrmChoosePartyOrg::popupNode() const
{
    return m_several ? m_tree->currentIndex() : QModelIndex();
}

void TfrmChoosePartyOrg::CheckSubtree()
{
    const QModelIndex node = popupNode();
    if (!node.isValid())
        return;
    TNodeTreeModel &tree = m_tree->Tree();
    // Saves the option and turns on AutoCheckedChildren just for this call, so one tick takes the
    // subtree. The saved option is then put back, and the cascade box's setting is unchanged.
    const codes::TCheckedOption option = tree.CheckedOption;
    tree.CheckedOption.AutoCheckedChildren = true;
    tree.SetNodeChecked(node, true);
    tree.CheckedOption = option;
    m_tree->expand(node);
}

void TfrmChoosePartyOrg::CheckLevel()
{
    const QModelIndex node = popupNode();
    if (!node.isValid())
        return;
    TNodeTreeModel &tree = m_tree->Tree();
    const QModelIndex parent = node.parent();
    // Walks every child of the node's parent, the node included; for a top-level node the parent
    // is the invalid index, so the whole top level is ticked.
    for (int row = 0; row < tree.rowCount(parent); ++row)
        tree.SetNodeChecked(tree.index(row, 0, parent), true);
}

void TfrmChoosePartyOrg::Confirm()
{
    std::vector<records::TOrgNode> ticked = Ticked();
    // With nothing ticked the message is shown and the window stays open.
    if (ticked.empty()) {
        m_ui.information(QStringLiteral("请选择一个党组织！"));
        return;
    }
    m_result = std::move(ticked);
    accept();
}

std::vector<records::TOrgNode> TfrmChoosePartyOrg::Ticked() const
{
    const TNodeTreeModel &tree = m_tree->Tree();
    std::vector<records::TOrgNode> ticked;
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const QModelIndex node = tree.NodeAt(i);
        if (!tree.IsNodeChecked(node))
            continue;
        const codes::TNodeDataItem &item = tree.Item(node);
        ticked.push_back({item.ID, item.ParentID, item.Text, item.Kind});
    }
    return ticked;
}

void TfrmChoosePartyOrg::keepSingleTick(const QModelIndex &changed)
{
    TNodeTreeModel &tree = m_tree->Tree();
    // Nothing to do with several choices, for an untick, or for the change this method makes
    // itself while m_adjusting is set.
    if (m_several || m_adjusting || !tree.IsNodeChecked(changed))
        return;
    const QString id = tree.Id(changed);
    // Ticking the node that is already the single choice again changes nothing.
    if (id == m_single)
        return;
    // Unticking the previous node emits dataChanged again; m_adjusting makes that nested call
    // return at once. When no node is found for m_single, nothing is unticked.
    m_adjusting = true;
    if (const QModelIndex previous = tree.FindNode(m_single); previous.isValid())
        tree.SetNodeChecked(previous, false);
    m_adjusting = false;
    m_single = id;
}

void TfrmChoosePartyOrg::showPopup(const QPoint &pos)
{
    const QModelIndex node = m_tree->indexAt(pos);
    if (!node.isValid())
        return;
    // Makes the clicked node current, because popupNode and the popup's commands work on the
    // current index.
    m_tree->setCurrentIndex(node);
    // The position comes in viewport coordinates, as indexAt expects, so it is mapped from the
    // viewport to place the menu.
    m_popup->popup(m_tree->viewport()->mapToGlobal(pos));
}
