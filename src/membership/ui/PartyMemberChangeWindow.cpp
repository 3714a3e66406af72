/*
 * A wizard dialog that records a member leaving the party, dying or having membership stopped.
 * With a person key it opens straight on that mode's entry page. Without one it starts on the
 * choose page, where the unit that becomes current in the tree lists its members and Next reads
 * the chosen one. The entry page is found as the mode's value plus one, so the stack order must
 * match TStatusChange. Confirm gathers the mode's own input for TPartyMemberChange::Confirm,
 * focuses the refused field when the change is refused, and sets the flag that Open returns.
 */
#include "membership/ui/PartyMemberChangeWindow.h"
#include "membership/ui/WizardFrame.h"

#include "codes/ui/FastTreeView.h"
#include "codes/ui/FmCodeName.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "units/ui/OrgTreeView.h"
#include "membership/MemberChoice.h"
#include "membership/ui/CodeNameBox.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using workflows::TMemberChangeField;

namespace {

// A page holding one titled group, laid out as a form.
QFormLayout *formPage(QWidget *page, const QString &name, const QString &caption)
{
    // The group sits in a margin-free vertical layout with a stretch below it, so the form stays
    // at the top of the page.
    page->setObjectName(name);
    auto *group = new QGroupBox(caption, page);
    auto *form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(10);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
    return form;
}

// The result is an empty string when there is no group or no button is checked. Otherwise it is
// the "code" property that kindButtons sets on each radio.
QString checkedCode(const QButtonGroup *group)
{
    const QAbstractButton *checked = group ? group->checkedButton() : nullptr;
    return checked ? checked->property("code").toString() : QString();
}

} // namespace

TfrmPartyMemberChange::TfrmPartyMemberChange(const TMemberChangeContext &context, QWidget *parent)
    : QDialog(parent), m_context(context), m_change(context.connection, context.ui, context.log, context.rules)
{
    setObjectName(QStringLiteral("frmPartyMemberChange"));
    const TWizardFrame frame = MakeWizardFrame(*this);
    m_heading = frame.heading;
    m_pages = frame.pages;
    // The pages must be added in this order. Prior uses PageChoose as index 0, and showEntryPage
    // uses int(m_mode) + 1, which assumes the modes count from zero in the order leave, death,
    // stop.
    m_pages->addWidget(buildChoosePage());
    m_pages->addWidget(buildLeavePage());
    m_pages->addWidget(buildDeathPage());
    m_pages->addWidget(buildStopPage());

    m_prior = WizardButton(QStringLiteral("上一步"), QStringLiteral("BtnPrior"), this);
    m_next = WizardButton(QStringLiteral("下一步"), QStringLiteral("BtnNext"), this);
    m_ok = WizardButton(QStringLiteral("确  定"), QStringLiteral("BtnOk"), this);
    m_cancel = WizardButton(QStringLiteral("取  消"), QStringLiteral("BtnCancel"), this);
    connect(m_prior, &QPushButton::clicked, this, &TfrmPartyMemberChange::Prior);
    connect(m_next, &QPushButton::clicked, this, &TfrmPartyMemberChange::Next);
    connect(m_ok, &QPushButton::clicked, this, &TfrmPartyMemberChange::Confirm);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmPartyMemberChange::reject);
    LayOutWizard(*this, frame, {}, {m_prior, m_next, m_ok, m_cancel});
    resize(600, 400);
}

// An invalid current node passes an empty unit to ShowMembers, which then only clears the member
// list.
QWidget *TfrmPartyMemberChange::buildChoosePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageChoose"));
    auto *units = new QGroupBox(QStringLiteral("选择党组织"), page);
    m_tree = new TFastTreeView(units);
    m_tree->setObjectName(QStringLiteral("TreeOrg"));
    (new QVBoxLayout(units))->addWidget(m_tree);
    auto *members = new QGroupBox(QStringLiteral("选择党员"), page);
    m_members = new QListWidget(members);
    m_members->setObjectName(QStringLiteral("ListMember"));
    (new QVBoxLayout(members))->addWidget(m_members);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(units, 3);
    layout->addWidget(members, 2);
    // Mouse or keyboard: the unit that becomes current lists its members.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &node) { ShowMembers(node.isValid() ? m_tree->Tree().Id(node) : QString()); });
    return page;
}

