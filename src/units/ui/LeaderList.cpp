/*
 * Shows the candidates it is given, one checkable row each, and returns the ticked ones. Each row
 * keeps its candidate's index in the vector under Qt::UserRole. Ticked reads that index back, so
 * it does not rely on a row's position. Confirm closes the window with whatever is ticked,
 * possibly nothing.
 */
#include "units/ui/LeaderList.h"

#include "platform/UiService.h"
#include "platform/ui/ConfirmRow.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmLeaderList::TfrmLeaderList(std::vector<records::TLeaderCandidate> candidates, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_candidates(std::move(candidates)), m_ui(ui)
{
    setObjectName(QStringLiteral("frmLeaderList"));
    setWindowTitle(QStringLiteral("班子成员列表"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvLeader"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("人员姓名"), QStringLiteral("职务名称"), QStringLiteral("职务级别")});
    for (size_t i = 0; i < m_candidates.size(); ++i) {
        const records::TLeaderCandidate &c = m_candidates[i];
        auto *row = new QTreeWidgetItem(m_list, {c.name, c.postName, c.rankName});
        // The candidate's index, read back by Ticked.
        row->setData(0, Qt::UserRole, int(i));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
    }
    m_list->header()->resizeSection(0, 140);
    m_list->header()->resizeSection(1, 160);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    connect(AddConfirmRow(*this, *layout), &QPushButton::clicked, this, &TfrmLeaderList::Confirm);
    resize(460, 360);
}

std::vector<records::TLeaderCandidate> TfrmLeaderList::Execute()
{
    // Cleared so a cancelled run returns no candidates.
    m_result.clear();
    m_ui.execWindow(*this);
    return m_result;
}

void TfrmLeaderList::Confirm()
{
    // Nothing ticked is accepted too; the caller then gets an empty list, the same as on cancel.
    m_result = Ticked();
    accept();
}

std::vector<records::TLeaderCandidate> TfrmLeaderList::Ticked() const
{
    std::vector<records::TLeaderCandidate> ticked;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = m_list->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            ticked.push_back(m_candidates[size_t(row->data(0, Qt::UserRole).toInt())]);
    }
    return ticked;
}
