/*
 * Runs a wizard that transfers chosen persons out of their units, either as a file package or
 * through the network to a receiving unit. Names move between a unit's available list and the
 * chosen list, which may gather persons of several units. A networked member transfer then passes
 * the way page and, for the network, the receiver page; every path fills the data page, and the
 * file path ends on the folder page. Visited pages stack in m_path for Prior. Prepare resets
 * everything before each showing, and confirm checks the input with TComeOut before transfer sends
 * only the pending persons.
 */
#include "membership/ui/ComeOutWindow.h"
#include "membership/ui/WizardFrame.h"

#include "codes/ui/FastTreeView.h"
#include "membership/ui/CodeNameBox.h"
#include "platform/AppError.h"
#include "platform/UiService.h"
#include "units/ui/OrgTreeView.h"

#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using workflows::IsNetworked;
using workflows::TComeOut;
using workflows::TTransferPerson;
using workflows::TTransferWay;

namespace {

// A flat one-column name list; its rows map by index onto m_available or m_chosen.
QTreeWidget *nameList(const QString &name, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("姓名")});
    list->setColumnWidth(0, 101);
    return list;
}

// Shows the names and makes the row current, or the last row when the
// list got shorter.
void showNames(QTreeWidget &list, const QStringList &names, int current)
{
    // Example: current 4 with three names selects row 2; current -1 selects nothing.
    list.clear();
    for (const QString &name : names)
        new QTreeWidgetItem(&list, {name});
    if (list.topLevelItemCount() > 0 && current >= 0)
        list.setCurrentItem(list.topLevelItem(std::min(current, list.topLevelItemCount() - 1)));
}

int currentRow(const QTreeWidget &list)
{
    QTreeWidgetItem *item = list.currentItem();
    // Gives -1 also when the current item is not selected, so a deselected row does not count for
    // a move.
    return item && item->isSelected() ? list.indexOfTopLevelItem(item) : -1;
}

QLineEdit *digitsEdit(const QString &name, int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Only digits up to maxLength can be typed, empty text included; whether the value makes sense
    // is left to TComeOut's checks.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    edit->setMaxLength(maxLength);
    edit->setMaximumWidth(120);
    return edit;
}

} // namespace

TfrmComeOut::TfrmComeOut(const TTransferWindowContext &context, QWidget *parent)
    : QDialog(parent), m_context(context), m_comeOut(context.connection, context.views)
{
    setObjectName(QStringLiteral("frmComeOut"));
    const TWizardFrame frame = MakeWizardFrame(*this);
    m_heading = frame.heading;
    m_pages = frame.pages;
    // The order in which pages are added is the index that showPage sets from a Page value, so the
    // two must stay in step.
    m_pages->addWidget(buildChoosePage());
    m_pages->addWidget(buildDataPage());
    m_pages->addWidget(buildFolderPage());
    m_pages->addWidget(buildWayPage());
    m_pages->addWidget(buildReceiverPage());

    m_letter = WizardButton(QStringLiteral("介绍信"), QStringLiteral("BtnLetter"), this);
    m_card = WizardButton(QStringLiteral("党员卡片"), QStringLiteral("BtnCard"), this);
    m_prior = WizardButton(QStringLiteral("上一步"), QStringLiteral("BtnPrior"), this);
    m_next = WizardButton(QStringLiteral("下一步"), QStringLiteral("BtnNext"), this);
    m_cancel = WizardButton(QStringLiteral("取  消"), QStringLiteral("BtnCancel"), this);
    // Wraps a step so that it runs through svc::Guarded with the window's ui service.
    const auto guarded = [this](auto work) { return [this, work] { svc::Guarded(m_context.ui, work); }; };
    connect(m_letter, &QPushButton::clicked, this, [this] { letterNote(QStringLiteral("打印组织关系介绍信")); });
    connect(m_card, &QPushButton::clicked, this, [this] { letterNote(QStringLiteral("打印党员卡片")); });
    connect(m_prior, &QPushButton::clicked, this, guarded([this] { Prior(); }));
    connect(m_next, &QPushButton::clicked, this, guarded([this] { Next(); }));
    // Cancel only closes the window: Open still returns true when a person was already transferred
    // in this window.
    connect(m_cancel, &QPushButton::clicked, this, &TfrmComeOut::reject);
    LayOutWizard(*this, frame, {m_letter, m_card}, {m_prior, m_next, m_cancel});
    resize(640, 420);
}

