#include "codes/ui/FmCodeName.h"

#include "codes/ui/FastTreeView.h"
#include "platform/Database.h"
#include "platform/UiService.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

TFmCodeName::TFmCodeName(codes::TCodeTables &tables, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_picker(tables), m_ui(ui), m_view(new TFastTreeView(this))
{
    setObjectName(QStringLiteral("FmCodeName"));
    m_view->setObjectName(QStringLiteral("TreeCode"));
    m_view->SetTreeModel(&m_picker.Tree());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(DesignWidth, DesignHeight);
    connect(m_view, &TFastTreeView::NodeDoubleClicked, this, &TFmCodeName::Pick);
}

bool TFmCodeName::Prepare(const QString &currentCode, const QString &table, bool allowGrouping,
                          const QString &filter, const QString &caption, const QString &itemName, int rightEdge)
{
    m_picked = false;
    m_code.clear();
    m_rightEdge = rightEdge;
    try {
        m_picker.Open(table, itemName, filter, allowGrouping, currentCode);
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_ui, error);
        return false;
    }
    const codes::TNodeTreeModel &tree = m_picker.Tree();
    if (tree.NodeCount() > 1 && tree.NodeAt(1).parent() == tree.NodeAt(0))
        m_view->expand(tree.NodeAt(0));
    setWindowTitle(caption);
    m_view->LocateNode(currentCode);
    return true;
}

bool TFmCodeName::SelectCode(const QString &currentCode, const QString &table, bool allowGrouping,
                             const QString &filter, const QString &caption, const QString &itemName, int rightEdge)
{
    if (!Prepare(currentCode, table, allowGrouping, filter, caption, itemName, rightEdge))
        return false;
    exec();
    return m_picked;
}

bool TFmCodeName::Pick(const QModelIndex &node)
{
    if (!m_picker.CanPick(node))
        return false;
    m_code = m_picker.Tree().Id(node);
    m_picked = true;
    accept();
    return true;
}

void TFmCodeName::showEvent(QShowEvent *event)
{
    // Design size, widened so that long names need no horizontal scrolling.
    resize(DesignWidth, DesignHeight);
    m_view->resizeColumnToContents(0);
    const int overflow = m_view->header()->sectionSize(0) - m_view->viewport()->width();
    if (overflow > 0)
        resize(DesignWidth + overflow + m_view->verticalScrollBar()->sizeHint().width(), DesignHeight);
    if (m_rightEdge >= 0)
        move(std::max(0, m_rightEdge - width()), y());
    QDialog::showEvent(event);
}
