/*
 * Builds the person registration card window: one control per shown item of the card, plus
 * navigation, save, undo, copy, new and close buttons, a row of set buttons and a status bar.
 * Edits travel from the controls through itemEdited into m_card's row. showRecord pushes the row
 * back into the controls with m_showing set, so that filling does not write the row again. Moving,
 * creating a person and leaving go through mayLeave first. The set buttons open only once
 * personSaved sees the required items filled and an existing key.
 */
#include "membership/ui/PersonRegCard.h"

#include "codes/ui/LookupComboBox.h"
#include "forms/ui/CodeItemBox.h"
#include "forms/ui/SubSet.h"
#include "membership/WorkplaceUnits.h"
#include "membership/ui/MemberSetCardWindow.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace records;

namespace {

// Background for the items that TPersonCard::ShownItems marks coloured, applied through
// SetBaseColour.
const QColor EditColor(135, 206, 235); // the items the user must look at (clSkyBlue)

// A sub-set button: its object name, its caption in UTF-8 (converted with fromUtf8) and the set
// that OpenSubSet opens.
struct SubSetButton {
    const char *name;
    const char *caption;
    const char *set;
};
// Member cards get four sub-set buttons; the applicant list below has the same entries without set
// C06.
constexpr SubSetButton memberSubSets[] = {{"BtnPosts", "职务信息", "A02"}, {"BtnTitles", "技术职务", "A06"},
    {"BtnEvaluations", "民主评议", "C06"}, {"BtnRewards", "奖惩情况", "A14"}};
constexpr SubSetButton applicantSubSets[] = {
    {"BtnPosts", "职务信息", "A02"}, {"BtnTitles", "技术职务", "A06"}, {"BtnRewards", "奖惩情况", "A14"}};

// The member card's small cards.
constexpr struct {
    // Object name of the button; its caption comes from TMemberSetCard::Caption of kind.
    const char *name;
    TMemberSetKind kind;
} memberSetButtons[] = {{"BtnFloating", TMemberSetKind::Floating}, {"BtnNeedy", TMemberSetKind::Needy},
    {"BtnAbroad", TMemberSetKind::Abroad}};

// Sets both the Base and the Button role so the colour shows on line edits and on boxes without a
// text field; autoFillBackground makes the widget paint it.
void SetBaseColour(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour); // a box without a text field
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

// The card item "SET.ITEM" of a plain item name.
QString SetItemOf(TPersonCardKind kind, const QString &item)
{
    // Returns the first card item whose part after the first dot equals item, so "X.A0101" is
    // found for "A0101"; returns an empty string when nothing matches.
    for (const QString &setItem : TPersonCard::Items(kind))
        if (setItem.section(QLatin1Char('.'), 1) == item)
            return setItem;
    return {};
}

// A0162: the box lists the workplace units of the person's unit when it
// drops down; the user picks, never types.
class TUnitNameBox : public QComboBox {
public:
    // Asked for the names each time the popup opens; if it is unset, the list holds only the blank
    // entry and the current text.
    std::function<QStringList()> names;
    void showPopup() override
    {
        const QString current = currentText();
        // Signals are blocked while the list is rebuilt, so clearing and refilling emit no
        // index-change signals.
        blockSignals(true);
        clear();
        addItem(QString());
        if (names)
            addItems(names());
        // A current name that is not among the workplace units is kept as an entry so the box
        // still shows it; an empty current text matches the blank entry at index 0.
        if (!current.isEmpty() && findText(current) < 0)
            addItem(current);
        setCurrentIndex(findText(current));
        blockSignals(false);
        QComboBox::showPopup();
    }
};

} // namespace

