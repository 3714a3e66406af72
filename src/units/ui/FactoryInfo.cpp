/*
 * The unit dialog builds one control per item of UnitItems: a lookup combo where D16's field has
 * lookup info, a line edit otherwise. Save hands Values to TUnitInformation, as Add for a new unit
 * (row < 0) or as Update for a listed row. showValues loads a map into the controls.
 * applyDependencies runs ApplyUnitDependencies on the current values, then disables and clears the
 * combos it reports as disabled. While values are being written, m_showing keeps applyDependencies
 * from running, so it runs once after a whole load, and its own clearing cannot re-enter it. The
 * constructor ends with Undo, so the dialog opens with the row's stored values, or empty.
 */
#include "units/ui/FactoryInfo.h"

#include "codes/CodeTables.h"
#include "codes/ui/FmCodeName.h"
#include "codes/ui/LookupComboBox.h"
#include "forms/ui/CodeItemBox.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "units/UnitInformation.h"

#include <QFormLayout>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace records;

TFactoryInfo::TFactoryInfo(TUnitInformation &units, const meta::TOpenStructure &structure, codes::TCodeTables &codes,
    IUiService &ui, int row, QWidget *parent)
    : QDialog(parent), m_units(units), m_ui(ui), m_row(row)
{
    setObjectName(QStringLiteral("FactoryInfo"));
    setWindowTitle(QStringLiteral("单位信息"));
    auto *form = new QFormLayout;
    // Without table D16, every item gets a plain line edit captioned with the item itself.
    const meta::TDBTable *table = structure.FindTable(QStringLiteral("D16"));
    for (const QString &item : UnitItems()) {
        const meta::TDBField *field = table ? table->FindField(item) : nullptr;
        const QString caption = field ? field->Caption : item;
        const QString name = QStringLiteral("DBEdit_D16_") + item;
        if (field && field->LookupInfo) {
            auto *combo = new TCustomDBLookUpCombox(this);
            combo->setObjectName(name);
            combo->Bind(codes, field->LookupInfo->FromTable);
            // Entering the box offers the codes that may be chosen, as every
            // code box does (the stored value shows from the full list).
            new TFocusWatcher(combo, [this, combo, &codes] {
                // A database error is shown as a warning instead of leaving the focus callback.
                try {
                    combo->NarrowToChoosable(codes, {});
                } catch (const db::Error &error) {
                    m_ui.warning(error.message());
                }
            });
            // Only code changes re-apply the dependencies; typing in a line edit does not.
            connect(combo, &TCodeComboBox::KeyValueChanged, this, [this] { applyDependencies(); });
            // The box's code-window button, as on the sheets: choosable codes only.
            connect(combo, &TCustomDBLookUpCombox::ButtonClick, this, [this, combo, field, &codes] {
                TFmCodeName picker(codes, m_ui, this);
                if (picker.SelectCode(combo->KeyValue(), field->LookupInfo->FromTable, false, {}, field->Caption,
                        field->FieldName.toUpper()))
                    combo->SetKeyValue(picker.Code());
            });
            m_combos[item] = combo;
            form->addRow(caption, combo);
        } else {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(name);
            // A count item accepts only digits, or nothing, and gets no length limit. Other items
            // are limited to the field size only when their field is known.
            if (IsCountItem(item))
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            else if (field)
                edit->setMaxLength(field->FieldSize);
            m_edits[item] = edit;
            form->addRow(caption, edit);
        }
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Not auto-default, so Return in an item does not press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button("BtnSave", QStringLiteral("保  存")), &QPushButton::clicked, this, [this] {
        // The dialog closes only after a save succeeds; when the save is refused, the entered
        // values stay for correction.
        if (Save())
            accept();
    });
    connect(button("BtnUndo", QStringLiteral("撤  销")), &QPushButton::clicked, this, &TFactoryInfo::Undo);
    connect(button("BtnClose", QStringLiteral("关  闭")), &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Run last, once every control exists and is in m_edits or m_combos.
    Undo();
}

int TFactoryInfo::Execute() { return m_ui.execWindow(*this); }

QVariantMap TFactoryInfo::Values() const
{
    QVariantMap values;
    // Line-edit text is trimmed, combo codes are taken as they are; the map has one entry per
    // item.
    for (const auto &[item, edit] : m_edits)
        values.insert(item, edit->text().trimmed());
    for (const auto &[item, combo] : m_combos)
        values.insert(item, combo->KeyValue());
    return values;
}

void TFactoryInfo::SetValue(const QString &item, const QString &value)
{
    // An item with neither control changes nothing, but the dependencies are still applied.
    if (auto it = m_edits.find(item); it != m_edits.end())
        it->second->setText(value);
    else if (auto combo = m_combos.find(item); combo != m_combos.end())
        combo->second->SetKeyValue(value);
    applyDependencies();
}

void TFactoryInfo::showValues(const QVariantMap &values)
{
    m_showing = true;
    for (const auto &[item, edit] : m_edits)
        edit->setText(values.value(item).toString().trimmed());
    for (const auto &[item, combo] : m_combos)
        combo->SetKeyValue(values.value(item).toString().trimmed());
    m_showing = false;
    // m_showing is reset first, so the dependencies are applied once for the whole load.
    applyDependencies();
}

void TFactoryInfo::applyDependencies()
{
    if (m_showing)
        return;
    // Only the returned states are used here: combos named in them are enabled or disabled and
    // cleared directly. States for line-edit items are not applied.
    QVariantMap values = Values();
    const auto states = ApplyUnitDependencies(values);
    // Guards against re-entry in case clearing a combo reports a code change.
    m_showing = true;
    for (const TItemState &state : states)
        if (auto combo = m_combos.find(state.item); combo != m_combos.end()) {
            combo->second->setEnabled(state.enabled);
            if (!state.enabled)
                combo->second->SetKeyValue(QString());
        }
    m_showing = false;
}

bool TFactoryInfo::Save()
{
    try {
        // Add and Update show their own messages when they refuse. An exception that still escapes
        // is shown here, and the save counts as failed.
        return m_row < 0 ? m_units.Add(Values()) : m_units.Update(m_row, Values());
    } catch (const std::exception &e) {
        m_ui.warning(QString::fromStdString(e.what()));
        return false;
    }
}

void TFactoryInfo::Undo() { showValues(m_row < 0 ? QVariantMap() : m_units.ValuesOf(m_row)); }
