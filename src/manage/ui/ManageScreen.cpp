/*
 * Implements the shared management screen: an organisation tree on the left, a search bar, buttons
 * and the record list on the right, and a status bar below. Prepare builds the screen's base list,
 * the function menus and the tree, then lists a unit. Each tree click, name search or
 * list-settings change replaces the list through ShowList, which also refreshes the status bar.
 * Every menu entry and button ends in Dispatch by action number, which tries Command, then the
 * commands common to all screens, and otherwise reports the function as not provided. m_locating
 * mutes the tree's current-node handler while the code itself moves the tree.
 */
#include "manage/ui/ManageScreen.h"

#include "manage/FunctionMenu.h"
#include "manage/ManageLists.h"
#include "manage/ui/FunctionMenuBuilder.h"
#include "codes/ui/FastTreeView.h"
#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "platform/ui/HelpWindow.h"
#include "query/SQLManager.h"
#include "query/UnitScope.h"
#include "forms/RecordListModel.h"
#include "forms/ui/InformationList.h"
#include "manage/ui/PersonCardOpener.h"
#include "manage/ui/StatisticsOpener.h"
#include "units/ui/OrgTreeView.h"
#include "statistics/StatKind.h"
#include "statistics/ui/StatListWindow.h"
#include "units/ui/ChoosePartyOrg.h"
#include "rosters/RosterKind.h"
#include "rosters/RosterStatements.h"
#include "rosters/ui/TFPt_main.h"
#include "metadata/OpenStructure.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QFrame>
#include <QVBoxLayout>

using records::TManageKind;

namespace {

// Every kind except the organisation screen lists persons.
bool isPersonScreen(TManageKind kind) { return kind != TManageKind::Org; }

// Member and History share the members' help topic.
svc::THelpTopic helpTopic(TManageKind kind)
{
    switch (kind) {
    case TManageKind::Org:
        return svc::THelpTopic::Organisations;
    case TManageKind::Applicant:
        return svc::THelpTopic::Applicants;
    case TManageKind::Member:
    case TManageKind::History:
        break;
    }
    return svc::THelpTopic::Members;
}

// The commands every screen answers the same way; the numbers of the help,
// about, support and close entries differ per function group.
enum class TCommonCommand { None, Close, Help, About, Support };

// Maps a command number to its common command. A number not listed here is None and goes on to the
// other checks in CommonCommand.
TCommonCommand commonCommand(int number)
{
    switch (number) {
    case 23339: case 23439: case 23632:
        return TCommonCommand::Close;
    case 23161: case 23361: case 23461: case 23661:
        return TCommonCommand::Help;
    case 23163: case 23363: case 23463: case 23663:
        return TCommonCommand::About;
    case 23165: case 23365: case 23465: case 23665:
        return TCommonCommand::Support;
    default:
        return TCommonCommand::None;
    }
}

} // namespace