TFmPersonRegCard::TFmPersonRegCard(TPersonCardKind kind, const TSheetContext &context,
    const meta::TOpenStructure &structure, const meta::TCustomBusiness *view, const TCardParameters &parameters,
    ICardList *list, QWidget *parent)
    : TFmBasicRegCard(context.ui,
        kind == TPersonCardKind::Member ? QStringLiteral("党员信息登记表") : QStringLiteral("申请入党人信息登记表"),
        parent),
      m_kind(kind), m_context(context), m_structure(structure), m_view(view), m_parameters(parameters), m_list(list),
      m_card(kind, context.connection, structure, context.ui, context.hooks.Rules(), context.hooks.log)
{
    const bool member = kind == TPersonCardKind::Member;
    setObjectName(member ? QStringLiteral("FmPMRegCard") : QStringLiteral("FmApplyPMRegCard"));
    // The record is opened or started before any control is built, because makeControl reads the
    // row's sets.
    m_card.Open(parameters);

    // One control per shown item, named after its set item with the dots turned into underscores
    // ("DBEdit_X_A0101"); A0162 gets the fixed name ComboBoxUnit.
    for (const TPersonCardItem &c : TPersonCard::ShownItems(kind)) {
        const QString setItem = SetItemOf(kind, c.item);
        QWidget *control = makeControl(setItem);
        const QString name = c.item == QLatin1String("A0162")
            ? QStringLiteral("ComboBoxUnit")
            : QStringLiteral("DBEdit_") + QString(setItem).replace(QLatin1Char('.'), QLatin1Char('_'));
        AddItem(c.caption, control, name);
        if (c.coloured)
            SetBaseColour(control, EditColor);
    }

    // Each button's work runs inside Guarded, except Close.
    m_previous = AddButton(QStringLiteral("BtnPrevious"), QStringLiteral("上一个"));
    connect(m_previous, &QPushButton::clicked, this, [this] { Guarded([this] { Move(-1); }); });
    m_next = AddButton(QStringLiteral("BtnNext"), QStringLiteral("下一个"));
    connect(m_next, &QPushButton::clicked, this, [this] { Guarded([this] { Move(1); }); });
    connect(AddButton(QStringLiteral("BtnCopyInput"), QStringLiteral("复制输入")), &QPushButton::clicked, this,
        [this] { Guarded([this] { CopyInput(); }); });
    connect(AddButton(QStringLiteral("BtnSave"), QStringLiteral("保  存")), &QPushButton::clicked, this,
        [this] { Guarded([this] { Save(); }); });
    m_new = AddButton(QStringLiteral("BtnNew"), QStringLiteral("新  增"));
    connect(m_new, &QPushButton::clicked, this, [this] { Guarded([this] { NewPerson(); }); });
    connect(AddButton(QStringLiteral("BtnUndo"), QStringLiteral("撤  销")), &QPushButton::clicked, this,
        [this] { Guarded([this] { Undo(); }); });
    connect(AddButton(QStringLiteral("BtnClose"), QStringLiteral("关  闭")), &QPushButton::clicked, this,
        [this] { CloseCard(); });
    // New is offered only when the card was opened for a new person; CopyInput shows it later.
    m_new->setVisible(parameters.mode == TCardMode::New);

    // The sets beside the card, in a row of their own above the buttons.
    auto *sets = new QHBoxLayout;
    sets->addStretch(1);
    // The work is copied by value into the button's slot; the by-reference capture of sets is used
    // only while the constructor runs.
    const auto addSetButton = [&](const char *name, const QString &caption, const std::function<void()> &work) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, work] { Guarded(work); });
        sets->addWidget(button);
    };
    if (member)
        for (const SubSetButton &b : memberSubSets)
            addSetButton(b.name, QString::fromUtf8(b.caption),
                [this, b] { OpenSubSet(QLatin1String(b.set), QString::fromUtf8(b.caption)); });
    else
        for (const SubSetButton &b : applicantSubSets)
            addSetButton(b.name, QString::fromUtf8(b.caption),
                [this, b] { OpenSubSet(QLatin1String(b.set), QString::fromUtf8(b.caption)); });
    if (member)
        for (const auto &b : memberSetButtons)
            addSetButton(b.name, TMemberSetCard::Caption(b.kind), [this, kind = b.kind] { OpenMemberSet(kind); });
    Body()->addLayout(sets);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("PanelPosition"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("PanelCount"));
    status->addWidget(m_position);
    status->addWidget(m_count);
    layout()->addWidget(status);

    // showRecord runs only after every control exists, and through showPlace it also sets the
    // navigation buttons and the status labels; the width is at least 820.
    showRecord();
    resize(sizeHint().expandedTo(QSize(820, 0)));
}

// Chooses the control by item: A0162 gets the unit name box, a field with lookup info gets a code
// combo bound to the row's set, and any other item gets a line edit. Every control reports edits
// through itemEdited and is recorded by item for Control and showRecord.
QWidget *TFmPersonRegCard::makeControl(const QString &setItem)
{
    const QString setName = setItem.section(QLatin1Char('.'), 0, 0);
    const QString item = setItem.section(QLatin1Char('.'), 1);
    if (item == QLatin1String("A0162")) {
        auto *box = new TUnitNameBox;
        box->setEditable(false);
        // The names are read each time the box drops down, from the workplace units of the row's
        // current A0160; an error inside Guarded leaves the list empty.
        box->names = [this] {
            QStringList names;
            Guarded(
                [&] { names = WorkplaceUnitNames(m_context.connection, m_card.Row().Text(QStringLiteral("A0160"))); });
            return names;
        };
        // textActivated fires only when the user picks, so refilling the box in showRecord or
        // showPopup does not write the row.
        connect(box, &QComboBox::textActivated, this,
            [this](const QString &text) { itemEdited(QStringLiteral("A0162"), text); });
        m_unitBox = box;
        return box;
    }
    const meta::TDBTable *table = m_structure.FindTable(setName);
    const meta::TDBField *field = table ? table->FindField(item) : nullptr;
    if (field && field->LookupInfo) {
        auto *combo = new TCustomDBLookUpCombox;
        // Binds the combo to the row's set setName, which is dereferenced and must therefore exist
        // in the row.
        ConnectCodeItem(combo, m_context, *m_card.Row().Set(setName), *field, m_parameters.business);
        connect(combo, &TCodeComboBox::KeyValueChanged, this,
            [this, item](const QString &code) { itemEdited(item, code); });
        connect(combo, &TCustomDBLookUpCombox::KeyPressed, this, [this](int key) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                focusNextChild();
        });
        m_combos[item] = combo;
        return combo;
    }
    auto *edit = new QLineEdit;
    // Without a field, or with FieldSize 0, the edit keeps Qt's default maximum length.
    if (field && field->FieldSize > 0)
        edit->setMaxLength(field->FieldSize);
    connect(edit, &QLineEdit::textEdited, this, [this, item](const QString &text) { itemEdited(item, text); });
    // eventFilter turns Enter in this edit into a move to the next control.
    edit->installEventFilter(this);
    m_edits[item] = edit;
    return edit;
}

