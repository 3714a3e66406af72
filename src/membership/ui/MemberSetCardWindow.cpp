/*
 * Builds the window for one small set card and keeps its controls and the card's row in step. For
 * each edited item of the set it makes a lookup combo when the field has lookup data, or else a
 * line edit, and writes each user change straight into the row. showRecord copies the row back
 * into the controls. Save and Undo hand the work to TMemberSetCard and then refocus or refresh the
 * controls. The three subclasses only fix the set kind and pass "PartyMember" as the business.
 */
#include "membership/ui/MemberSetCardWindow.h"

#include "codes/ui/LookupComboBox.h"
#include "forms/ui/CodeItemBox.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace records;

QString WrappedCaption(const QString &caption, int position)
{
    // Captions of position characters or fewer come back unchanged, so with the default of 8 an
    // eight-character caption stays on one line.
    if (caption.size() <= position)
        return caption;
    // A bracket opening in the second half of the first line starts the second.
    const qsizetype bracket = caption.lastIndexOf(QLatin1Char('('), position);
    // When there is no bracket, lastIndexOf gives -1, which is below position / 2. For
    // "ABCDE(FGHIJ)" at position 8, the bracket at 5 is at least 4, giving "ABCDE\n(FGHIJ)". A
    // bracket at 2, or none at all, breaks at 8 instead.
    const qsizetype at = bracket >= position / 2 ? bracket : position;
    return caption.left(at) + QLatin1Char('\n') + caption.mid(at);
}

TFmMemberSetCard::TFmMemberSetCard(TMemberSetKind kind, const TSheetContext &context,
    const meta::TOpenStructure &structure, const QString &personKey, const QString &business, QWidget *parent)
    : TFmBasicRegCard(context.ui, TMemberSetCard::Caption(kind), parent),
      m_card(kind, context.connection, structure, context.ui, context.hooks.Rules(), context.hooks.log)
{
    const QString setName = TMemberSetCard::SetName(kind);
    setObjectName(QStringLiteral("Fm") + setName + QStringLiteral("Card"));
    // Opening the card comes first because the controls below read m_card.Row() and its edited
    // items.
    m_card.Open(personKey);
    const meta::TDBTable *table = structure.FindTable(setName);
    const QStringList digits = TMemberSetCard::DigitItems(kind);
    for (const QString &setItem : m_card.EditedItems()) {
        // Items are named "set.item"; only the part after the first dot is used as the row's item
        // name and in the control's object name.
        const QString item = setItem.section(QLatin1Char('.'), 1);
        const meta::TDBField *field = table->FindField(item);
        QWidget *control;
        if (field && field->LookupInfo) {
            auto *combo = new TCustomDBLookUpCombox;
            ConnectCodeItem(combo, context, *m_card.Row().Set(setName), *field, business);
            // m_showing stops values pushed in by showRecord from being written back into the row
            // as edits.
            connect(combo, &TCodeComboBox::KeyValueChanged, this, [this, item](const QString &code) {
                if (!m_showing)
                    m_card.Row().SetValue(item, code);
            });
            m_combos[item] = combo;
            control = combo;
        } else {
            auto *edit = new QLineEdit;
            if (field && field->FieldSize > 0)
                edit->setMaxLength(field->FieldSize);
            // The pattern accepts an empty text, so these items can still be cleared; it only
            // rejects non-digit characters.
            if (digits.contains(item))
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            connect(edit, &QLineEdit::textEdited, this, [this, item](const QString &text) {
                if (!m_showing)
                    m_card.Row().SetValue(item, text);
            });
            m_edits[item] = edit;
            control = edit;
        }
        // Save finds the control to focus by this "DBEdit_<set>_<item>" object name, so the name
        // must stay in this form.
        AddItem(
            WrappedCaption(field ? field->Caption : item), control, QStringLiteral("DBEdit_%1_%2").arg(setName, item));
    }
    connect(AddButton(QStringLiteral("BtnSave"), QStringLiteral("保  存")), &QPushButton::clicked, this,
        [this] { Guarded([this] { Save(); }); });
    connect(AddButton(QStringLiteral("BtnUndo"), QStringLiteral("撤  销")), &QPushButton::clicked, this,
        [this] { Guarded([this] { Undo(); }); });
    connect(AddButton(QStringLiteral("BtnClose"), QStringLiteral("关  闭")), &QPushButton::clicked, this,
        [this] { CloseCard(); });
    // This runs only after every control is built and mapped, so each item gets its stored value.
    showRecord();
    // The window takes its natural size but is never narrower than 600.
    resize(sizeHint().expandedTo(QSize(600, 0)));
}

void TFmMemberSetCard::showRecord()
{
    // The flag is raised for the whole fill, so a change signal from setText or SetKeyValue is not
    // taken as user input.
    m_showing = true;
    for (const auto &[item, edit] : m_edits)
        edit->setText(m_card.Row().Text(item));
    for (const auto &[item, combo] : m_combos)
        combo->SetKeyValue(m_card.Row().Text(item));
    m_showing = false;
}

bool TFmMemberSetCard::Save()
{
    if (m_card.Save())
        return true;
    // The focus only moves when the refusal names an item and a control with the matching object
    // name exists. Otherwise the window stays as it is.
    if (const auto &refusal = m_card.LastRefusal(); refusal && !refusal->item.isEmpty())
        if (QWidget *control = findChild<QWidget *>(
                QStringLiteral("DBEdit_%1_%2").arg(TMemberSetCard::SetName(m_card.Kind()), refusal->item)))
            control->setFocus();
    return false;
}

void TFmMemberSetCard::Undo()
{
    // Reverting the card alone would leave the old text in the controls, so showRecord refreshes
    // them from the row.
    m_card.Undo();
    showRecord();
}

TfrmComeInPartyMember::TfrmComeInPartyMember(
    const TSheetContext &context, const meta::TOpenStructure &structure, const QString &personKey, QWidget *parent)
    : TFmMemberSetCard(TMemberSetKind::Floating, context, structure, personKey, QStringLiteral("PartyMember"), parent)
{ }

TfrmDifficultPartyMember::TfrmDifficultPartyMember(
    const TSheetContext &context, const meta::TOpenStructure &structure, const QString &personKey, QWidget *parent)
    : TFmMemberSetCard(TMemberSetKind::Needy, context, structure, personKey, QStringLiteral("PartyMember"), parent)
{ }

TfrmAbroadCondition::TfrmAbroadCondition(
    const TSheetContext &context, const meta::TOpenStructure &structure, const QString &personKey, QWidget *parent)
    : TFmMemberSetCard(TMemberSetKind::Abroad, context, structure, personKey, QStringLiteral("PartyMember"), parent)
{ }