QWidget *TfrmComeOut::buildChoosePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageChoose"));
    auto *units = new QGroupBox(QStringLiteral("选择党组织"), page);
    m_tree = new TFastTreeView(units);
    m_tree->setObjectName(QStringLiteral("TreeOrg"));
    (new QVBoxLayout(units))->addWidget(m_tree);

    m_availableBox = new QGroupBox(page);
    m_availableList = nameList(QStringLiteral("ListAvailable"), m_availableBox);
    (new QVBoxLayout(m_availableBox))->addWidget(m_availableList);
    m_chosenBox = new QGroupBox(page);
    m_chosenList = nameList(QStringLiteral("ListChosen"), m_chosenBox);
    (new QVBoxLayout(m_chosenBox))->addWidget(m_chosenList);

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    const auto guarded = [this](auto work) { return [this, work] { svc::Guarded(m_context.ui, work); }; };
    // Holds the caption, object name and member function of each move button; the pointer is
    // copied per entry, so each lambda keeps its own.
    const struct {
        const char *caption;
        const char *name;
        void (TfrmComeOut::*work)();
    } buttons[] = {{">", "BtnAdd", &TfrmComeOut::AddCurrent}, {">>", "BtnAddAll", &TfrmComeOut::AddAll},
        {"<", "BtnRemove", &TfrmComeOut::RemoveCurrent}, {"<<", "BtnRemoveAll", &TfrmComeOut::RemoveAll}};
    for (const auto &entry : buttons) {
        QPushButton *b = WizardButton(QString::fromLatin1(entry.caption), QString::fromLatin1(entry.name), page);
        b->setFixedWidth(40);
        const auto work = entry.work;
        connect(b, &QPushButton::clicked, this, guarded([this, work] { (this->*work)(); }));
        moves->addWidget(b);
    }
    moves->addStretch();

    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(units, 3);
    layout->addWidget(m_availableBox, 2);
    layout->addLayout(moves);
    layout->addWidget(m_chosenBox, 2);

    // Mouse or keyboard: the unit that becomes current lists its persons.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &node) {
        // An invalid node shows no unit, which empties the available list but keeps the chosen
        // persons.
        svc::Guarded(m_context.ui, [&] { ShowUnit(node.isValid() ? m_tree->Tree().Id(node) : QString()); });
    });
    connect(m_availableList, &QTreeWidget::itemDoubleClicked, this, guarded([this] { AddCurrent(); }));
    // Double-clicking a name moves it, as the single-arrow buttons do.
    connect(m_chosenList, &QTreeWidget::itemDoubleClicked, this, guarded([this] { RemoveCurrent(); }));
    return page;
}

QWidget *TfrmComeOut::buildDataPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageData"));
    auto *group = new QGroupBox(QStringLiteral("转出信息"), page);
    auto *form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(10);
    m_type = new TCodeNameBox(group);
    m_type->setObjectName(QStringLiteral("EditType"));
    m_type->Edit()->setObjectName(QStringLiteral("EditTypeText"));
    m_type->Button()->setObjectName(QStringLiteral("EditTypeButton"));
    form->addRow(QStringLiteral("转离党支部变动类别"), m_type);
    // Takes eight digits; Prepare fills it with today's date as yyyyMMdd.
    m_date = digitsEdit(QStringLiteral("EditDate"), 8, group);
    form->addRow(QStringLiteral("转离党支部日期"), m_date);
    m_newUnit = new QLineEdit(group);
    m_newUnit->setObjectName(QStringLiteral("EditNewUnit"));
    form->addRow(QStringLiteral("转往新单位党组织名称"), m_newUnit);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
    connect(m_type, &TCodeNameBox::PickRequested, this, [this] { PickTransferCode(m_context, *m_type, true, this); });
    // Enter in the read-only type box moves on to the date.
    connect(m_type, &TCodeNameBox::EnterPressed, this, [this] { m_date->setFocus(); });
    return page;
}