QWidget *TfrmPartyMemberChange::buildLeavePage()
{
    auto *page = new QWidget(this);
    QFormLayout *form = formPage(page, QStringLiteral("PageLeave"), QStringLiteral("党员出党"));
    m_leaveDate = dateEdit(QStringLiteral("EditLeaveDate"));
    form->addRow(QStringLiteral("出党时间"), m_leaveDate);
    form->addRow(QStringLiteral("出党类型"), kindButtons(TStatusChange::LeaveParty, m_leaveKinds));
    m_reason = codeBox(QStringLiteral("EditLeaveReason"));
    form->addRow(QStringLiteral("出党原因"), m_reason);
    m_authority = new QLineEdit(this);
    m_authority->setObjectName(QStringLiteral("EditAuthority"));
    form->addRow(QStringLiteral("批准机关"), m_authority);
    m_authorityLevel = codeBox(QStringLiteral("EditAuthorityLevel"));
    form->addRow(QStringLiteral("批准机关级别"), m_authorityLevel);

    // The reason picker passes a filter clause on kz43 to narrow the codes it offers. The
    // authority-level picker on kz53 offers all of them.
    connect(m_reason, &TCodeNameBox::PickRequested, this, [this] {
        pickCode(*m_reason, QStringLiteral("kz43"), QStringLiteral("code like '2%'"), QStringLiteral("出党原因"));
    });
    // Pressing Enter in the reason box moves straight to the authority edit, the next field typed
    // by hand.
    connect(m_reason, &TCodeNameBox::EnterPressed, this, [this] { m_authority->setFocus(); });
    connect(m_authorityLevel, &TCodeNameBox::PickRequested, this,
            [this] { pickCode(*m_authorityLevel, QStringLiteral("kz53"), {}, QStringLiteral("批准机关级别")); });
    return page;
}

QWidget *TfrmPartyMemberChange::buildDeathPage()
{
    auto *page = new QWidget(this);
    QFormLayout *form = formPage(page, QStringLiteral("PageDeath"), QStringLiteral("党员死亡"));
    m_deathDate = dateEdit(QStringLiteral("EditDeathDate"));
    form->addRow(QStringLiteral("死亡时间"), m_deathDate);
    form->addRow(QStringLiteral("死亡类型"), kindButtons(TStatusChange::Death, m_deathKinds));
    return page;
}

QWidget *TfrmPartyMemberChange::buildStopPage()
{
    auto *page = new QWidget(this);
    QFormLayout *form = formPage(page, QStringLiteral("PageStop"), QStringLiteral("停止党籍"));
    // Only the stop date is held to 8 characters, the length of yyyyMMdd. The other date edits
    // pass 0 and keep the default length limit.
    m_stopDate = dateEdit(QStringLiteral("EditStopDate"), 8);
    form->addRow(QStringLiteral("停止党籍时间"), m_stopDate);
    // This kind is fixed and read-only, and input() never reads it.
    auto *kind = new QLineEdit(QStringLiteral("停止党籍"), this);
    kind->setObjectName(QStringLiteral("EditStopType"));
    kind->setReadOnly(true);
    kind->setMaximumWidth(200);
    form->addRow(QStringLiteral("离开中共组织类型"), kind);
    return page;
}

QLineEdit *TfrmPartyMemberChange::dateEdit(const QString &name, int maxLength)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    // Dates are typed as digits only ("yyyyMMdd").
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    // A maxLength of zero or less leaves the edit's default limit in place.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setMaximumWidth(120);
    return edit;
}