bool TFmPersonRegCard::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in an edit moves on, as Tab does.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Returning true consumes the key, so Enter goes no further than moving the focus.
            return true;
        }
    }
    return TFmBasicRegCard::eventFilter(watched, event);
}

// Returns nullptr for an item that has no control on this card.
QWidget *TFmPersonRegCard::Control(const QString &item) const
{
    if (item == QLatin1String("A0162"))
        return m_unitBox;
    if (auto it = m_edits.find(item); it != m_edits.end())
        return it->second;
    if (auto it = m_combos.find(item); it != m_combos.end())
        return it->second;
    return nullptr;
}

void TFmPersonRegCard::itemEdited(const QString &item, const QString &value)
{
    // Skipped while showRecord fills the controls, so only the user's own edits reach the row.
    if (!m_showing)
        m_card.Row().SetValue(item, value);
}

void TFmPersonRegCard::showRecord()
{
    m_showing = true;
    for (const auto &[item, edit] : m_edits)
        edit->setText(m_card.Row().Text(item));
    for (const auto &[item, combo] : m_combos)
        combo->SetKeyValue(m_card.Row().Text(item));
    const QString unitName = m_card.Row().Text(QStringLiteral("A0162"));
    // Until it drops down, the unit box holds only the row's name; TUnitNameBox refills it on the
    // popup.
    m_unitBox->clear();
    m_unitBox->addItem(unitName);
    m_unitBox->setCurrentIndex(0);
    m_showing = false;
    showPlace();
}

void TFmPersonRegCard::showPlace()
{
    // The list place is shown only when both the current record and the mode the card was opened
    // in are Existing, so a new or copied card hides Previous and Next.
    const TCardListPlace place =
        CardListPlace(m_list, m_card.Mode() == TCardMode::Existing && m_parameters.mode == TCardMode::Existing);
    m_previous->setVisible(place.shown);
    m_next->setVisible(place.shown);
    m_previous->setEnabled(place.canPrevious);
    m_next->setEnabled(place.canNext);
    m_position->setText(place.position);
    m_count->setText(place.count);
}

