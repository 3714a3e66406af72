/*
 * The organisation registration card shows a code field and the items of cardItems bound to a
 * TOrgCard (m_card), plus a grid of the organisation's units read through TUnitInformation
 * (m_units). Edits go straight into the card's row through itemEdited. showRecord writes the row
 * back into the controls while m_showing is set, so those writes are not taken as edits, and then
 * reloads the unit list. Units and subsets need the card in Existing mode, so the organisation
 * must already be stored; in other modes the unit list stays empty. Most buttons run their action
 * through Guarded.
 */
#include "units/ui/OrgRegCard.h"

#include "codes/CodeTables.h"
#include "codes/ui/LookupComboBox.h"
#include "context/User.h"
#include "forms/ui/CodeItemBox.h"
#include "forms/ui/SubSet.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "platform/ui/FrozenColumn.h"
#include "units/ui/FactoryInfo.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace records;

namespace {

const QColor EditColor(135, 206, 235); // required items (clSkyBlue)
const QColor DisabledColor(212, 208, 200); // read-only items (clBtnFace)

struct CardItem {
    const char *item;
    const char *caption;
    bool required; // shown in the edit colour
};

// The items after the code, in the card's order.
constexpr CardItem cardItems[] = {
    {"D0101", "党组织名称", true},
    {"D0121", "组织类别", true},
    {"D0123", "党组织属地关系", true},
    {"D0171", "领导班子当选日期", true},
    {"D0177", "本届届满日期", true},
    {"D0181", "开展评议日期", false},
    {"D0184", "结束评议日期", false},
    {"D0174", "选举方式", false},
    {"D0178", "选举应到会人数", false},
    {"D0179", "选举实到会人数", false},
    {"D0144", "批准建立党组织日期", true},
    {"D0191", "通讯地址", false},
    {"D0192", "邮政编码", false},
    {"D0193", "联系电话", false},
    {"D0194", "传真号码", false},
};

// The unit list's columns: name, then the codes shown by name, then the staff.
const QStringList unitColumns = {"D1601A", "D1624", "D1631", "D1634", "D1691"};

// Colours the control's base and fills its background, so the colour shows.
void SetBaseColour(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

} // namespace

TFmOrgRegCard::TFmOrgRegCard(const TSheetContext &context, const meta::TOpenStructure &structure,
    const meta::TCustomBusiness *orgView, const TCardParameters &parameters, TUser *user, QWidget *parent)
    : TFmBasicRegCard(context.ui, QStringLiteral("党组织信息登记表"), parent), m_context(context),
      m_structure(structure), m_orgView(orgView),
      m_card(context.connection, structure, context.ui, context.hooks.log, user),
      m_units(context.connection, structure, context.ui, context.hooks.log)
{
    setObjectName(QStringLiteral("FmOrgRegCard"));
    // Opened before the controls are built, because makeControl binds the code boxes to the card's
    // D01 row.
    m_card.Open(parameters);

    m_code = new QLineEdit;
    AddItem(QStringLiteral("党组织代码"), m_code, QStringLiteral("EditOrgCode"));
    SetBaseColour(m_code, EditColor);
    // textEdited fires only for the user's typing, not for setText, so showRecord's writes are not
    // fed back into the card.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_card.SetCodeText(text);
        if (m_card.HasParent()) // the mask: three characters, upper case
            m_code->setText(m_card.CodeText());
    });
    for (const CardItem &c : cardItems) {
        const QString item = QLatin1String(c.item);
        QWidget *control = makeControl(item);
        // Each control is named DBEdit_D01_ plus its item, the name focusItem looks up to focus a
        // refused item.
        AddItem(QString::fromUtf8(c.caption), control, QStringLiteral("DBEdit_D01_") + item);
        if (c.required)
            SetBaseColour(control, EditColor);
    }

    m_unitList = new QTableWidget(this);
    m_unitList->setObjectName(QStringLiteral("GridUnits"));
    m_unitList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_unitList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_unitList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_unitList->verticalHeader()->hide();
    // Column captions come from D16's field captions, or are the item names when the set or field
    // is unknown.
    const meta::TDBTable *d16 = structure.FindTable(QStringLiteral("D16"));
    QStringList captions;
    for (const QString &item : unitColumns) {
        const meta::TDBField *field = d16 ? d16->FindField(item) : nullptr;
        captions << (field ? field->Caption : item);
    }
    m_unitList->setColumnCount(int(unitColumns.size()));
    m_unitList->setHorizontalHeaderLabels(captions);
    m_unitList->horizontalHeader()->setStretchLastSection(true);
    m_unitList->setColumnWidth(0, 200);
    // A double-click on any cell of a row edits that row's unit.
    connect(m_unitList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { EditUnit(row); });
    new TFrozenFirstColumn(m_unitList); // the unit's name stays in view
    Body()->addWidget(m_unitList);

    m_newUnit = AddButton(QStringLiteral("BtnAddUnit"), QStringLiteral("新增单位"));
    connect(m_newUnit, &QPushButton::clicked, this, [this] { Guarded([this] { NewUnit(); }); });
    connect(AddButton(QStringLiteral("BtnDeleteUnit"), QStringLiteral("删除单位")), &QPushButton::clicked, this,
        [this] { Guarded([this] { DeleteUnit(); }); });
    connect(AddButton(QStringLiteral("BtnMoveUp"), QStringLiteral("上  移")), &QPushButton::clicked, this,
        [this] { Guarded([this] { MoveUnit(-1); }); });
    connect(AddButton(QStringLiteral("BtnMoveDown"), QStringLiteral("下  移")), &QPushButton::clicked, this,
        [this] { Guarded([this] { MoveUnit(1); }); });
    connect(AddButton(QStringLiteral("BtnLeaders"), QStringLiteral("班子成员")), &QPushButton::clicked, this,
        [this] { Guarded([this] { openSubSet(QStringLiteral("D30"), QStringLiteral("班子成员")); }); });
    connect(AddButton(QStringLiteral("BtnRewards"), QStringLiteral("奖惩信息")), &QPushButton::clicked, this,
        [this] { Guarded([this] { openSubSet(QStringLiteral("D05"), QStringLiteral("奖惩信息")); }); });
    connect(AddButton(QStringLiteral("BtnSave"), QStringLiteral("保  存")), &QPushButton::clicked, this,
        [this] { Guarded([this] { Save(); }); });
    QPushButton *add = AddButton(QStringLiteral("BtnNew"), QStringLiteral("新  增"));
    // The lambda keeps a copy of parameters, because the constructor's reference is gone by the
    // time the button is clicked.
    connect(add, &QPushButton::clicked, this, [this, parameters] {
        Guarded([this, parameters] {
            // The unit being edited is saved first when the user wants it.
            if (m_card.IsModified() && Ui().askYesNo(QStringLiteral("是否保存修改？")) && !Save())
                return;
            // Reached when nothing was modified, when the user declined saving (the changes are
            // dropped), or after a successful save.
            TCardParameters next = parameters;
            next.mode = TCardMode::New;
            // The new organisation gets the current one's parent, so it is added beside it.
            next.unitCode = m_card.Parent();
            m_card.Open(next);
            showRecord();
        });
    });
    connect(AddButton(QStringLiteral("BtnUndo"), QStringLiteral("撤  销")), &QPushButton::clicked, this,
        [this] { Guarded([this] { Undo(); }); });
    connect(AddButton(QStringLiteral("BtnClose"), QStringLiteral("关  闭")), &QPushButton::clicked, this,
        [this] { CloseCard(); });
    // The first unit of a database has nothing beside it to add or delete.
    const bool first = m_card.Mode() == TCardMode::New && !m_card.HasParent();
    add->setVisible(!first);
    showRecord();
    resize(760, 600);
}