TfmManageScreen::TfmManageScreen(const TManageContext &context, TManageKind kind, QWidget *parent)
    : TFmBasicInfoMain(context.sheet, *context.views.FindBusiness(records::ManageScreen(kind).business), parent),
      m_manage(context), m_kind(kind), m_info(records::ManageScreen(kind))
{
    // The window's object name is the screen's class name without its first character.
    setObjectName(m_info.className.mid(1));
    setWindowTitle(m_info.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 780);

    QryInfoList()->SetPageSizes(context.info.InitRecordCount, context.info.Fetch);

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));
    MainLayout()->setMenuBar(m_menuBar);

    auto *side = new QWidget(this);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new TFastTreeView(side);
    m_tree->setObjectName(QStringLiteral("OrgTree"));
    m_tree->setHeaderHidden(true);
    sideLayout->addWidget(m_tree);

    auto *main = new QWidget(this);
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    BuildSearchBar(main);
    mainLayout->addWidget(m_buttons);
    // The base form's body moves out of the main layout into the right-hand column, under the
    // search bar and buttons, so the splitter holds the tree and the list side by side.
    MainLayout()->removeWidget(Body());
    mainLayout->addWidget(Body());

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("TreeSplitter"));
    split->addWidget(side);
    split->addWidget(main);
    split->setStretchFactor(1, 4);
    // The starting widths of 260 and 940 add up to the window's 1200. Only the list side has a
    // stretch factor, so extra width goes to it.
    split->setSizes({260, 940});
    MainLayout()->addWidget(split, 1);

    auto *status = new QFrame(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setFrameShape(QFrame::StyledPanel);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(6, 2, 6, 2);
    m_userLabel = new QLabel(status);
    m_userLabel->setObjectName(QStringLiteral("CurrentUser"));
    m_unitLabel = new QLabel(status);
    m_unitLabel->setObjectName(QStringLiteral("CurrentUnit"));
    m_countLabel = new QLabel(status);
    m_countLabel->setObjectName(QStringLiteral("CurrentCount"));
    // The list's first page shows at once; its count follows.
    connect(QryInfoList(), &records::TRecordListModel::RecordCountKnown, this, [this] { UpdateStatusBar(); });
    statusLayout->addWidget(m_userLabel);
    statusLayout->addSpacing(24);
    statusLayout->addWidget(m_unitLabel, 1);
    m_movedLabel = new QLabel(status);
    m_movedLabel->setObjectName(QStringLiteral("MovedNote"));
    statusLayout->addWidget(m_movedLabel);
    statusLayout->addSpacing(24);
    statusLayout->addWidget(m_countLabel);
    // The count label shows only on person screens.
    m_countLabel->setVisible(isPersonScreen(kind));
    MainLayout()->addWidget(status);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("ListPopup"));
    InformationList()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(InformationList(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // No menu appears on an empty list or while the popup has no entries.
        if (QryInfoList()->rowCount() > 0 && !m_popup->actions().isEmpty())
            m_popup->popup(InformationList()->viewport()->mapToGlobal(at));
    });
    connect(InformationList(), &QAbstractItemView::doubleClicked, this, [this] {
        // A double-click acts as the modify command when the screen has one; an action number of 0
        // means it has none.
        if (m_info.modifyAction)
            Dispatch(m_info.modifyAction);
    });

    // A click lists the unit even when it was selected already; moving with
    // the keys lists each unit reached. A mouse press also moves the current
    // node, and its click follows, so that move is left to the click.
    connect(m_tree, &QAbstractItemView::clicked, this, &TfmManageScreen::TreeClicked);
    // A right-click moves the current node without a click: it lists the
    // unit as well, so the tree never shows one unit and the list another.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        // m_locating is set while the code moves the tree itself, and that move must not list a
        // unit a second time.
        if (!m_locating && !(QApplication::mouseButtons() & Qt::LeftButton))
            TreeClicked(index);
    });
}

void TfmManageScreen::BuildSearchBar(QWidget *owner)
{
    m_buttons = new QWidget(owner);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(4, 2, 4, 2);
    // The label, like the search messages, differs between the person screens and the organisation
    // screen.
    row->addWidget(new QLabel(isPersonScreen(m_kind) ? QStringLiteral("姓名或简拼") : QStringLiteral("党组织名称"),
                              m_buttons));
    m_nameBox = new QLineEdit(m_buttons);
    m_nameBox->setObjectName(QStringLiteral("NameEdit"));
    m_nameBox->setMaximumWidth(180);
    row->addWidget(m_nameBox);
    auto *search = new QPushButton(QStringLiteral("开始查询"), m_buttons);
    search->setObjectName(QStringLiteral("BtnSearch"));
    row->addWidget(search);
    m_locate = new QPushButton(QStringLiteral("定位党组织"), m_buttons);
    m_locate->setObjectName(QStringLiteral("BtnLocate"));
    // The locate button stays hidden until a name search on a person screen shows it.
    m_locate->hide();
    row->addWidget(m_locate);
    row->addStretch(1);
    connect(search, &QPushButton::clicked, this, [this] { SearchByName(m_nameBox->text()); });
    connect(m_nameBox, &QLineEdit::returnPressed, this, [this] { SearchByName(m_nameBox->text()); });
    connect(m_locate, &QPushButton::clicked, this, &TfmManageScreen::LocatePersonsUnit);

    const struct {
        const char *name;
        const char *caption;
        int action;
    } buttons[] = {{"BtnAdd", "增  加", m_info.addAction},
                   {"BtnModify", "修  改", m_info.modifyAction},
                   {"BtnDelete", "删  除", m_info.deleteAction},
                   {"BtnSettings", "列表设置", m_info.settingsAction}};
    // A button is made only for a command the screen has; an action number of 0 means none.
    for (const auto &button : buttons)
        if (button.action)
            AddButton(QString::fromLatin1(button.name), QString::fromUtf8(button.caption), button.action);
}