QWidget *TfrmComeOut::buildFolderPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageFolder"));
    auto *group = new QGroupBox(QStringLiteral("导出文件的保存位置"), page);
    m_folder = new QLineEdit(group);
    m_folder->setObjectName(QStringLiteral("EditFolder"));
    QPushButton *browse = WizardButton(QStringLiteral("浏  览"), QStringLiteral("BtnBrowse"), group);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The choice starts at the folder typed so far; a cancelled choice leaves the text
        // unchanged.
        if (const auto folder = m_context.ui.chooseFolder(QStringLiteral("请选择文件夹"), OutputFolder()))
            m_folder->setText(QDir::toNativeSeparators(*folder));
    });
    auto *row = new QHBoxLayout(group);
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    m_folderText = new QLabel(page);
    m_folderText->setObjectName(QStringLiteral("LabelFolderText"));
    m_folderText->setWordWrap(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addSpacing(16);
    layout->addWidget(m_folderText);
    layout->addStretch();
    return page;
}

QWidget *TfrmComeOut::buildWayPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageWay"));
    m_wayText = new QLabel(page);
    m_wayText->setObjectName(QStringLiteral("LabelWayText"));
    m_byFile = new QRadioButton(QStringLiteral("生成压缩文件 "), page);
    m_byFile->setObjectName(QStringLiteral("RadioFile"));
    m_byNetwork = new QRadioButton(QStringLiteral("通过网络转出"), page);
    m_byNetwork->setObjectName(QStringLiteral("RadioNetwork"));
    // Prepare sets the real default for each showing.
    m_byFile->setChecked(true);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_wayText);
    layout->addSpacing(12);
    layout->addWidget(m_byFile);
    layout->addWidget(m_byNetwork);
    layout->addStretch();
    return page;
}

QWidget *TfrmComeOut::buildReceiverPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageReceiver"));
    auto *units = new QGroupBox(QStringLiteral("接收党组织"), page);
    m_receivers = new TFastTreeView(units);
    m_receivers->setObjectName(QStringLiteral("TreeReceiver"));
    (new QVBoxLayout(units))->addWidget(m_receivers);
    // Takes at most three digits, so at most 999 days; Prepare fills 90.
    m_days = digitsEdit(QStringLiteral("EditDays"), 3, page);
    auto *days = new QHBoxLayout;
    days->addWidget(new QLabel(QStringLiteral("有效期天数"), page));
    days->addWidget(m_days);
    days->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(units, 1);
    layout->addLayout(days);
    return page;
}

QString TfrmComeOut::titled(const QString &member, const QString &applicant) const
{
    return m_applicant ? applicant : member;
}

// Resets every input and list before the unit tree loads, so a window shown again starts afresh;
// when the tree cannot load, the window is not shown.
bool TfrmComeOut::Prepare(bool network, bool applicant)
{
    m_network = network;
    m_applicant = applicant;
    m_transferred = false;
    m_shownUnit.clear();
    m_available.clear();
    m_chosen.clear();
    fillLists();
    m_availableBox->setTitle(titled(QStringLiteral("选择党员"), QStringLiteral("选择人员")));
    m_chosenBox->setTitle(titled(QStringLiteral("转出党员"), QStringLiteral("转出人员")));
    m_heading->setText(
        titled(QStringLiteral("请填写党员关系转出的相关信息"), QStringLiteral("请填写人员转出的相关信息")));
    m_date->setText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    m_days->setText(QStringLiteral("90"));
    m_type->SetCode({}, {});
    m_newUnit->clear();
    m_folder->setText(
        QDir::toNativeSeparators(QDir(m_context.programFolder).filePath(QStringLiteral("信息输出/人员转出"))));
    (network && !applicant ? m_byNetwork : m_byFile)->setChecked(true);
    // Emptied so that Next on the way page loads the receiving tree once per showing.
    m_receivers->Tree().Clear();
    m_letter->hide();
    m_card->hide();
    if (!LoadOrgTree(*m_tree, m_context.connection, m_context.ui, m_context.userUnit))
        return false;
    // Cleared before showPage pushes the first page, so the choose page is the only entry and
    // Prior stays hidden.
    m_path.clear();
    showPage(PageChoose);
    return true;
}

bool TfrmComeOut::Open(bool network, bool applicant)
{
    if (!Prepare(network, applicant))
        return false;
    m_context.ui.execWindow(*this);
    // True when at least one person was transferred, even if a later one failed or the window was
    // cancelled.
    return m_transferred;
}

int TfrmComeOut::CurrentPage() const { return m_pages->currentIndex(); }

QString TfrmComeOut::OutputFolder() const { return QDir::fromNativeSeparators(m_folder->text().trimmed()); }