QWidget *TFmOrgRegCard::makeControl(const QString &item)
{
    const meta::TDBTable *d01 = m_structure.FindTable(QStringLiteral("D01"));
    const meta::TDBField *field = d01 ? d01->FindField(item) : nullptr;
    if (field && field->LookupInfo) {
        auto *combo = new TCustomDBLookUpCombox;
        // Only the codes the code window would offer, as on the information sheet.
        ConnectCodeItem(combo, m_context, *m_card.Row().Set(QStringLiteral("D01")), *field, QStringLiteral("PartyOrg"));
        // A code change goes into the card's row like a typed edit.
        connect(combo, &TCodeComboBox::KeyValueChanged, this,
            [this, item](const QString &code) { itemEdited(item, code); });
        m_combos[item] = combo;
        return combo;
    }
    auto *edit = new QLineEdit;
    // A field size of zero or less sets no limit.
    if (field && field->FieldSize > 0)
        edit->setMaxLength(field->FieldSize);
    connect(edit, &QLineEdit::textEdited, this, [this, item](const QString &text) { itemEdited(item, text); });
    m_edits[item] = edit;
    return edit;
}

void TFmOrgRegCard::itemEdited(const QString &item, const QString &value)
{
    // Changes caused by showRecord filling the controls are not written back.
    if (m_showing)
        return;
    m_card.Row().SetValue(item, value);
    // A change of type can enable or lock the evaluation dates, so the whole card is shown again;
    // this also reloads the unit list.
    if (item == QLatin1String("D0121"))
        showRecord(); // the evaluation dates follow the type
}

void TFmOrgRegCard::showRecord()
{
    m_showing = true;
    m_code->setText(m_card.CodeText());
    m_code->setMaxLength(m_card.HasParent() ? 3 : 70);
    for (const auto &[item, edit] : m_edits)
        edit->setText(m_card.Row().Text(item));
    for (const auto &[item, combo] : m_combos)
        combo->SetKeyValue(m_card.Row().Text(item));
    const bool evaluations = m_card.EvaluationDatesEnabled();
    for (const char *item : {"D0181", "D0184"}) {
        // at throws unless D0181 and D0184 were built as line edits, that is, unless their fields
        // have no lookup info.
        QLineEdit *edit = m_edits.at(QLatin1String(item));
        edit->setReadOnly(!evaluations);
        SetBaseColour(edit, evaluations ? EditColor : DisabledColor);
    }
    // A unit can be added only to an organisation that is already stored.
    m_newUnit->setEnabled(m_card.Mode() == TCardMode::Existing);
    m_showing = false;
    // Called after m_showing is cleared; the units depend on the card's mode and code.
    showUnits();
}

