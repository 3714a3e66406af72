/*
 * Receives a transferred person in a dialog with two pages. On the package page a package file is
 * opened, its person is listed, and a branch, change kind and date are entered. On the branch
 * page, persons waiting for the user's unit are placed into a unit chosen in the tree. Prepare
 * resets the inputs and picks the page, Open shows the dialog through the UI service, and Confirm
 * dispatches on the current page to receivePackage or placeWaiting. Both hand the work to
 * m_receive and report its exceptions through ShowTransferError.
 */
#include "membership/ui/ReceivePartyMemberWindow.h"

#include "membership/TransferOut.h"

#include "codes/ui/FastTreeView.h"
#include "membership/ui/CodeNameBox.h"
#include "platform/AppError.h"
#include "platform/UiService.h"
#include "units/ui/ChoosePartyOrg.h"
#include "units/ui/OrgTreeView.h"

#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A column caption in UTF-8 and its width in pixels.
struct TColumn {
    const char *caption;
    int width;
};

// A flat list with one header column per entry; the widths are set in the same order as the
// captions.
QTreeWidget *grid(const QString &name, std::initializer_list<TColumn> columns, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setAllColumnsShowFocus(true);
    QStringList captions;
    for (const TColumn &column : columns)
        captions << QString::fromUtf8(column.caption);
    list->setHeaderLabels(captions);
    int i = 0;
    for (const TColumn &column : columns)
        list->setColumnWidth(i++, column.width);
    return list;
}

QFormLayout *form(QWidget *parent)
{
    auto *layout = new QFormLayout(parent);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->setVerticalSpacing(8);
    return layout;
}

} // namespace

TfrmReceivePartyMember::TfrmReceivePartyMember(const TTransferWindowContext &context, QWidget *parent)
    : QDialog(parent), m_context(context), m_receive(context.connection, context.views)
{
    setObjectName(QStringLiteral("frmReceivePartyMember"));
    // The order in which pages are added gives the stack indexes that Prepare and Confirm compare
    // with PagePackage and PageBranch.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_pages->addWidget(buildPackagePage());
    m_pages->addWidget(buildBranchPage());

    m_ok = new QPushButton(QStringLiteral("确  定"), this);
    m_ok->setObjectName(QStringLiteral("BtnOk"));
    m_ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取  消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    cancel->setAutoDefault(false);
    // Confirm runs inside svc::Guarded with the UI service.
    connect(m_ok, &QPushButton::clicked, this, [this] { svc::Guarded(m_context.ui, [this] { Confirm(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(620, 440);
}

TCodeNameBox *TfrmReceivePartyMember::typeBox(const QString &name, QWidget *parent)
{
    auto *box = new TCodeNameBox(parent);
    box->setObjectName(name);
    box->Edit()->setObjectName(name + QStringLiteral("Text"));
    box->Button()->setObjectName(name + QStringLiteral("Button"));
    // Both change kind boxes pick their code through PickTransferCode with false.
    connect(box, &TCodeNameBox::PickRequested, this, [this, box] { PickTransferCode(m_context, *box, false, this); });
    return box;
}

QLineEdit *TfrmReceivePartyMember::dateEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Dates are typed as eight digits ("yyyyMMdd").
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    edit->setMaxLength(8);
    edit->setMaximumWidth(120);
    return edit;
}

QWidget *TfrmReceivePartyMember::buildPackagePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("PagePackage"));

    auto *file = new QGroupBox(QStringLiteral("转入信息包"), page);
    m_path = new QLineEdit(file);
    m_path->setObjectName(QStringLiteral("EditPackage"));
    // The path is set only by OpenPackage and is never typed.
    m_path->setReadOnly(true);
    auto *browse = new QPushButton(QStringLiteral("浏  览"), file);
    browse->setObjectName(QStringLiteral("BtnBrowse"));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] { svc::Guarded(m_context.ui, [this] { Browse(); }); });
    auto *fileRow = new QHBoxLayout(file);
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(browse);

    m_person = grid(QStringLiteral("ListPerson"),
        {{"姓名", 60}, {"性别", 40}, {"出生日期", 80}, {"籍贯", 100}, {"民族", 50}, {"人员状态", 90}}, page);
    // OpenPackage adds a single row, so the list needs little height.
    m_person->setMaximumHeight(70);

    auto *entry = new QGroupBox(QStringLiteral("转入信息"), page);
    QFormLayout *fields = form(entry);
    m_branchName = new QLineEdit(entry);
    m_branchName->setObjectName(QStringLiteral("EditBranch"));
    // The branch name changes only through ChooseBranch, which sets m_branch at the same time.
    m_branchName->setReadOnly(true);
    auto *choose = new QToolButton(entry);
    choose->setObjectName(QStringLiteral("BtnBranch"));
    choose->setText(QStringLiteral("…"));
    connect(choose, &QToolButton::clicked, this, [this] { svc::Guarded(m_context.ui, [this] { ChooseBranch(); }); });
    auto *branchRow = new QHBoxLayout;
    branchRow->setSpacing(2);
    branchRow->addWidget(m_branchName, 1);
    branchRow->addWidget(choose);
    fields->addRow(QStringLiteral("进入党支部"), branchRow);
    m_inType = typeBox(QStringLiteral("EditInType"), entry);
    fields->addRow(QStringLiteral("进入党支部变动类别"), m_inType);
    m_inDate = dateEdit(QStringLiteral("EditInDate"), entry);
    fields->addRow(QStringLiteral("进入党支部日期"), m_inDate);

    auto *note = new QLabel(QStringLiteral("提示：关系转入成功后，请维护人员所在单位、工作岗位和职务信息"), page);
    note->setObjectName(QStringLiteral("LabelNote"));
    note->setWordWrap(true);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(file);
    layout->addWidget(m_person);
    layout->addWidget(entry);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

QWidget *TfrmReceivePartyMember::buildBranchPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageBranch"));
    auto *units = new QGroupBox(QStringLiteral("接收党组织"), page);
    m_tree = new TFastTreeView(units);
    m_tree->setObjectName(QStringLiteral("TreeBranch"));
    (new QVBoxLayout(units))->addWidget(m_tree);
    auto *persons = new QGroupBox(QStringLiteral("待接收人员"), page);
    m_waiting = grid(QStringLiteral("ListWaiting"),
        {{"姓名", 60}, {"转出党组织", 120}, {"转移时间", 70}, {"转入党组织", 120}}, persons);
    (new QVBoxLayout(persons))->addWidget(m_waiting);
    auto *lists = new QHBoxLayout;
    lists->addWidget(units, 2);
    lists->addWidget(persons, 3);

    auto *entry = new QWidget(page);
    QFormLayout *fields = form(entry);
    fields->setContentsMargins(0, 0, 0, 0);
    m_placeType = typeBox(QStringLiteral("EditPlaceType"), entry);
    fields->addRow(QStringLiteral("进入党支部变动类别"), m_placeType);
    m_placeDate = dateEdit(QStringLiteral("EditPlaceDate"), entry);
    fields->addRow(QStringLiteral("进入党支部日期"), m_placeDate);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(lists, 1);
    layout->addWidget(entry);
    return page;
}

