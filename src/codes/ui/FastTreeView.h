// A tree view over a TNodeTreeModel: code trees, organisation trees and the
// rights trees with check boxes.
#pragma once

#include "codes/NodeTreeModel.h"

#include <QTreeView>
#include <memory>

class TFastTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TFastTreeView(QWidget *parent = nullptr);
    ~TFastTreeView() override;

    // The view starts with a model of its own; a caller that keeps the tree
    // elsewhere (the picker) hands its model in.
    void SetTreeModel(codes::TNodeTreeModel *model);
    codes::TNodeTreeModel &Tree() const { return *m_tree; }

    QString RootParentId() const { return m_tree->RootParentId; }
    void SetRootParentId(const QString &id) { m_tree->RootParentId = id; }
    codes::TCheckedOption CheckedOption() const { return m_tree->CheckedOption; }
    void SetCheckedOption(const codes::TCheckedOption &option) { m_tree->CheckedOption = option; }

    void AddItem(codes::TNodeDataItem item) { m_tree->AddItem(std::move(item)); }
    void BuildTree() { m_tree->BuildTree(); }
    QModelIndex FindNode(const QString &id) const { return m_tree->FindNode(id); }
    // Expands the way to the node, selects it and scrolls it into view.
    bool LocateNode(const QString &id);
    QString IdAt(int absoluteIndex) const;
    QString KindAt(int absoluteIndex) const;
    QString SelectedId() const;
    void SetNodeChecked(const QModelIndex &node, bool tick) { m_tree->SetNodeChecked(node, tick); }
    bool IsNodeChecked(const QModelIndex &node) const { return m_tree->IsNodeChecked(node); }

    // Whether a point of the viewport lies on a node's check box, icon or
    // text rather than on its branch line or the blank beside it.
    bool IsOnNode(const QPoint &pos) const;

signals:
    // A left double-click that went down on a node itself.
    void NodeDoubleClicked(const QModelIndex &node);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<codes::TNodeTreeModel> m_own;
    codes::TNodeTreeModel *m_tree;
};