QWidget *TfrmPartyMemberChange::kindButtons(TStatusChange change, QButtonGroup *&group)
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    // The new group is handed back through the reference, so the caller's m_leaveKinds or
    // m_deathKinds points at it.
    group = new QButtonGroup(box);
    // Radios fill row by row. With 3 columns, five kinds land at (0,0), (0,1), (0,2), (1,0) and
    // (1,1).
    const int columns = change == TStatusChange::LeaveParty ? 2 : 3;
    int i = 0;
    for (const workflows::TChangeKind &kind : workflows::ChangeKinds(change)) {
        auto *radio = new QRadioButton(QString::fromUtf8(kind.caption), box);
        radio->setObjectName(QStringLiteral("Radio") + QLatin1String(kind.code));
        radio->setProperty("code", QLatin1String(kind.code));
        group->addButton(radio);
        grid->addWidget(radio, i / columns, i % columns);
        ++i;
    }
    // The stretch goes on the empty column just past the last radio column.
    grid->setColumnStretch(columns, 1); // short captions stay together on the left
    return box;
}

TCodeNameBox *TfrmPartyMemberChange::codeBox(const QString &name)
{
    auto *box = new TCodeNameBox(this);
    box->setObjectName(name);
    // The inner edit and button get derived names, for example "EditLeaveReasonText" and
    // "EditLeaveReasonButton".
    box->Edit()->setObjectName(name + QStringLiteral("Text"));
    box->Button()->setObjectName(name + QStringLiteral("Button"));
    return box;
}

void TfrmPartyMemberChange::pickCode(TCodeNameBox &box, const QString &table, const QString &filter,
                                     const QString &caption)
{
    TFmCodeName picker(m_context.codeTables, m_context.ui, this);
    // When Prepare fails, the box keeps its code and the picker is never shown.
    if (!picker.Prepare(box.Code(), table, false, filter, caption, table + QStringLiteral(".code_name")))
        return;
    m_context.ui.execWindow(picker);
    if (!picker.Picked())
        return;
    try {
        // The name is read before SetCode is called, so if the read throws, the box keeps its old
        // code and only the error is shown.
        box.SetCode(picker.Code(), workflows::ReadCodeName(m_context.connection, table, picker.Code()));
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_context.ui, error);
    }
}

bool TfrmPartyMemberChange::Prepare(TStatusChange mode, const QString &personKey)
{
    // Every call resets the mode, the saved flag and the member, so a window used again does not
    // carry over the last outcome.
    m_mode = mode;
    m_saved = false;
    m_passedIn = !personKey.isEmpty();
    m_member.reset();
    if (m_passedIn) {
        try {
            // An error is shown and leaves m_member empty, so the check below returns false and
            // the window is not shown.
            m_member = m_change.ReadMember(personKey);
        } catch (const svc::TAppError &error) {
            svc::ShowError(m_context.ui, error);
        }
        if (!m_member)
            return false;
        // The choose page is skipped and the tree is never loaded here, which is why showEntryPage
        // hides Prior when m_passedIn is set.
        showEntryPage(*m_member, false);
        return true;
    }
    m_members->clear();
    if (!LoadOrgTree(*m_tree, m_context.connection, m_context.ui, m_context.userUnit))
        return false;
    m_tree->expandAll();
    // Prior is reused to put the title, heading and buttons into the choose page's state.
    Prior();
    return true;
}

bool TfrmPartyMemberChange::Open(TStatusChange mode, const QString &personKey)
{
    if (!Prepare(mode, personKey))
        return false;
    m_context.ui.execWindow(*this);
    // Only a Saved result in Confirm sets m_saved. Cancel, or closing after a refusal, returns
    // false.
    return m_saved;
}

int TfrmPartyMemberChange::CurrentPage() const
{
    return m_pages->currentIndex();
}

void TfrmPartyMemberChange::ShowMembers(const QString &unit)
{
    m_members->clear();
    if (unit.isEmpty())
        return;
    try {
        for (const records::TUnitMember &member : workflows::ReadChoosableMembers(m_context.connection, unit)) {
            auto *item = new QListWidgetItem(member.name, m_members);
            // The member id stored under Qt::UserRole is the key that Next passes to ReadMember.
            item->setData(Qt::UserRole, member.id);
        }
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_context.ui, error);
    }
}

// False keeps the wizard on the choose page. That happens when no member is selected, the read
// fails, or the member can no longer be read.
bool TfrmPartyMemberChange::Next()
{
    const QListWidgetItem *chosen = m_members->currentItem();
    if (!chosen) {
        m_context.ui.information(QStringLiteral("请选中党员"));
        return false;
    }
    try {
        m_member = m_change.ReadMember(chosen->data(Qt::UserRole).toString());
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_context.ui, error);
        return false;
    }
    if (!m_member)
        return false; // gone since the list was read
    showEntryPage(*m_member, true);
    return true;
}

