/*
 * Shows the transfer register as four tab pages built in kTabs order, so a page's index equals its
 * int(TTransferTab), which indexes m_lists and m_rows. A tab's rows are read into m_rows and shown
 * as unchecked items, each carrying its row key under KeyRole. A command receives the ticked rows,
 * mapped back from items to m_rows by key. apply then drops the items the result reports removed
 * and reloads the tab when rows changed elsewhere. Prepare loads the first tab; the constructor
 * loads nothing.
 */
#include "membership/ui/TransferInfoList.h"

#include "platform/AppError.h"
#include "platform/UiService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <span>

using namespace workflows;

namespace {

// Role of column 0 that holds row.key, the only link from an item back to its row in m_rows.
constexpr int KeyRole = Qt::UserRole;

struct TColumn {
    const char *caption;
    int width;
};

// Each caption array matches, in order and count, the cells cellsOf builds for its tabs.
const TColumn kColumns[] = {{"姓  名", 90}, {"转移时间", 90}, {"转出党组织", 240}, {"转入党组织", 240}};
const TColumn kCompletedColumns[] = {
    {"姓  名", 80}, {"转出时间", 80}, {"转出党组织", 210}, {"转入时间", 80}, {"转入党组织", 210}};

// Completed rows get five cells, with receiveDate between the two organisations. Every other tab
// gets four.
QStringList cellsOf(TTransferTab tab, const TTransferRow &row)
{
    if (tab == TTransferTab::Completed)
        return {row.name, row.outDate, row.SendingText(), row.receiveDate, row.ReceivingText()};
    return {row.name, row.outDate, row.SendingText(), row.ReceivingText()};
}

// The order must follow the enum's values, because the tab index is cast straight back to
// TTransferTab and used to index m_lists.
const TTransferTab kTabs[] = {TTransferTab::Out, TTransferTab::In, TTransferTab::Refused, TTransferTab::Completed};

} // namespace

// The pages are added before currentChanged is connected. Adding the first page makes it current,
// and that emission therefore reads nothing during construction.
TfrmTransferInfoList::TfrmTransferInfoList(
    db::Connection &connection, IUiService &ui, const TTransferUser &user, TPlacement placement, QWidget *parent)
    : QDialog(parent), m_ui(ui), m_commands(connection, ui, user, std::move(placement))
{
    setObjectName(QStringLiteral("frmTransferInfoList"));
    setWindowTitle(QStringLiteral("组织关系转接信息列表"));
    resize(720, 420);
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    for (TTransferTab tab : kTabs)
        m_tabs->addTab(buildTab(tab), TabCaption(tab));
    layout->addWidget(m_tabs);
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // Every switch re-reads the tab. A failed read goes through svc::Guarded to the UI service and
    // does not leave the slot.
    connect(m_tabs, &QTabWidget::currentChanged, this,
        [this](int index) { svc::Guarded(m_ui, [&] { LoadTab(TTransferTab(index)); }); });
}