bool TfrmReceivePartyMember::Prepare(bool applicant, Mode mode)
{
    // Every call resets the inputs, so a reused window starts with no branch, path or person,
    // today's date in both date fields and no change kind. OK stays off until a person is loaded
    // or waiting rows are listed.
    m_applicant = applicant;
    m_received = false;
    m_branch.clear();
    m_branchName->clear();
    m_path->clear();
    clearPerson();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    m_inDate->setText(today);
    m_placeDate->setText(today);
    m_inType->SetCode({}, {});
    m_placeType->SetCode({}, {});

    // Only members of a networked installation are placed from the
    // register; everything else comes in a package.
    if (!workflows::IsNetworked(m_context.versionType) || applicant || mode == Mode::Package) {
        // An applicant always gets the first title; a member gets the second only on a networked
        // installation asked for a package.
        setWindowTitle(applicant                                ? QStringLiteral("人员转入")
                : workflows::IsNetworked(m_context.versionType) ? QStringLiteral("党员转入--文件接收")
                                                                : QStringLiteral("党员转入"));
        m_pages->setCurrentIndex(PagePackage);
        return true;
    }
    setWindowTitle(QStringLiteral("党员转入--选择接收党组织"));
    m_pages->setCurrentIndex(PageBranch);
    // If the tree fails to load, Prepare returns false and Open never shows the dialog.
    if (!LoadOrgTree(*m_tree, m_context.connection, m_context.ui, m_context.userUnit))
        return false;
    m_waiting->clear();
    // Guarded's result is Prepare's result; OK is enabled only when at least one waiting row was
    // listed.
    return svc::Guarded(m_context.ui, [this] {
        for (const workflows::TWaitingTransfer &row : m_receive.Waiting(m_context.userUnit))
            new QTreeWidgetItem(m_waiting, {row.name, row.sendingCaption, row.outDate, row.receivingCaption});
        m_ok->setEnabled(m_waiting->topLevelItemCount() > 0);
    });
}