void TFmPersonRegCard::focusItem(const QString &item)
{
    QWidget *control = Control(item);
    // Disabled or unfocusable controls are left alone.
    if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

bool TFmPersonRegCard::Save()
{
    // After a refusal the focus goes to the item it names; after a save, showRecord shows the
    // values the card filled in while saving.
    const bool saved = m_card.Save();
    if (saved)
        m_savedAny = true;
    else if (const auto &refusal = m_card.LastRefusal(); refusal && !refusal->item.isEmpty())
        focusItem(refusal->item);
    if (saved)
        showRecord(); // the filled values (birth date, "<无>")
    return saved;
}

void TFmPersonRegCard::Undo()
{
    m_card.Undo();
    showRecord();
}

bool TFmPersonRegCard::CopyInput()
{
    const bool copied = m_card.CopyInput();
    // Copying can save by itself; Notice().saved then also counts toward m_savedAny.
    m_savedAny = m_savedAny || m_card.Notice().saved;
    if (copied)
        m_new->setVisible(true);
    showRecord();
    return copied;
}

// True when the card may move on: it is unmodified, it was saved because the user answered yes, or
// its changes were undone on no.
bool TFmPersonRegCard::mayLeave()
{
    if (!m_card.IsModified())
        return true;
    if (Ui().askYesNo(QStringLiteral("是否保存修改？")))
        return Save(); // a failed save keeps the card and its input
    m_card.Undo();
    return true;
}

bool TFmPersonRegCard::Move(int step)
{
    // Unlike showPlace, this place ignores the mode the card was opened in. If the key at the new
    // position trims to empty, the card stays, but only after mayLeave has already saved or
    // undone.
    const TCardListPlace place = CardListPlace(m_list, m_card.Mode() == TCardMode::Existing);
    if (!(step < 0 ? place.canPrevious : place.canNext) || !mayLeave())
        return false;
    // For example, at position 4 with step -1 the card opens the key at 3, and the list is moved
    // there as well so the next place is read from it.
    const int position = m_list->Position() + step;
    const QString key = m_list->KeyAt(position).trimmed();
    if (key.isEmpty())
        return false;
    m_list->MoveTo(position);
    TCardParameters next = m_parameters;
    next.mode = TCardMode::Existing;
    next.key = key;
    m_card.Open(next);
    showRecord();
    return true;
}

void TFmPersonRegCard::NewPerson()
{
    if (!mayLeave())
        return;
    TCardParameters next = m_parameters;
    next.mode = TCardMode::New;
    // The new person goes into the unit of the shown card, or into the opening unit when the shown
    // card has none.
    next.unitCode = m_card.Unit().isEmpty() ? m_parameters.unitCode : m_card.Unit();
    m_card.Open(next);
    showRecord();
    Control(QStringLiteral("A0101"))->setFocus();
}

// All four items must be non-empty and the card must be an existing record with a key; otherwise
// both set windows refuse with the same message.
bool TFmPersonRegCard::personSaved()
{
    const TCardRow &row = m_card.Row();
    for (const char *item : {"A0160", "A0101", "A0104", "A0107A"})
        if (row.Text(QLatin1String(item)).isEmpty())
            return false;
    return m_card.Mode() == TCardMode::Existing && !m_card.Key().isEmpty();
}

void TFmPersonRegCard::OpenSubSet(const QString &setName, const QString &caption)
{
    // A null view, or a set the view lacks, gives the same message as an unsaved person.
    const meta::TCustomDBTable *table = m_view ? m_view->FindTable(setName) : nullptr;
    if (!personSaved() || !table) {
        Ui().information(QStringLiteral("请先填写并保存人员基本信息！"));
        return;
    }
    TFmSubSet subSet(m_context, *table, this);
    subSet.setWindowTitle(caption);
    subSet.Open(m_card.Key());
}

void TFmPersonRegCard::OpenMemberSet(TMemberSetKind kind)
{
    if (!personSaved()) {
        Ui().information(QStringLiteral("请先填写并保存人员基本信息！"));
        return;
    }
    TFmMemberSetCard card(kind, m_context, m_structure, m_card.Key(), m_parameters.business, this);
    card.Execute();
    // A flow record may have changed the person's status: read the person
    // again, so the next save updates the row as it is now.
    if (card.Card().Saved()) {
        m_savedAny = true;
        // With unsaved edits the row is kept as it is, so the user's input is not lost.
        if (!m_card.IsModified()) {
            TCardParameters again = m_parameters;
            again.mode = TCardMode::Existing;
            again.key = m_card.Key();
            m_card.Open(again);
            showRecord();
        }
    }
}

TCardNotice TFmPersonRegCard::Notice() const
{
    TCardNotice notice = m_card.Notice();
    // Saved when the card reports it or when any save happened while the window was open; the key
    // and name are those of the person shown last.
    notice.saved = notice.saved || m_savedAny;
    notice.key = m_card.Key();
    notice.name = m_card.Row().Text(QStringLiteral("A0101"));
    return notice;
}

TFmPMRegCard::TFmPMRegCard(const TSheetContext &context, const meta::TOpenStructure &structure,
    const meta::TCustomBusiness *view, const TCardParameters &parameters, ICardList *list, QWidget *parent)
    : TFmPersonRegCard(TPersonCardKind::Member, context, structure, view, parameters, list, parent)
{ }

TFmApplyPMRegCard::TFmApplyPMRegCard(const TSheetContext &context, const meta::TOpenStructure &structure,
    const meta::TCustomBusiness *view, const TCardParameters &parameters, ICardList *list, QWidget *parent)
    : TFmPersonRegCard(TPersonCardKind::Applicant, context, structure, view, parameters, list, parent)
{ }

TCardNotice RunPersonRegCard(TPersonCardKind kind, const TSheetContext &context, const meta::TOpenStructure &structure,
    const meta::TCustomBusiness *view, const TCardParameters &parameters, ICardList *list, QWidget *parent)
{
    // Runs the member or applicant subclass modally; Notice is read after Execute returns.
    if (kind == TPersonCardKind::Member) {
        TFmPMRegCard card(context, structure, view, parameters, list, parent);
        card.Execute();
        return card.Notice();
    }
    TFmApplyPMRegCard card(context, structure, view, parameters, list, parent);
    card.Execute();
    return card.Notice();
}