void TfrmComeOut::ShowUnit(const QString &unit)
{
    m_shownUnit = unit;
    m_available.clear();
    // Only the available list is replaced; the chosen persons stay, so one transfer may gather
    // persons of several units.
    if (!unit.isEmpty())
        m_available = m_comeOut.AvailablePersons(unit, m_applicant);
    fillLists();
}

void TfrmComeOut::fillLists()
{
    QStringList available;
    for (const TTransferPerson &person : m_available)
        available << person.name;
    // The current row is kept by index across the refresh, and showNames clamps it.
    showNames(*m_availableList, available, currentRow(*m_availableList));
    QStringList chosen;
    for (const TChosen &c : m_chosen)
        chosen << c.person.name;
    showNames(*m_chosenList, chosen, currentRow(*m_chosenList));
}

bool TfrmComeOut::chosen(const QString &key) const
{
    return std::ranges::any_of(m_chosen, [&](const TChosen &c) { return c.person.key == key; });
}

void TfrmComeOut::AddCurrent()
{
    if (m_available.empty()) {
        m_context.ui.information(QStringLiteral("人员选择列表不能为空！"));
        return;
    }
    const int row = currentRow(*m_availableList);
    if (row < 0) {
        m_context.ui.information(QStringLiteral("请选择一个转出人员！"));
        return;
    }
    // Copied before the erase, which would leave a reference dangling.
    const TTransferPerson person = m_available[row];
    // Needed because ShowUnit replaces the available list without looking at the chosen list, so a
    // person already chosen can be listed again.
    if (chosen(person.key)) {
        m_context.ui.information(QStringLiteral("转出人员%1信息重复！").arg(person.name));
        return;
    }
    m_chosen.push_back({person});
    m_available.erase(m_available.begin() + row);
    fillLists();
}

void TfrmComeOut::AddAll()
{
    if (m_available.empty()) {
        m_context.ui.information(QStringLiteral("人员选择列表不能为空！"));
        return;
    }
    // All or nothing: one duplicate stops the move before any person is added.
    for (const TTransferPerson &person : m_available) {
        if (chosen(person.key)) {
            m_context.ui.information(QStringLiteral("转出人员%1信息重复！").arg(person.name));
            return;
        }
    }
    for (const TTransferPerson &person : m_available)
        m_chosen.push_back({person});
    m_available.clear();
    fillLists();
}

void TfrmComeOut::RemoveCurrent()
{
    if (m_chosen.empty()) {
        m_context.ui.information(QStringLiteral("转出人员列表不能为空！"));
        return;
    }
    const int row = currentRow(*m_chosenList);
    if (row < 0) {
        m_context.ui.information(QStringLiteral("请选择一个转出人员！"));
        return;
    }
    // A person chosen in another unit cannot go back into this unit's list.
    if (m_chosen[row].person.unit != m_shownUnit) {
        m_context.ui.information(QStringLiteral("转出人员所属党组织不正确！"));
        return;
    }
    m_available.push_back(m_chosen[row].person);
    // Put back at the end of the available list, not at its former place.
    m_chosen.erase(m_chosen.begin() + row);
    fillLists();
}

void TfrmComeOut::RemoveAll()
{
    if (m_chosen.empty()) {
        m_context.ui.information(QStringLiteral("转出人员列表不能为空！"));
        return;
    }
    // Works from the last chosen person and stops at the first person of another unit. Example:
    // with A of u1 and B and C of u2 chosen and u2 shown, C and B go back and A stays.
    while (!m_chosen.empty()) {
        const TTransferPerson &person = m_chosen.back().person;
        if (person.unit != m_shownUnit) {
            m_context.ui.information(QStringLiteral("转出人员%1所属党组织不正确！").arg(person.name));
            break;
        }
        m_available.push_back(person);
        m_chosen.pop_back();
    }
    fillLists();
}

std::vector<TTransferPerson> TfrmComeOut::chosenPersons() const
{
    std::vector<TTransferPerson> persons;
    for (const TChosen &c : m_chosen)
        persons.push_back(c.person);
    return persons;
}

TTransferWay TfrmComeOut::way() const { return m_byNetwork->isChecked() ? TTransferWay::Network : TTransferWay::File; }