bool TfrmReceivePartyMember::Open(bool applicant, Mode mode)
{
    if (!Prepare(applicant, mode))
        return false;
    m_context.ui.execWindow(*this);
    // True only after receivePackage or placeWaiting succeeded and accepted the dialog.
    return m_received;
}

int TfrmReceivePartyMember::CurrentPage() const { return m_pages->currentIndex(); }

QString TfrmReceivePartyMember::PackageFolder() const
{
    // The folder under the program folder where the browse dialog starts.
    return QDir(m_context.programFolder).filePath(QStringLiteral("信息输入/人员转入"));
}

void TfrmReceivePartyMember::clearPerson()
{
    m_person->clear();
    m_ok->setEnabled(false);
}

void TfrmReceivePartyMember::Browse()
{
    // A cancelled file dialog keeps the earlier package and path.
    if (const auto path =
            m_context.ui.openFile(QStringLiteral("选择转入信息包"), PackageFolder(), {QStringLiteral("rar (*.rar)")}))
        OpenPackage(*path);
}

void TfrmReceivePartyMember::OpenPackage(const QString &path)
{
    m_path->setText(QDir::toNativeSeparators(path));
    // The person is cleared before the package is opened, so a failed package leaves OK disabled
    // with the new path shown.
    clearPerson();
    try {
        m_receive.Open(path, m_applicant);
        const workflows::TPackagePerson person = m_receive.Person();
        new QTreeWidgetItem(
            m_person, {person.name, person.sex, person.born, person.native, person.nation, person.status});
        // Enabled only once Open and Person returned without throwing.
        m_ok->setEnabled(true);
    } catch (const std::exception &error) {
        ShowTransferError(m_context.ui, error);
    }
}

void TfrmReceivePartyMember::ChooseBranch()
{
    // Only the first chosen unit is used.
    const std::vector<records::TOrgNode> chosen = TfrmChoosePartyOrg::Choose(m_context.connection, m_context.ui,
        m_context.userUnit, QStringLiteral("组织关系转入--选择党组织"), false, false);
    if (chosen.empty())
        return;
    // A unit that cannot hold persons leaves the earlier choice in force.
    if (const auto problem = m_receive.CheckBranch(chosen.front().code, false)) {
        m_context.ui.information(*problem);
        return;
    }
    m_branch = chosen.front().code;
    m_branchName->setText(chosen.front().name);
}

void TfrmReceivePartyMember::Confirm()
{
    // The current page alone decides which work runs.
    if (CurrentPage() == PagePackage)
        receivePackage();
    else
        placeWaiting();
}

void TfrmReceivePartyMember::receivePackage()
{
    try {
        // Branch, change kind and date go as they stand, including an empty branch when none was
        // chosen; on an exception the dialog stays open with its input.
        m_receive.Receive({m_branch, m_inType->Code(), m_inDate->text()});
    } catch (const std::exception &error) {
        ShowTransferError(m_context.ui, error);
        return;
    }
    m_received = true;
    m_context.ui.information(QStringLiteral("人员信息已经成功接收!"));
    accept();
}

void TfrmReceivePartyMember::placeWaiting()
{
    // The unit chosen in the tree is the branch the waiting persons are placed into.
    const QString branch = ChosenUnit(*m_tree);
    int placed = 0;
    try {
        placed = m_receive.PlaceWaiting(m_context.userUnit, {branch, m_placeType->Code(), m_placeDate->text()});
    } catch (const std::exception &error) {
        ShowTransferError(m_context.ui, error);
        return;
    }
    // PlaceWaiting returns how many persons were placed; with 0 the dialog closes as rejected and
    // nothing counts as received.
    if (placed == 0) {
        // Another client placed them meanwhile.
        m_context.ui.information(QStringLiteral("没有等待接收的人员！"));
        reject();
        return;
    }
    m_received = true;
    m_context.ui.information(QStringLiteral("人员信息已经成功接收!"));
    accept();
}

bool RunReceivePartyMember(
    const TTransferWindowContext &context, bool applicant, TfrmReceivePartyMember::Mode mode, QWidget *parent)
{
    // Builds the window on the stack and returns whether a person was received.
    TfrmReceivePartyMember window(context, parent);
    return window.Open(applicant, mode);
}