QPushButton *TfmManageScreen::AddButton(const QString &objectName, const QString &caption, int action)
{
    auto *button = new QPushButton(caption, m_buttons);
    button->setObjectName(objectName);
    // BuildMenus reads this property to decide whether to enable the button.
    button->setProperty("action", action);
    // Before the menus exist a button is off; BuildMenus binds it.
    button->setEnabled(false);
    qobject_cast<QHBoxLayout *>(m_buttons->layout())->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, action] {
        // The action is looked up at click time, so after a menu rebuild the button reaches the
        // new action. When none exists the click does nothing.
        if (QAction *bound = Action(action))
            bound->trigger();
    });
    return button;
}

bool TfmManageScreen::Prepare(const QString &unitCode)
{
    try {
        query::TSQLDBManager manager(Context().connection, &m_manage.views);
        // The screen's base list. Every unit list, name search and settings change starts from it.
        m_screenList = records::ScreenList(manager.GetListBuilder(m_info.business), m_kind);
    } catch (const svc::TAppError &error) {
        svc::ShowError(Ui(), error);
        // Open then returns Rejected without showing the window.
        return false;
    }
    m_userLabel->setText(QStringLiteral("当前用户：%1").arg(m_manage.info.CurrentUser.UserName));
    BuildMenus();
    LoadTree();
    // With no tree nodes there is no unit to list, so the whole base list shows and m_unit stays
    // empty.
    if (TreeIsEmpty()) {
        ShowList(ScreenList());
        return true;
    }
    // A unit code that is empty or not found in the tree falls back to the tree's first node.
    if (unitCode.isEmpty() || !SelectUnit(unitCode))
        SelectUnit(m_tree->IdAt(0));
    return true;
}

int TfmManageScreen::Open(const QString &unitCode)
{
    if (!Prepare(unitCode))
        return QDialog::Rejected;
    return Ui().execWindow(*this);
}

void TfmManageScreen::BuildMenus()
{
    // Clear removes the previous actions first, so a rebuild never finds two actions with one
    // number.
    TFunctionMenuBuilder::Clear(this, m_menuBar);
    try {
        const TFunctionMenu menu = TFunctionMenu::Load(Context().connection, m_info.functionGroup);
        TFunctionMenuBuilder::Build(menu, this, m_menuBar, [this](int number) { Dispatch(number); });
    } catch (const svc::TAppError &error) {
        // After a load error the menu bar stays empty and no actions exist, so every button below
        // ends up disabled.
        svc::ShowError(Ui(), error);
    }
    // Hides the actions listed for this kind and installation type. A name with no action is
    // skipped.
    for (const QString &name : records::HiddenActions(m_kind, m_manage.info.VersionType))
        if (auto *action = findChild<QAction *>(name, Qt::FindDirectChildrenOnly))
            action->setVisible(false);
    for (auto *button : m_buttons->findChildren<QPushButton *>()) {
        const int number = button->property("action").toInt();
        if (number == 0)
            continue;
        const QAction *action = Action(number);
        // A button is on only when its action exists and is visible, so hiding an action also
        // disables its button.
        button->setEnabled(action && action->isVisible());
    }
}

QAction *TfmManageScreen::Action(int number) const
{
    // Searches direct children only, which is where Build puts the actions.
    return findChild<QAction *>(QStringLiteral("Action%1").arg(number), Qt::FindDirectChildrenOnly);
}

void TfmManageScreen::LoadTree()
{
    LoadOrgTree(*m_tree, Context().connection, Ui(), m_manage.info.CurrentUser.PartyOrgID);
}

bool TfmManageScreen::TreeIsEmpty() const { return m_tree->Tree().NodeCount() == 0; }

bool TfmManageScreen::SelectUnit(const QString &code)
{
    // m_locating keeps the currentChanged handler from listing while the tree moves; the unit is
    // listed once below instead.
    m_locating = true;
    // An empty code fails without moving the tree. The code is trimmed before the search.
    const bool found = !code.isEmpty() && m_tree->LocateNode(code.trimmed());
    m_locating = false;
    if (!found)
        return false;
    TreeClicked(m_tree->currentIndex());
    return true;
}

void TfmManageScreen::LocatePersonsUnit()
{
    const int row = InformationList()->currentIndex().row();
    // The row's value in column A0160 is used as the code of the tree node to select.
    const int column = QryInfoList()->ColumnOf(QStringLiteral("A0160"));
    // Nothing happens without a current row or when the list lacks that column.
    if (row < 0 || column < 0)
        return;
    // Read before SelectUnit, because SelectUnit replaces the list.
    const QString key = CurrentKey();
    if (!SelectUnit(QryInfoList()->index(row, column).data(records::TGridModel::ValueRole).toString()))
        return;
    // The unit's list shows the person searched for, not its first row.
    try {
        if (const int found = QryInfoList()->LocateKey(key); found >= 0)
            SelectRow(found);
    } catch (const db::Error &error) {
        Ui().warning(error.message());
    }
}