void TFmOrgRegCard::showUnits()
{
    // The grid is emptied first, so a card that is not in Existing mode shows no units.
    m_unitList->setRowCount(0);
    if (m_card.Mode() != TCardMode::Existing)
        return;
    // Reads the units again from the database on every call; Open throws db::Error.
    m_units.Open(m_card.Code());
    const meta::TDBTable *d16 = m_structure.FindTable(QStringLiteral("D16"));
    TRecordSet &set = m_units.Units();
    m_unitList->setRowCount(set.RowCount());
    for (int r = 0; r < set.RowCount(); ++r) {
        for (int c = 0; c < unitColumns.size(); ++c) {
            const QString value = set.ValueAt(r, set.ColumnIndex(unitColumns[c])).toString().trimmed();
            const meta::TDBField *field = d16 ? d16->FindField(unitColumns[c]) : nullptr;
            QString shown = value;
            // A coded column shows the code's name from the code table; when the table has no name
            // for the code, the code itself is shown. An empty value stays empty.
            if (field && field->LookupInfo && !value.isEmpty()) {
                const QString name =
                    m_context.codeTables.GetCodeDataSource(field->LookupInfo->FromTable)->TextOf(value);
                shown = name.isEmpty() ? value : name;
            }
            m_unitList->setItem(r, c, new QTableWidgetItem(shown));
        }
    }
}

void TFmOrgRegCard::focusItem(const QString &item)
{
    // The cast gives both branches of the conditional a common type.
    QWidget *control = item == TOrgCard::CodeItem() ? static_cast<QWidget *>(m_code)
                                                    : findChild<QWidget *>(QStringLiteral("DBEdit_D01_") + item);
    // A disabled control or an unknown item is not focused.
    if (control && control->isEnabled())
        control->setFocus();
}

bool TFmOrgRegCard::Save()
{
    // The code field's current text goes to the card before the check and the save.
    m_card.SetCodeText(m_code->text());
    // Check gives the refused item; it is focused only when the save fails.
    const auto refusal = m_card.Check();
    const bool saved = m_card.Save();
    if (!saved && refusal)
        focusItem(refusal->item);
    // Shown again either way, so the controls reflect the card after the save.
    showRecord();
    return saved;
}

void TFmOrgRegCard::Undo()
{
    m_card.Undo();
    showRecord();
}

void TFmOrgRegCard::NewUnit()
{
    if (m_card.Mode() != TCardMode::Existing) {
        Ui().information(QStringLiteral("请先填写或保存组织信息！"));
        return;
    }
    TFactoryInfo dialog(m_units, m_structure, m_context.codeTables, Ui(), -1, this);
    // The list is read again whatever the dialog returned, because a save happens inside the
    // dialog.
    dialog.Execute();
    showUnits();
}

void TFmOrgRegCard::EditUnit(int row)
{
    // Ignores rows outside the units read by the last showUnits.
    if (row < 0 || row >= m_units.Units().RowCount())
        return;
    TFactoryInfo dialog(m_units, m_structure, m_context.codeTables, Ui(), row, this);
    dialog.Execute();
    showUnits();
}

void TFmOrgRegCard::DeleteUnit()
{
    // The list is reloaded only when Remove reports a deletion.
    if (m_units.Remove(m_unitList->currentRow()))
        showUnits();
}

void TFmOrgRegCard::MoveUnit(int step)
{
    // Reloading clears the selection, so the moved unit is selected again when the move succeeded.
    const int moved = m_units.Move(m_unitList->currentRow(), step);
    showUnits();
    if (moved >= 0)
        m_unitList->selectRow(moved);
}

void TFmOrgRegCard::openSubSet(const QString &setName, const QString &caption)
{
    // A missing view or subset gets the same message as an organisation that is not yet saved.
    const meta::TCustomDBTable *table = m_orgView ? m_orgView->FindTable(setName) : nullptr;
    if (m_card.Mode() != TCardMode::Existing || !table) {
        Ui().information(QStringLiteral("请先填写并保存党组织基本信息！"));
        return;
    }
    TFmSubSet subSet(m_context, *table, this);
    subSet.setWindowTitle(caption);
    subSet.Open(m_card.Code());
}

TCardNotice RunOrgRegCard(const TSheetContext &context, const meta::TOpenStructure &structure,
    const meta::TCustomBusiness *orgView, const TCardParameters &parameters, TUser *user, QWidget *parent)
{
    TFmOrgRegCard card(context, structure, orgView, parameters, user, parent);
    card.Execute();
    // The notice is read only after the card's window has closed.
    return card.Notice();
}