void TfrmPartyMemberChange::Prior()
{
    setWindowTitle(workflows::TPartyMemberChange::Caption(m_mode, false));
    m_heading->hide();
    m_pages->setCurrentIndex(PageChoose);
    m_prior->hide();
    m_ok->hide();
    m_next->show();
}

// The entering flag is true on the Next path and false for a passed-in person. The heading reads
// "unit:name", and focus starts on the mode's date edit.
void TfrmPartyMemberChange::showEntryPage(const workflows::TChangedMember &member, bool entering)
{
    setWindowTitle(workflows::TPartyMemberChange::Caption(m_mode, entering));
    m_heading->setText(member.unitName + QLatin1Char(':') + member.name);
    m_heading->show();
    m_pages->setCurrentIndex(int(m_mode) + 1);
    m_prior->setVisible(!m_passedIn);
    m_ok->show();
    m_next->hide();
    focusProblem(TMemberChangeField::Date);
}

workflows::TMemberChangeInput TfrmPartyMemberChange::input() const
{
    switch (m_mode) {
    case TStatusChange::LeaveParty:
        return {m_leaveDate->text(), checkedCode(m_leaveKinds), m_reason->Code(), m_authority->text(),
                m_authorityLevel->Code()};
    case TStatusChange::Death:
        return {m_deathDate->text(), checkedCode(m_deathKinds)};
    case TStatusChange::StopMembership:
        break;
    }
    // StopMembership falls through to here, so its input carries only the date and the other
    // fields keep their defaults.
    return {m_stopDate->text()};
}

void TfrmPartyMemberChange::Confirm()
{
    if (!m_member)
        return;
    const workflows::TMemberChangeInput entered = input();
    try {
        switch (m_change.Confirm(m_mode, *m_member, entered)) {
        case workflows::TMemberChangeResult::Saved:
            m_saved = true;
            accept();
            return;
        case workflows::TMemberChangeResult::Refused:
            // The refusal result does not say which field was wrong, so Check is run again on the
            // same input to find the field to focus.
            if (const auto problem = m_change.Check(m_mode, *m_member, entered))
                focusProblem(problem->field);
            return;
        case workflows::TMemberChangeResult::Cancelled:
            return; // the page and its input stay
        }
    } catch (const svc::TAppError &error) {
        // After an error the dialog stays open with its input, and m_saved is left unchanged.
        svc::ShowError(m_context.ui, error);
    }
}

void TfrmPartyMemberChange::focusProblem(TMemberChangeField field)
{
    const auto firstOf = [](const QButtonGroup *group) -> QWidget * {
        return group && !group->buttons().isEmpty() ? group->buttons().first() : nullptr;
    };
    QWidget *target = nullptr;
    switch (field) {
    case TMemberChangeField::Date:
        target = m_mode == TStatusChange::LeaveParty ? m_leaveDate
               : m_mode == TStatusChange::Death      ? m_deathDate
                                                     : m_stopDate;
        break;
    case TMemberChangeField::Type:
        // Only the death and leave pages have kind buttons. Any mode other than Death uses the
        // leave group, and focus goes to its first radio.
        target = firstOf(m_mode == TStatusChange::Death ? m_deathKinds : m_leaveKinds);
        break;
    case TMemberChangeField::Reason:
        target = m_reason;
        break;
    case TMemberChangeField::Authority:
        target = m_authority;
        break;
    case TMemberChangeField::AuthorityLevel:
        target = m_authorityLevel;
        break;
    }
    // A null target, such as a missing group or an empty group, leaves the focus where it is.
    if (target)
        target->setFocus();
}

bool RunPartyMemberChange(const TMemberChangeContext &context, TStatusChange mode, const QString &personKey,
                          QWidget *parent)
{
    // The window lives on the stack for this call only, and the result is Open's saved flag.
    TfrmPartyMemberChange window(context, parent);
    return window.Open(mode, personKey);
}