void TfmManageScreen::TreeClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // When leaving is refused, the tree is put back on m_unit under m_locating, so the put-back
    // does not list again. With no unit yet, the tree stays where it moved.
    if (!Sheet()->LeaveRecord()) {
        // The record being edited stays, and so does its unit.
        m_locating = true;
        if (m_unit)
            m_tree->LocateNode(m_unit->code);
        m_locating = false;
        return;
    }
    const codes::TNodeDataItem &item = m_tree->Tree().Item(index);
    // The clicked node becomes the listed unit. The name box is cleared and the locate button
    // hidden because the list is no longer a search result.
    m_unit = records::TOrgNode{item.ID, item.ParentID, item.Text, item.Kind};
    m_nameBox->clear();
    m_locate->hide();
    ShowUnit(*m_unit);
}

void TfmManageScreen::ShowUnit(const records::TOrgNode &unit)
{
    try {
        // The base list is narrowed to the unit for this kind, with the current user's party
        // organisation passed along.
        ShowList(records::UnitList(ScreenList(), m_kind, unit, m_manage.info.CurrentUser.PartyOrgID));
    } catch (const svc::TAppError &error) {
        svc::ShowError(Ui(), error);
    }
}

void TfmManageScreen::ShowList(const query::TSQLBuilder &builder)
{
    // The shown key belonged to the old list, so it is forgotten before the new list is set.
    ForgetShownKey();
    TFmBasicInfoMain::SetSQLBuilder(builder);
    // The count may still be unknown here; the RecordCountKnown connection updates the bar again
    // when it arrives.
    UpdateStatusBar();
}

void TfmManageScreen::SearchByName(const QString &text)
{
    // A search needs text and a listed unit, and runs within that unit's code. A blank or
    // space-only text only gets a message.
    if (text.trimmed().isEmpty()) {
        Ui().information(isPersonScreen(m_kind) ? QStringLiteral("请先输入姓名或姓名简拼!")
                                                : QStringLiteral("请先输入党组织名称!"));
        return;
    }
    if (!m_unit) {
        Ui().information(QStringLiteral("请先选中要查询的党组织!"));
        return;
    }
    // An edit that cannot be left cancels the search.
    if (!Sheet()->LeaveRecord())
        return;
    ForgetListedUnit();
    try {
        ShowList(records::NameSearch(ScreenList(), m_kind, m_unit->code, text));
    } catch (const svc::TAppError &error) {
        svc::ShowError(Ui(), error);
        return;
    }
    // The locate button is offered only on person screens, and only after a search succeeded.
    m_locate->setVisible(isPersonScreen(m_kind));
}

void TfmManageScreen::Refresh()
{
    // The current key is read before the refresh so that the same record can be selected again.
    const QString key = CurrentKey();
    try {
        QryInfoList()->Refresh();
    } catch (const std::exception &error) {
        // The fixed text, and why under it.
        Ui().information(QStringLiteral("刷新失败!\n") + svc::ErrorText(error));
        // After a failed refresh the selection and the status bar are left as they were.
        return;
    }
    ForgetShownKey();
    int row = 0;
    try {
        // LocateKey gives a negative row when the key is gone, and max turns that into row 0 (for
        // example, -1 becomes 0). A locate that throws also leaves row 0.
        row = std::max(0, QryInfoList()->LocateKey(key));
    } catch (const svc::TAppError &error) {
        svc::ShowError(Ui(), error);
    }
    SelectRow(row);
    UpdateStatusBar();
}

void TfmManageScreen::RefreshAfterSave()
{
    const QString key = ShownKey();
    // The name is read before Refresh, while the saved row is still listed. If the row or the name
    // column is missing, the key is used as the name.
    const int row = QryInfoList()->RowOfKey(key);
    const int nameColumn = QryInfoList()->ColumnOf(m_info.nameField);
    const QString name = row >= 0 && nameColumn >= 0 ? QryInfoList()->index(row, nameColumn).data().toString() : key;
    Refresh();
    ReportMoved(key, name);
}

