/*
 * Builds a modal picker dialog around a TCodePicker, whose tree the TFastTreeView displays.
 * Prepare opens the table's codes through the picker and locates the current code, and SelectCode
 * then runs the window through the UI service. Pick accepts only nodes the picker allows and
 * stores their id as the result. The search box selects the first code the typed text fits, and
 * showEvent sizes the window to the tree before it appears.
 */
#include "codes/ui/FmCodeName.h"

#include "codes/ui/FastTreeView.h"
#include "platform/Database.h"
#include "platform/UiService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <QVBoxLayout>

TFmCodeName::TFmCodeName(codes::TCodeTables &tables, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_picker(tables), m_ui(ui), m_view(new TFastTreeView(this))
{
    setObjectName(QStringLiteral("FmCodeName"));
    m_view->setObjectName(QStringLiteral("TreeCode"));
    m_view->SetTreeModel(&m_picker.Tree());
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("SearchBox"));
    m_search->setPlaceholderText(QStringLiteral("输入代码、名称或拼音简码查找"));
    m_search->setClearButtonEnabled(true);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_search);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    resize(DesignWidth, DesignHeight);
    connect(m_view, &TFastTreeView::NodeDoubleClicked, this, &TFmCodeName::Pick);
    connect(m_search, &QLineEdit::textEdited, this, &TFmCodeName::Find);
    // Enter in the search box picks the node found.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Pick(m_view->currentIndex()); });
    connect(ok, &QPushButton::clicked, this, [this] { Pick(m_view->currentIndex()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFmCodeName::Find(const QString &text)
{
    const std::vector<int> rows = m_picker.List().MatchesOfTyped(text);
    // Only the first match is located; when its code has no node in the tree, LocateNode returns
    // false.
    return !rows.empty() && m_view->LocateNode(m_picker.List().At(rows.front()).Code);
}

bool TFmCodeName::Prepare(const QString &currentCode, const QString &table, bool allowGrouping,
                          const QString &filter, const QString &caption, const QString &itemName, int rightEdge)
{
    // Results of an earlier showing are cleared first, so a cancelled or failed call reports
    // nothing picked.
    m_picked = false;
    m_code.clear();
    m_search->clear();
    m_rightEdge = rightEdge;
    try {
        m_picker.Open(table, itemName, filter, allowGrouping, currentCode);
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_ui, error);
        return false;
    }
    const codes::TNodeTreeModel &tree = m_picker.Tree();
    // When the second node is a child of the first, the first node is expanded so that its
    // children show on opening.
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
    m_ui.execWindow(*this);
    return m_picked;
}

bool TFmCodeName::Pick(const QModelIndex &node)
{
    if (!m_picker.CanPick(node))
        return false;
    // The code and the flag are set before accept, so they are ready once the window has closed.
    m_code = m_picker.Tree().Id(node);
    m_picked = true;
    accept();
    return true;
}

void TFmCodeName::showEvent(QShowEvent *event)
{
    // Design size, lower for a short list, widened so that long names need
    // no horizontal scrolling.
    resize(DesignWidth, DesignHeight);
    layout()->activate();
    const int rowHeight = std::max(1, m_view->sizeHintForRow(0));
    // At the design size, whatever height the view does not get belongs to the search box, the
    // buttons and the margins. For example, 10 nodes of 20 pixels with 60 of chrome give
    // 10*20+60+8 = 268, while 3 nodes give 128, which is raised to the MinimumHeight of 220.
    const int chrome = DesignHeight - m_view->height();
    const int height = std::clamp(m_picker.Tree().NodeCount() * rowHeight + chrome + 8, MinimumHeight, DesignHeight);
    resize(DesignWidth, height);
    m_view->resizeColumnToContents(0);
    // This is the width by which the widest name exceeds the visible area; the window grows by it
    // plus the width of a vertical scroll bar.
    const int overflow = m_view->header()->sectionSize(0) - m_view->viewport()->width();
    if (overflow > 0)
        resize(DesignWidth + overflow + m_view->verticalScrollBar()->sizeHint().width(), height);
    if (m_rightEdge >= 0)
        move(std::max(0, m_rightEdge - width()), y());
    QDialog::showEvent(event);
    // Typing searches at once; the tree is a Tab away.
    m_search->setFocus(Qt::ActiveWindowFocusReason);
}