// The button is a child of the page, which is how buildTab later finds it and lays it out.
QPushButton *TfrmTransferInfoList::button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QWidget *TfrmTransferInfoList::buildTab(TTransferTab tab)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Tab%1").arg(int(tab)));
    auto *layout = new QVBoxLayout(page);
    auto *list = new QTreeWidget(page);
    list->setObjectName(QStringLiteral("List%1").arg(int(tab)));
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Grid lines; a style sheet for the items also has to name the selection's colours.
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                       "border-bottom: 1px solid #d0d0d0; }"
                                       "QTreeView::item:selected { background: palette(highlight); "
                                       "color: palette(highlighted-text); }"));
    QStringList captions;
    // Completed uses the five-column set; the other three tabs share the four-column one.
    const auto columns = tab == TTransferTab::Completed ? std::span<const TColumn>(kCompletedColumns)
                                                        : std::span<const TColumn>(kColumns);
    for (const TColumn &column : columns)
        captions << QString::fromUtf8(column.caption);
    list->setHeaderLabels(captions);
    for (int i = 0; i < int(columns.size()); ++i)
        list->setColumnWidth(i, columns[i].width);
    // A click anywhere on the row toggles its check (the items' own check
    // boxes are not user-checkable, so a click on the box toggles once too).
    connect(list, &QTreeWidget::itemClicked, list, [](QTreeWidgetItem *item, int) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    m_lists[int(tab)] = list;
    layout->addWidget(list);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Wraps a command in a slot that runs it under svc::Guarded, so a thrown check or database
    // error is shown rather than escaping the click.
    const auto guarded = [this](auto work) { return [this, work] { svc::Guarded(m_ui, work); }; };
    switch (tab) {
    case TTransferTab::Out:
        connect(button(page, QStringLiteral("ButtonApproveOut"), QStringLiteral("同意转出")), &QPushButton::clicked,
            this, guarded([this] { ApproveOut(); }));
        connect(button(page, QStringLiteral("ButtonRefuseOut"), QStringLiteral("拒绝转出")), &QPushButton::clicked,
            this, guarded([this] { RefuseOut(); }));
        break;
    case TTransferTab::In:
        connect(button(page, QStringLiteral("ButtonAcceptIn"), QStringLiteral("同意接收")), &QPushButton::clicked, this,
            guarded([this] { AcceptIn(); }));
        connect(button(page, QStringLiteral("ButtonRefuseIn"), QStringLiteral("拒绝接收")), &QPushButton::clicked, this,
            guarded([this] { RefuseIn(); }));
        break;
    case TTransferTab::Refused:
    // Refused and Completed share the same two delete buttons; the captured tab tells Delete which
    // list and rows to use.
    case TTransferTab::Completed:
        connect(button(page, QStringLiteral("ButtonDelete%1").arg(int(tab)), QStringLiteral("删  除")),
            &QPushButton::clicked, this, guarded([this, tab] { Delete(tab, false); }));
        connect(button(page, QStringLiteral("ButtonDeleteAll%1").arg(int(tab)), QStringLiteral("全部删除")),
            &QPushButton::clicked, this, guarded([this, tab] { Delete(tab, true); }));
        break;
    }
    // Only the page's buttons are direct QPushButton children, and they are picked up in the order
    // they were created.
    for (QPushButton *b : page->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        buttons->addWidget(b);
    layout->addLayout(buttons);
    return page;
}

// The permission check runs against the register before any row is read. On success the Out tab is
// shown and loaded.
bool TfrmTransferInfoList::Prepare()
{
    if (!m_commands.Register().IsManagingUnit(m_commands.User().unit)) {
        m_ui.information(QStringLiteral("没有权限使用此项功能！"));
        return false;
    }
    // Right after construction Out is already current, and ShowTab covers that case by loading it
    // directly.
    ShowTab(TTransferTab::Out);
    return true;
}

bool TfrmTransferInfoList::Open()
{
    if (!Prepare())
        return false;
    // m_changed has collected every command's changedSomething while the dialog was open.
    m_ui.execWindow(*this);
    return m_changed;
}

// setCurrentIndex emits currentChanged only when the index actually moves. This branch keeps a
// single read in both cases.
void TfrmTransferInfoList::ShowTab(TTransferTab tab)
{
    if (m_tabs->currentIndex() == int(tab))
        LoadTab(tab);
    else
        m_tabs->setCurrentIndex(int(tab)); // loads through currentChanged
}

// Replaces m_rows for the tab and rebuilds every item, which also unticks all rows. Removing
// ItemIsUserCheckable leaves the itemClicked handler as the only thing that toggles a check.
void TfrmTransferInfoList::LoadTab(TTransferTab tab)
{
    QTreeWidget *list = m_lists[int(tab)];
    list->clear();
    m_rows[int(tab)] = m_commands.Register().ReadTab(tab, m_commands.User());
    for (const TTransferRow &row : m_rows[int(tab)]) {
        auto *item = new QTreeWidgetItem(list, cellsOf(tab, row));
        item->setData(0, KeyRole, row.key);
        item->setCheckState(0, Qt::Unchecked);
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
}

// Walks the items in display order and collects the m_rows entries with the item's key. With three
// items and only the second ticked, the result holds one row. With tickedOnly false it holds all
// three. Rows whose items apply deleted stay in m_rows but are no longer returned.
std::vector<TTransferRow> TfrmTransferInfoList::rows(TTransferTab tab, bool tickedOnly) const
{
    std::vector<TTransferRow> result;
    const QTreeWidget *list = m_lists[int(tab)];
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        if (tickedOnly && item->checkState(0) != Qt::Checked)
            continue;
        const QString key = item->data(0, KeyRole).toString();
        for (const TTransferRow &row : m_rows[int(tab)])
            if (row.key == key)
                result.push_back(row);
    }
    return result;
}

// m_changed only ever turns true here; it never goes back to false.
void TfrmTransferInfoList::apply(TTransferTab tab, const TCommandResult &result)
{
    m_changed = m_changed || result.changedSomething;
    QTreeWidget *list = m_lists[int(tab)];
    // The loop runs backwards so that taking an item shifts only indices already visited. Removing
    // index 1 of three leaves index 0 still to check, unchanged.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        if (result.removed.contains(list->topLevelItem(i)->data(0, KeyRole).toString()))
            delete list->takeTopLevelItem(i);
    }
    // Rows another client moved on show their present state.
    if (!result.changed.isEmpty())
        LoadTab(tab);
}

// Sends only the ticked rows of the Out tab.
void TfrmTransferInfoList::ApproveOut()
{
    apply(TTransferTab::Out, m_commands.ApproveOut(rows(TTransferTab::Out, true)));
}

void TfrmTransferInfoList::RefuseOut()
{
    // Refusing an outgoing transfer is a dismiss command of kind RefuseOut on the ticked Out rows.
    apply(TTransferTab::Out,
        m_commands.Dismiss(TTransferTab::Out, TDismissCommand::RefuseOut, rows(TTransferTab::Out, true)));
}

void TfrmTransferInfoList::AcceptIn() { apply(TTransferTab::In, m_commands.AcceptIn(rows(TTransferTab::In, true))); }

void TfrmTransferInfoList::RefuseIn() { apply(TTransferTab::In, m_commands.RefuseIn(rows(TTransferTab::In, true))); }

// With all set, every shown row goes with DeleteAll. Otherwise only the ticked rows go, with
// Delete.
void TfrmTransferInfoList::Delete(TTransferTab tab, bool all)
{
    apply(tab, m_commands.Dismiss(tab, all ? TDismissCommand::DeleteAll : TDismissCommand::Delete, rows(tab, !all)));
}