void TfmManageScreen::ReportMoved(const QString &key, const QString &name)
{
    // A save that changed the person's status (admitted, left) takes the
    // person off this screen's list: the status bar says where to look.
    m_movedLabel->clear();
    // Nothing is reported on the organisation screen, for an empty key, or while the person is
    // still listed here.
    if (!isPersonScreen(m_kind) || key.isEmpty() || QryInfoList()->RowOfKey(key) >= 0)
        return;
    try {
        const std::optional<TManageKind> screen = records::ScreenOfPerson(Context().connection, key);
        // No note appears when the person's screen is unknown or is this one.
        if (screen && *screen != m_kind)
            m_movedLabel->setText(
                QStringLiteral("“%1”已转到“%2”").arg(name, records::ManageScreen(*screen).caption));
    } catch (const db::Error &error) {
        Ui().warning(error.message());
    }
}

void TfmManageScreen::UpdateStatusBar()
{
    m_unitLabel->setText(m_unit ? QStringLiteral("当前组织：%1--%2").arg(m_unit->code, m_unit->name)
                                : QStringLiteral("当前组织："));
    // Empty until the list's count arrives.
    const qint64 count = ListedCount();
    m_countLabel->setText(QStringLiteral("当前人数：") + (count < 0 ? QString() : QString::number(count)));
}

qint64 TfmManageScreen::ListedCount() const { return QryInfoList()->RecordCount(); }

QString TfmManageScreen::CurrentKey() const
{
    return QryInfoList()->KeyAt(InformationList()->currentIndex().row());
}

QString TfmManageScreen::CurrentName() const
{
    const int row = InformationList()->currentIndex().row();
    const int column = QryInfoList()->ColumnOf(m_info.nameField);
    // Empty when there is no current row or the screen's name field is not a list column.
    return row < 0 || column < 0 ? QString() : QryInfoList()->index(row, column).data().toString();
}

bool TfmManageScreen::NeedUnit(const QString &message)
{
    if (m_unit)
        return true;
    Ui().information(message);
    return false;
}

bool TfmManageScreen::NeedRows(const QString &message)
{
    // Rows alone are not enough: there must be a current row with a key.
    if (QryInfoList()->rowCount() > 0 && !CurrentKey().isEmpty())
        return true;
    Ui().information(message);
    return false;
}

bool TfmManageScreen::NeedPersonUnit()
{
    // Needs a listed unit whose type can hold persons.
    if (m_unit && records::HoldsPersons(m_unit->type))
        return true;
    Ui().information(records::PersonUnitTypeMessage());
    return false;
}

void TfmManageScreen::OpenPersonCard(records::TCardMode mode)
{
    // The card gets the listed unit's code, or an empty code when no unit is listed.
    const records::TCardNotice notice =
        OpenPersonCardOfScreen(*this, m_manage, m_kind, mode, m_unit ? m_unit->code : QString());
    // Nothing changes unless the card saved.
    if (!notice.saved)
        return;
    Refresh();
    if (notice.key.isEmpty())
        return;
    try {
        // The saved person is selected when the refreshed list shows them. Otherwise, including
        // when locating throws, the status bar says where the person went.
        if (const int row = QryInfoList()->LocateKey(notice.key); row >= 0) {
            SelectRow(row);
            return;
        }
    } catch (const svc::TAppError &error) {
        svc::ShowError(Ui(), error);
    }
    ReportMoved(notice.key, notice.name);
}

void TfmManageScreen::AskDataCheck(const QString &noUnitMessage)
{
    // Asks only when a unit is listed. A yes answer just reports the check as not provided.
    if (NeedUnit(noUnitMessage) && Ui().askYesNo(QStringLiteral("是否要对“%1”信息进行校核？").arg(m_unit->name)))
        Ui().information(records::NotYetProvided(QStringLiteral("信息校核")));
}

void TfmManageScreen::NotYetProvided(int number)
{
    const QAction *action = Action(number);
    // The action's caption names the function; without an action, its number is shown instead.
    Ui().information(records::NotYetProvided(action ? action->text() : QString::number(number)));
}

namespace {

// The combined statistics commands of the screens and the kind each lists.
QString statisticsKind(int number)
{
    // Each command number maps to the statistics kind text passed to OpenStatistics. A number not
    // listed gives an empty text, which CommonCommand takes as no statistics command.
    static const std::pair<int, const char *> kinds[] = {
        {233112, "党员信息一个单位组合统计"},
        {233113, "党员信息多个单位组合统计"},
        {236112, "申请入党人一个单位组合统计"},
        {236113, "申请入党人多个单位组合统计"},
        {23156, "党组织信息组合统计"},
    };
    for (const auto &[command, kind] : kinds)
        if (command == number)
            return QString::fromUtf8(kind);
    return {};
}

} // namespace