workflows::TTransferOutInput TfrmComeOut::input() const
{
    // The receiving unit and the valid days are filled only for the network way; a file transfer
    // leaves them unset here.
    workflows::TTransferOutInput entered{m_type->Code(), m_date->text().trimmed(), m_newUnit->text()};
    if (way() == TTransferWay::Network) {
        entered.receivingUnit = ChosenUnit(*m_receivers);
        entered.validDays = m_days->text();
    }
    return entered;
}

bool TfrmComeOut::isLastPage() const
{
    const int page = CurrentPage();
    // The file way ends on the folder page; the network way has no folder page, so its data page
    // is last.
    return page == PageFolder || (page == PageData && way() == TTransferWay::Network);
}

void TfrmComeOut::showPage(Page page)
{
    // Every visit is pushed, going back included, which is why Prior pops twice. Example: with the
    // path Choose, Way, Receiver, Prior pops Receiver and Way, then showPage(Way) leaves Choose,
    // Way.
    m_path.push_back(page);
    m_pages->setCurrentIndex(page);
    switch (page) {
    case PageChoose:
        setWindowTitle(titled(QStringLiteral("党员转出--选择党员"), QStringLiteral("人员转出--选择人员")));
        break;
    case PageWay:
        setWindowTitle(QStringLiteral("党员转出--选择转出方式"));
        break;
    case PageReceiver:
        setWindowTitle(QStringLiteral("党员转出--选择接收党组织"));
        break;
    case PageData:
        setWindowTitle(titled(QStringLiteral("党员转出--信息维护"), QStringLiteral("人员转出--信息维护")));
        break;
    case PageFolder:
        setWindowTitle(titled(QStringLiteral("党员转出--文件导出"), QStringLiteral("人员转出--文件导出")));
        break;
    }
    m_prior->setVisible(m_path.size() > 1);
    // On the last page the next button's caption turns to the confirm text.
    m_next->setText(isLastPage() ? QStringLiteral("确  定") : QStringLiteral("下一步"));
}

void TfrmComeOut::Prior()
{
    // With only the current page on the path there is nothing to go back to.
    if (m_path.size() < 2)
        return;
    m_path.pop_back();
    const Page back = m_path.back();
    m_path.pop_back();
    showPage(back);
}

void TfrmComeOut::Next()
{
    switch (Page(CurrentPage())) {
    case PageChoose: {
        if (m_chosen.empty()) {
            m_context.ui.information(QStringLiteral("请先选择人员！"));
            return;
        }
        // Applicants and non-networked installations skip the way page and always go by file, with
        // a free-text new unit name.
        if (m_applicant || !IsNetworked(m_context.versionType)) {
            m_byFile->setChecked(true);
            m_newUnit->setReadOnly(false);
            showPage(PageData);
            return;
        }
        const TTransferPerson &first = m_chosen.front().person;
        QString text = first.unitName + QStringLiteral("下的") + first.name;
        // Example: three chosen persons add the count 3 after the first person's name.
        if (m_chosen.size() > 1)
            text += QStringLiteral("等%1名党员").arg(m_chosen.size());
        m_wayText->setText(text);
        showPage(PageWay);
        return;
    }
    case PageWay:
        // For the network way the new unit name comes from the chosen receiver and is filled when
        // leaving the receiver page.
        m_newUnit->setReadOnly(way() == TTransferWay::Network);
        if (way() == TTransferWay::Network) {
            // The receiving tree is loaded only on the first visit per showing; a failed load
            // keeps the way page.
            if (m_receivers->Tree().NodeCount() == 0
                && !LoadOrgTree(*m_receivers, m_context.connection, m_context.ui, QString()))
                return;
            showPage(PageReceiver);
        } else {
            showPage(PageData);
        }
        return;
    case PageReceiver:
        if (const auto problem = TComeOut::CheckReceiver(input())) {
            m_context.ui.information(*problem);
            return;
        }
        // The receiver's tree text becomes the new unit name shown on the data page.
        m_newUnit->setText(m_receivers->Tree().Item(m_receivers->currentIndex()).Text);
        showPage(PageData);
        return;
    case PageData:
        if (isLastPage()) {
            confirm();
            return;
        }
        // The file way is checked here, before the folder page; the network way is checked only in
        // confirm.
        if (const auto problem = m_comeOut.Check(input(), TTransferWay::File)) {
            m_context.ui.information(*problem);
            return;
        }
        fillFolderText();
        showPage(PageFolder);
        return;
    case PageFolder:
        confirm();
        return;
    }
}

