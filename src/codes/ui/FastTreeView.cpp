/*
 * Shows a TNodeTreeModel in a single-column tree that either owns its model or displays one handed
 * in. Id lookups and checks are forwarded to whichever model is current. A left double-click on a
 * node itself, or Enter on the current node, emits NodeDoubleClicked.
 */
#include "codes/ui/FastTreeView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

TFastTreeView::TFastTreeView(QWidget *parent)
    : QTreeView(parent), m_own(std::make_unique<codes::TNodeTreeModel>()), m_tree(m_own.get())
{
    setHeaderHidden(true);
    setUniformRowHeights(true); // keeps trees of thousands of units quick to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setModel(m_tree);
}

TFastTreeView::~TFastTreeView() = default;

void TFastTreeView::SetTreeModel(codes::TNodeTreeModel *model)
{
    // A null model falls back to the view's own, which m_own keeps alive for the whole life of the
    // view.
    m_tree = model ? model : m_own.get();
    setModel(m_tree);
}

bool TFastTreeView::LocateNode(const QString &id)
{
    const QModelIndex node = FindNode(id);
    if (!node.isValid())
        return false;
    // Every ancestor is expanded first; otherwise the selected node would stay inside a collapsed
    // branch and scrollTo could not show it.
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
        expand(p);
    setCurrentIndex(node);
    scrollTo(node);
    return true;
}

QString TFastTreeView::IdAt(int absoluteIndex) const
{
    const QModelIndex node = m_tree->NodeAt(absoluteIndex);
    return node.isValid() ? m_tree->Id(node) : QString();
}

QString TFastTreeView::KindAt(int absoluteIndex) const
{
    const QModelIndex node = m_tree->NodeAt(absoluteIndex);
    return node.isValid() ? m_tree->Kind(node) : QString();
}

QString TFastTreeView::SelectedId() const
{
    const QModelIndex node = currentIndex();
    return node.isValid() ? m_tree->Id(node) : QString();
}

bool TFastTreeView::IsOnNode(const QPoint &pos) const
{
    const QModelIndex node = indexAt(pos);
    if (!node.isValid())
        return false;
    QRect area = visualRect(node);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // visualRect stretches to the column's right edge; cutting it to the delegate's size hint
    // leaves the blank to the right of the text outside the node.
    area.setWidth(std::min(area.width(), itemDelegateForIndex(node)->sizeHint(option, node).width()));
    return area.contains(pos);
}

void TFastTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && IsOnNode(pos))
        emit NodeDoubleClicked(indexAt(pos));
}

void TFastTreeView::keyPressEvent(QKeyEvent *event)
{
    // Enter on the selected node does what a double-click on it does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit NodeDoubleClicked(currentIndex());
        // Returning here consumes Enter, so the base view does not also act on it.
        return;
    }
    QTreeView::keyPressEvent(event);
}