void TfmManageScreen::Dispatch(int number)
{
    // Command is tried first, so its handling of a number takes precedence over CommonCommand's.
    if (Command(number) || CommonCommand(number))
        return;
    // A number whose action exists but has no handler is reported by its caption. A number with no
    // action at all gets the fixed message.
    if (Action(number))
        NotYetProvided(number);
    else
        Ui().information(QStringLiteral("此功能在测试版中暂未提供！"));
}

void TfmManageScreen::OpenRoster(const QString &kindText, const QStringList &unitCodes)
{
    const rosters::TRosterKind *kind = rosters::FindRosterKind(kindText);
    // An unknown kind or an empty unit list opens nothing.
    if (!kind || unitCodes.isEmpty())
        return;
    query::TSQLBuilder base(&Manage().views, kind->Business);
    rosters::AddKindConditions(*kind, base);
    // The chosen units and those below them, as one bracketed group.
    meta::TDBField *code = Manage().views.Structure->FindField(
        kind->IsLeader() ? QStringLiteral("D30") : QStringLiteral("D01"), QStringLiteral("D0107"));
    // The field is D0107 in D30 for leader kinds and in D01 otherwise. Each condition except the
    // last links to the next with or, and the last links with and. Codes A, B and C thus read (A
    // or B or C) and whatever follows, while a single code gets both brackets and the and link.
    for (int i = 0; i < unitCodes.size(); ++i) {
        auto condition = query::SubtreeCondition(code, unitCodes[i]);
        condition->Link = i + 1 < unitCodes.size() ? query::clOr : query::clAnd;
        condition->LeftBracket = i == 0 ? QStringLiteral("(") : QString();
        condition->RightBracket = i + 1 == unitCodes.size() ? QStringLiteral(")") : QString();
        base.AddCondition(condition);
    }
    // The base builder is moved into the roster window, which runs modally.
    rosters::TFPt_main window(Context().connection, Ui(), *kind, std::move(base), this);
    Ui().execWindow(window);
}

void TfmManageScreen::OpenRosterOfUnit(const QString &kind, const QString &message)
{
    // Opens the roster for the listed unit and the units under it.
    if (NeedUnit(message))
        OpenRoster(kind, {SelectedUnit()->code});
}

void TfmManageScreen::OpenStatistics(const QString &kindText) { OpenStatisticsList(m_manage, kindText, this); }

bool TfmManageScreen::CommonCommand(int number)
{
    // Checks run in order: common commands, statistics commands, list settings, then delete.
    // Returning false lets Dispatch report the number.
    switch (commonCommand(number)) {
    case TCommonCommand::Close:
        close();
        return true;
    case TCommonCommand::Help:
        OpenHelpTopic(Ui(), m_manage.programFolder, helpTopic(m_kind));
        return true;
    case TCommonCommand::About:
        Ui().information(QStringLiteral("%1\n%2").arg(programCaption(m_manage.info.VersionType), m_info.caption));
        return true;
    case TCommonCommand::Support:
        Ui().information(QStringLiteral("如需技术支持，请与本系统的服务商联系。"));
        return true;
    case TCommonCommand::None:
        break;
    }
    if (const QString kind = statisticsKind(number); !kind.isEmpty()) {
        OpenStatistics(kind);
        return true;
    }
    if (number == m_info.settingsAction) {
        SetListItems();
        return true;
    }
    if (number == m_info.deleteAction) {
        // Delete needs a listed row with a key. The status bar is updated only when
        // DeleteAllInformation reports success.
        if (NeedRows(EmptyListMessage()) && DeleteAllInformation())
            UpdateStatusBar();
        return true;
    }
    return false;
}

void TfmManageScreen::SetSQLBuilder(const query::TSQLBuilder &columns)
{
    // The list settings hand back new columns: the screen's conditions and
    // the selected unit apply to them as before.
    query::TSQLBuilder chosen = columns.Clone();
    chosen.ClearConditions(); // the list's own conditions are added again below
    try {
        // A failed rebuild keeps the old base list and columns, since m_screenList is assigned
        // only on success.
        m_screenList = records::ScreenList(chosen, m_kind);
    } catch (const svc::TAppError &error) {
        svc::ShowError(Ui(), error);
        return;
    }
    ForgetListedUnit();
    // The listed unit is shown again with the new columns; without one, the whole base list is
    // shown.
    if (m_unit)
        ShowUnit(*m_unit);
    else
        ShowList(ScreenList());
}