void TfrmComeOut::fillFolderText()
{
    const std::vector<TTransferPerson> persons = chosenPersons();
    const QString more = persons.size() > 1 ? QStringLiteral("等%1人").arg(persons.size()) : QString();
    // Takes the first package base name, or empty when there is none, for the confirmation text.
    const QString base = TComeOut::PackageBaseNames(persons, input().date, OutputFolder()).value(0);
    m_folderText->setText(
        QStringLiteral("您确定将：%1%2的组织关系\n从%3转出?\n单击“确定”完成本次转出，并到指定目录下寻找名为\n"
                       "%4.rar%2的文件。")
            .arg(persons.front().name, more, persons.front().unitName, base));
}

void TfrmComeOut::confirm()
{
    // Checked again with the chosen way, since the folder may have been edited after the data
    // page.
    if (const auto problem = m_comeOut.Check(input(), way())) {
        m_context.ui.information(*problem);
        return;
    }
    transfer();
}

void TfrmComeOut::transfer()
{
    // From the last person to the first, up to one already transferred in
    // this window: the persons after it are still to do.
    std::vector<TTransferPerson> batch;
    // The walk goes backwards while entries are pending; the first cleared entry it meets becomes
    // done and ends it. Example: with A, B, C and A transferred on an earlier failed attempt, the
    // batch is B, C and done is A. Pressing again after all are done gives an empty batch and done
    // C.
    const TChosen *done = nullptr;
    for (auto it = m_chosen.rbegin(); it != m_chosen.rend(); ++it) {
        if (!it->pending) {
            done = &*it;
            break;
        }
        batch.insert(batch.begin(), it->person);
    }
    std::exception_ptr failure;
    // Nothing to send when every chosen person is already transferred.
    if (!batch.empty()) {
        auto progress = m_context.ui.progress(
            titled(QStringLiteral("正在转出党员……"), QStringLiteral("正在转出人员……")), 0, int(batch.size()));
        // Called for each transferred person: it clears pending on every entry with that key and
        // records that something was transferred, so a later failure does not undo that report.
        const auto transferred = [&](const TTransferPerson &person) {
            for (TChosen &c : m_chosen)
                if (c.person.key == person.key)
                    c.pending = false;
            m_transferred = true;
            // The progress window may be absent.
            if (progress)
                progress->step();
        };
        // Read once, so every person in the batch gets the same values.
        const workflows::TTransferOutInput entered = input();
        try {
            if (way() == TTransferWay::Network)
                m_comeOut.TransferByNetwork(m_context.versionType, batch, entered, m_context.userUnit, transferred);
            else
                m_comeOut.TransferByFile(batch, entered, OutputFolder(), transferred);
        } catch (...) {
            // Kept for after the block, when the progress window has gone out of scope.
            failure = std::current_exception();
        }
    }
    // The progress window has closed before any message is shown.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            // Standard errors get the transfer error display; anything else gets the unknown-error
            // message.
            ShowTransferError(m_context.ui, error);
        } catch (...) {
            svc::ShowUnknownError(m_context.ui);
        }
        return;
    }
    // When the walk stopped at an already transferred entry, the notice naming that person is
    // shown instead of finish().
    if (done) {
        m_context.ui.information(QStringLiteral("%1的组织关系已经转出！").arg(done->person.name));
        return;
    }
    finish();
}

void TfrmComeOut::finish()
{
    // The summary covers every chosen person, including those transferred on an earlier attempt.
    m_context.ui.information(TComeOut::DoneMessage(chosenPersons(), input(), way()));
    if (m_applicant) {
        // Applicants close the window; member transfers keep it open, with the letter and card
        // buttons shown.
        accept();
        return;
    }
    // Not asked whether to print the letter until letters can be printed;
    // the page still offers them.
    m_letter->show();
    m_card->show();
}

void TfrmComeOut::letterNote(const QString &what)
{
    m_context.ui.information(QStringLiteral("“%1”将在后续版本中提供。").arg(what));
}

bool RunComeOut(const TTransferWindowContext &context, bool network, bool applicant, QWidget *parent)
{
    // A new window is built for each call, so no state carries over between runs; the result says
    // whether any person was transferred.
    TfrmComeOut window(context, parent);
    return window.Open(network, applicant);
}
