/*
 * Shows the scope's unit tree beside a checkable member list. Selecting or clicking a node runs
 * ShowUnit, which refills the list from records::ReadUnitMembers and stores each member's id under
 * Qt::UserRole. The select-all box and the confirm button act on that list. Confirm refuses with a
 * message when nothing is ticked; otherwise it stores the ticked ids in m_result and accepts.
 * Execute returns m_result after the UI service has run the window.
 */
#include "units/ui/ShowPartyMember.h"

#include "codes/ui/FastTreeView.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "platform/ui/ConfirmRow.h"
#include "units/OrgTree.h"
#include "units/ui/OrgTreeView.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TfrmShowPartyMember::TfrmShowPartyMember(db::Connection &connection, IUiService &ui, const QString &scopeCode,
                                         QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui)
{
    setObjectName(QStringLiteral("frmShowPartyMember"));
    setWindowTitle(QStringLiteral("选择党员"));

    auto *split = new QSplitter(this);
    m_tree = new TFastTreeView(split);
    m_tree->setObjectName(QStringLiteral("tvOrg"));
    m_members = new QListWidget(split);
    m_members->setObjectName(QStringLiteral("lvMember"));
    // Extra width is shared three to two: the tree gets three parts for every two the list gets.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    m_all = new QCheckBox(QStringLiteral("全选"), this);
    m_all->setObjectName(QStringLiteral("cbSelectAll"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);
    QPushButton *ok = AddConfirmRow(*this, *layout, m_all);

    // A click on the node already selected lists it again, as a new selection does.
    connect(m_tree, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &node) { ShowUnit(m_tree->Tree().Id(node)); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &node) { ShowUnit(node.isValid() ? m_tree->Tree().Id(node) : QString()); });
    connect(m_all, &QCheckBox::clicked, this, &TfrmShowPartyMember::TickAll);
    connect(ok, &QPushButton::clicked, this, &TfrmShowPartyMember::Confirm);

    // Selecting the first node fires currentChanged, so the top unit's members are listed at once.
    // If loading failed or the tree is empty, nothing is selected and the list stays empty.
    if (LoadOrgTree(*m_tree, connection, ui, scopeCode) && m_tree->Tree().NodeCount() > 0)
        m_tree->LocateNode(m_tree->IdAt(0));
    resize(620, 460);
}

QStringList TfrmShowPartyMember::Execute()
{
    // Cleared so a cancelled window returns an empty list, even after an earlier confirmed run.
    m_result.clear();
    m_ui.execWindow(*this);
    return m_result;
}

void TfrmShowPartyMember::ShowUnit(const QString &unitCode)
{
    m_members->clear();
    // A new list starts with nothing ticked, so the select-all box must not claim otherwise.
    m_all->setChecked(false);
    // An empty code comes from a cleared selection; the list is left empty without a query.
    if (unitCode.isEmpty())
        return;
    try {
        for (const records::TUnitMember &member : records::ReadUnitMembers(m_connection, unitCode)) {
            auto *row = new QListWidgetItem(member.name, m_members);
            row->setData(Qt::UserRole, member.id);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(Qt::Unchecked);
        }
    } catch (const svc::TAppError &error) {
        // A failed read leaves the already cleared list empty, and the error is reported.
        svc::ShowError(m_ui, error);
    }
}

void TfrmShowPartyMember::TickAll(bool tick)
{
    // Setting the box here keeps it in step when TickAll is called directly rather than by a click
    // on the box.
    m_all->setChecked(tick);
    for (int i = 0; i < m_members->count(); ++i)
        m_members->item(i)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
}

void TfrmShowPartyMember::Confirm()
{
    QStringList ticked = Ticked();
    if (ticked.isEmpty()) {
        m_ui.information(QStringLiteral("请至少选择列表中的1个人员！"));
        return;
    }
    m_result = std::move(ticked);
    accept();
}

QStringList TfrmShowPartyMember::Ticked() const
{
    QStringList ticked;
    for (int i = 0; i < m_members->count(); ++i) {
        if (m_members->item(i)->checkState() == Qt::Checked)
            ticked << m_members->item(i)->data(Qt::UserRole).toString();
    }
    return ticked;
}
