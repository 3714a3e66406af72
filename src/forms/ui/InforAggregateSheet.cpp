/*
 * Builds and runs the information sheet. SetBusiness makes one empty page per set, and buildTab
 * fills a page the first time it is shown. A single-record set gets a form of absolutely placed
 * caption/control pairs; any other set gets a grid over a TRecordSetModel. Values reach the form
 * through showValues, guarded by m_showing, and return to the set through SetValue, which raises
 * FieldOnChange. Tab changes, Add and LeaveRecord go through the editor's AskToSave or Post first,
 * and a refusal keeps the user where the pending change is.
 */
#include "forms/ui/InforAggregateSheet.h"

#include "forms/ui/CodeItemBox.h"

#include "codes/CodeTables.h"
#include "codes/ui/FmCodeName.h"
#include "codes/ui/LookupComboBox.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "forms/LabelCaption.h"
#include "forms/RecordCheck.h"
#include "forms/RecordSetModel.h"
#include "forms/SheetLayout.h"
#include "forms/ui/InformationList.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <optional>

namespace {

// EditColor is the base colour of required items and of items the rules mark Edit; DisabledColor
// is for Disabled; any other state gets white.
const QColor EditColor(135, 206, 235);     // clSkyBlue
const QColor DisabledColor(227, 227, 227); // cl3DLight
// A line edit's frame and inner margins, both sides.
constexpr int TextFrame = 8;

// Only the Base role, the background of text entry, changes; the palette is copied so the
// control's other roles stay as they were.
void setBaseColour(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
}

// A value of the item's full length (an identity number of 18 digits) fits
// its box: the letters move a little closer where they would not.
void fitLength(QLineEdit *edit, int length)
{
    if (length <= 0 || length > 24)
        return; // longer texts scroll; they show from their start
    // Zeros stand in for a value's digits. Example: with room 100 px and a sample needing 125 px,
    // spacing becomes 80 percent; at 110 px it becomes about 90.9 percent. It never goes below 80
    // percent, so a much wider value still overflows and scrolls.
    const int room = records::TSheetLayout::ControlWidth - TextFrame;
    const int needed = QFontMetrics(edit->font()).horizontalAdvance(QString(length, QLatin1Char('0')));
    if (needed <= room)
        return;
    QFont font = edit->font();
    font.setLetterSpacing(QFont::PercentageSpacing, std::max(80.0, 100.0 * room / needed));
    edit->setFont(font);
}

// Each line of a caption fits the label's width unbroken: the label would
// otherwise wrap inside a word ("出国（境" / "）事由").
void fitLines(QFont &font, const QString &text, int width)
{
    // Width is judged on the widest trimmed line, since each line must fit on its own between the
    // explicit newlines.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto widest = [&lines](const QFont &f) {
        int most = 0;
        for (const QString &line : lines)
            most = std::max(most, QFontMetrics(f).horizontalAdvance(line.trimmed()));
        return most;
    };
    // Each step takes half a point off, stopping once the widest line fits or the size reaches 6
    // points.
    while (widest(font) > width && font.pixelSize() != 8 && font.pointSizeF() > 6) {
        if (font.pixelSize() > 0)
            font.setPixelSize(font.pixelSize() - 1);
        else
            font.setPointSizeF(font.pointSizeF() - 0.5);
    }
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TfmInforAggregateSheet::TfmInforAggregateSheet(const TSheetContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_editor(context.connection, context.ui, context.hooks)
{
    setObjectName(QStringLiteral("fmInforAggregateSheet"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PgCtrlTable"));
    m_add = button(QStringLiteral("增  加"), QStringLiteral("DataSetInsert"), this);
    m_delete = button(QStringLiteral("删  除"), QStringLiteral("DataSetDelete"), this);
    m_save = button(QStringLiteral("保  存"), QStringLiteral("DataSetPost"), this);
    m_undo = button(QStringLiteral("撤  销"), QStringLiteral("DataSetCancel"), this);
    m_buttonRow = new QHBoxLayout;
    // The stretch pushes the buttons to the right; AddButton inserts before m_add, so host buttons
    // sit after the stretch and ahead of the standard four.
    m_buttonRow->addStretch();
    for (QPushButton *b : {m_add, m_delete, m_save, m_undo})
        m_buttonRow->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(m_buttonRow);

    // The button the keys would press shows it.
    for (QPushButton *b : {m_add, m_delete, m_save, m_undo})
        b->setStyleSheet(QStringLiteral("QPushButton:focus { border: 2px solid #1e64c8; border-radius: 3px; padding: 3px 8px; }"));
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, this, [this] {
        // Typing not yet settled in a code box counts as the value.
        if (auto *combo = qobject_cast<TCodeComboBox *>(QApplication::focusWidget()))
            combo->SettleTyped();
        Save();
    });
    // Ctrl+S fires only while the focus is inside this sheet, so another sheet in the same window
    // does not react to it.
    save->setContext(Qt::WidgetWithChildrenShortcut);

    connect(m_add, &QPushButton::clicked, this, &TfmInforAggregateSheet::Add);
    connect(m_delete, &QPushButton::clicked, this, &TfmInforAggregateSheet::Delete);
    connect(m_save, &QPushButton::clicked, this, &TfmInforAggregateSheet::Save);
    connect(m_undo, &QPushButton::clicked, this, &TfmInforAggregateSheet::Undo);
    // Every user tab change passes through tabChanging, which may send the tab bar back; the
    // sheet's own changes block this signal instead.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TfmInforAggregateSheet::tabChanging);
}

TfmInforAggregateSheet::~TfmInforAggregateSheet()
{
    // The models unhook themselves from the sets before the sets go.
    qDeleteAll(m_models);
    m_models.clear();
}

void TfmInforAggregateSheet::SetBusiness(const meta::TCustomBusiness &business)
{
    // Replacing m_data drops the previous business's sets; m_pages and m_models get one null slot
    // per set, null meaning the tab is not built yet.
    m_data = std::make_unique<records::TInfoSheetData>(business);
    m_pages.assign(size_t(m_data->SetCount()), nullptr);
    m_models.assign(size_t(m_data->SetCount()), nullptr);
    // Blocked so that adding tabs does not run tabChanging before m_shownTab is set.
    const QSignalBlocker block(m_tabs);
    for (int i = 0; i < m_data->SetCount(); ++i) {
        const meta::TDBTable &table = *m_data->ViewTable(i).Table;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("Tab_") + table.Name.toUpper());
        m_tabs->addTab(page, table.Caption);
        m_tabs->setTabToolTip(i, table.Name.toUpper());
    }
    m_shownTab = 0;
    // The form's columns depend on the sheet's height, known once it is shown.
    if (isVisible())
        buildTab(0);
    // When the sheet is not yet visible, showEvent builds the current tab later.
    updateButtons();
}

void TfmInforAggregateSheet::keyPressEvent(QKeyEvent *event)
{
    // Enter in a field of a form moves on as Tab does (the fields pass it up).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = QApplication::focusWidget();
    // Only controls named DBEdit_ (form fields) get this; grid cells and buttons keep their own
    // handling of Enter.
    if (enter && focus && focus->objectName().startsWith(QLatin1String("DBEdit_"))) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfmInforAggregateSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The current tab is built on the first showing, once page heights are real; a null slot marks
    // it as not yet built.
    if (m_data && CurrentTab() >= 0 && !m_pages[size_t(CurrentTab())]) {
        buildTab(CurrentTab());
        showValues(CurrentTab());
    }
}

int TfmInforAggregateSheet::CurrentTab() const
{
    return m_tabs->currentIndex();
}

QString TfmInforAggregateSheet::CurrentTableName() const
{
    return m_data && CurrentTab() >= 0 ? m_data->ViewTable(CurrentTab()).Table->Name.toUpper() : QString();
}

records::TRecordSet *TfmInforAggregateSheet::CurrentSet() const
{
    return m_data && CurrentTab() >= 0 ? &m_data->Set(CurrentTab()) : nullptr;
}

QWidget *TfmInforAggregateSheet::FindControl(const QString &fieldName) const
{
    // Failing a form field, the first three letters of the field name are taken as a grid's table.
    // Example: A0101 looks for Grid_A01.
    if (auto *edit = findChild<QWidget *>(QStringLiteral("DBEdit_") + fieldName.toUpper()))
        return edit;
    return findChild<QWidget *>(QStringLiteral("Grid_") + fieldName.left(3).toUpper());
}

void TfmInforAggregateSheet::LoadRecord(const QString &key)
{
    if (!m_data)
        return;
    // Every built set is closed so that none keeps the previous key's rows. Only the current tab
    // loads now; the others load in showTab when next shown.
    m_data->SetKey(key);
    for (int i = 0; i < m_data->SetCount(); ++i)
        if (m_data->IsBuilt(i))
            m_data->Set(i).Close();
    try {
        m_data->Load(m_context.connection, CurrentTab());
    } catch (const svc::TAppError &error) {
        // The error is shown and the sheet still refreshes its values and buttons from whatever
        // the set holds.
        svc::ShowError(m_context.ui, error);
    }
    showValues(CurrentTab());
    updateButtons();
}

void TfmInforAggregateSheet::tabChanging(int index)
{
    // A refused save keeps the user on the tab with the pending change.
    bool saved = false;
    // m_shownTab is the tab being left, since currentIndex already holds the new one when this
    // runs.
    if (m_shownTab >= 0 && m_shownTab != index) {
        records::TRecordSet &old = m_data->Set(m_shownTab);
        const bool modified = old.IsModified();
        // On false the tab bar is put back with signals blocked, so this handler does not run
        // again for the revert.
        if (!m_editor.AskToSave(old, m_data->ViewTable(m_shownTab), m_listHasRows)) {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(m_shownTab);
            return;
        }
        // saved is true only when the set went from modified to unmodified while the question was
        // answered.
        saved = modified && !old.IsModified();
    }
    showTab(index);
    emit PgCtrlTableOnChange(index);
    // Saved is emitted after the new tab is shown and announced.
    if (saved)
        emit Saved();
}

void TfmInforAggregateSheet::showTab(int index)
{
    if (m_tabs->currentIndex() != index) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_shownTab = index;
    buildTab(index);
    records::TRecordSet &set = m_data->Set(index);
    // A set holding unsaved input is not reloaded, so coming back to a tab keeps the input; with
    // an empty key there is nothing to load.
    if (!set.IsModified() && !m_data->Key().isEmpty()) {
        try {
            m_data->Load(m_context.connection, index);
        } catch (const svc::TAppError &error) {
            svc::ShowError(m_context.ui, error);
        }
    }
    showValues(index);
    updateButtons();
}

void TfmInforAggregateSheet::buildTab(int index)
{
    // Each page is built once; its slot is filled before the build runs.
    if (m_pages[size_t(index)])
        return;
    QWidget *page = m_tabs->widget(index);
    m_pages[size_t(index)] = page;
    if (m_data->ViewTable(index).Table->IsSingleRecord)
        buildForm(index, page);
    else
        buildGrid(index, page);
}

void TfmInforAggregateSheet::buildForm(int index, QWidget *page)
{
    using L = records::TSheetLayout;
    const meta::TCustomDBTable &viewTable = m_data->ViewTable(index);
    const QString business = m_data->Business().BusinessType;
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("ScrollBox_") + viewTable.Table->Name.toUpper());
    scroll->setFrameShape(QFrame::NoFrame);
    auto *box = new QWidget;
    box->setEnabled(false);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // The page height at build time sets how many pairs fit in a column, which is why forms are
    // not built before the sheet is shown.
    const int height = page->height();
    const int rows = records::RowsPerColumn(height);
    records::TRecordSet &set = m_data->Set(index);
    int k = 0;
    int right = 0, bottom = 0;
    for (int i = 0; i < viewTable.FieldCount(); ++i) {
        const meta::TDBField &field = *viewTable.Field(i)->Field;
        // System-managed fields take no place, since k counts only the pairs actually laid out.
        if (field.IsSystemManaged)
            continue;
        const QString name = field.FieldName.toUpper();
        const records::TPairPlace place = records::PlacePair(k++, rows);

        auto *label = new QLabel(box);
        label->setObjectName(QStringLiteral("Label_") + name);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setText(records::LabelDisplayText(records::FormatLabelCaption(label->objectName(), field.Caption, business)));
        // A one-line caption is drawn one point larger than the label's default font.
        QFont font = label->font();
        if (label->text().contains(QLatin1Char('\n')))
            font.setPixelSize(L::RowHeight / 2 - 1); // two lines in the pair's height
        else
            font.setPointSizeF(font.pointSizeF() + 1);
        fitLines(font, label->text(), L::LabelWidth);
        label->setFont(font);
        label->setGeometry(place.labelLeft, place.top, L::LabelWidth, L::RowHeight);

        QWidget *control;
        if (field.LookupInfo) {
            auto *combo = new TCustomDBLookUpCombox(box);
            ConnectCodeItem(combo, m_context, set, field, business);
            // m_showing is checked because showValues sets the box's key itself, and that must not
            // be written back or announced as a change. textEdited needs no such check, since Qt
            // does not emit it for setText.
            connect(combo, &TCodeComboBox::KeyValueChanged, this, [this, &set, name](const QString &code) {
                if (!m_showing && set.SetValue(name, code))
                    emit FieldOnChange(name);
            });
            control = combo;
        } else {
            auto *edit = new QLineEdit(box);
            if (field.FieldSize > 0)
                edit->setMaxLength(field.FieldSize);
            fitLength(edit, field.FieldSize);
            connect(edit, &QLineEdit::textEdited, this, [this, &set, name](const QString &text) {
                if (set.SetValue(name, text))
                    emit FieldOnChange(name);
            });
            // When editing of A0101 finishes, UpdateNameInitials updates the set from the code
            // tables' dictionary, and a true result is announced as a change of AKKY.
            if (name == QLatin1String("A0101"))
                connect(edit, &QLineEdit::editingFinished, this, [this, &set] {
                    if (records::UpdateNameInitials(set, m_context.codeTables.Dictionary()))
                        emit FieldOnChange(QStringLiteral("AKKY"));
                });
            control = edit;
        }
        control->setObjectName(QStringLiteral("DBEdit_") + name);
        // Items that are not nullable or are IsStatRequired start in EditColor; showValues may
        // recolour items the rules name.
        if (!field.IsNullable || field.IsStatRequired)
            setBaseColour(control, EditColor);
        control->setGeometry(place.controlLeft, place.top, L::ControlWidth, L::RowHeight);
        right = std::max(right, place.controlLeft + L::ControlWidth);
        bottom = std::max(bottom, place.top + L::RowHeight);
    }
    // The minimum size, the far edge plus a gap, lets the scroll area reach the last pair.
    box->setMinimumSize(right + L::ColumnGap, bottom + L::RowGap);
    scroll->setWidget(box);
    scroll->show(); // made after the sheet was shown
    box->setEnabled(true);
    // From here on, any change the set reports redraws this form and the buttons.
    set.Changed = [this, index] { showValues(index); updateButtons(); };
}

void TfmInforAggregateSheet::buildGrid(int index, QWidget *page)
{
    const meta::TCustomDBTable &viewTable = m_data->ViewTable(index);
    std::vector<const meta::TDBField *> fields;
    // Every field goes to the grid, system-managed ones included, unlike the form.
    for (int i = 0; i < viewTable.FieldCount(); ++i)
        fields.push_back(viewTable.Field(i)->Field);
    auto *grid = new TInformationList(page);
    grid->setObjectName(QStringLiteral("Grid_") + viewTable.Table->Name.toUpper());
    grid->SetShowRowID(false);
    grid->SetOddEvenRowDifColor(false);
    grid->SetCodeTables(&m_context.codeTables);
    auto *model = new records::TRecordSetModel(m_data->Set(index), &m_context.codeTables);
    model->SetColumns(records::BuildGridColumns(fields, true));
    // The model is created without a Qt parent and kept in m_models, so the destructor can delete
    // it.
    m_models[size_t(index)] = model;
    grid->SetGridModel(model);
    const QString business = m_data->Business().BusinessType;
    records::TRecordSet &set = m_data->Set(index);
    ConnectGridCodes(grid, m_context, set, viewTable, business);
    // The grid's current row follows the set's (a new row, a load).
    const auto followSet = [this, grid, index] {
        const records::TRecordSet &set = m_data->Set(index);
        // The grid moves only when its row differs from the set's, keeping the current column, or
        // column 0 when no cell is current.
        if (set.CurrentRow() >= 0 && set.CurrentRow() != grid->currentIndex().row())
            grid->setCurrentIndex(grid->model()->index(set.CurrentRow(), std::max(0, grid->currentIndex().column())));
        updateButtons();
    };
    connect(model, &QAbstractItemModel::modelReset, this, followSet);
    connect(model, &QAbstractItemModel::dataChanged, this, followSet);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, index](const QModelIndex &current) {
                // The reverse direction: a row picked in the grid becomes the set's current row.
                if (current.isValid())
                    m_data->Set(index).SetCurrentRow(current.row());
            });
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    grid->show();
}

void TfmInforAggregateSheet::showValues(int index)
{
    // Only built forms are filled; grids show their set through the model.
    if (index < 0 || !m_data->ViewTable(index).Table->IsSingleRecord || !m_pages[size_t(index)])
        return;
    const records::TRecordSet &set = m_data->Set(index);
    m_showing = true;
    for (int c = 0; c < set.Columns().size(); ++c) {
        QWidget *control = m_pages[size_t(index)]->findChild<QWidget *>(QStringLiteral("DBEdit_") + set.Columns()[c]);
        const QVariant stored = set.Value(set.Columns()[c]);
        const QString value = stored.isNull() ? QString() : stored.toString(); // a NULL number is no 0
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            // Only differing text is written, so the cursor is not reset when the value is
            // unchanged.
            if (edit->text() != value) {
                edit->setText(value);
                edit->setCursorPosition(0); // a long value shows from its start
            }
        } else if (auto *combo = qobject_cast<TCustomDBLookUpCombox *>(control)) {
            // The stored value is trimmed before comparing and setting, so trailing spaces do not
            // count as a change.
            if (combo->KeyValue() != value.trimmed())
                combo->SetKeyValue(value.trimmed());
        }
    }
    // Items that depend on others follow the values shown.
    for (const records::TItemState &state :
         m_context.hooks.Rules().ItemStates(set)) {
        // Items the rules name that have no control on this page are skipped.
        if (auto *control = m_pages[size_t(index)]->findChild<QWidget *>(QStringLiteral("DBEdit_") + state.item)) {
            control->setEnabled(state.enabled);
            setBaseColour(control, state.colour == records::TItemColour::Edit       ? EditColor
                                   : state.colour == records::TItemColour::Disabled ? DisabledColor
                                                                                   : QColor(Qt::white));
        }
    }
    // Cleared only after every value and state is set, so none of these updates reaches the set.
    m_showing = false;
}

void TfmInforAggregateSheet::updateButtons()
{
    // Add and Delete show only on tabs of multi-record sets; Save and Undo are not touched.
    const bool multi = m_data && CurrentTab() >= 0 && !m_data->ViewTable(CurrentTab()).Table->IsSingleRecord;
    m_add->setVisible(multi);
    m_delete->setVisible(multi);
}

bool TfmInforAggregateSheet::Save()
{
    records::TRecordSet *set = CurrentSet();
    // Returns false with no current set or when the editor's post fails; Saved follows only a
    // successful post.
    if (!set || !m_editor.Post(*set, m_data->ViewTable(CurrentTab()), m_listHasRows))
        return false;
    emit Saved();
    return true;
}

void TfmInforAggregateSheet::Undo()
{
    if (records::TRecordSet *set = CurrentSet())
        m_editor.Cancel(*set);
}

void TfmInforAggregateSheet::AddButton(QPushButton *button)
{
    // Inserting at m_add's index each time keeps several host buttons in the order they were
    // added.
    m_buttonRow->insertWidget(m_buttonRow->indexOf(m_add), button);
}

void TfmInforAggregateSheet::DisableOwnAdd(const QString &tableName)
{
    // Names are kept in upper case to match CurrentTableName.
    m_noOwnAdd << tableName.toUpper();
}

bool TfmInforAggregateSheet::Add()
{
    records::TRecordSet *set = CurrentSet();
    // Add needs a loaded record key; pending input on the set is asked about first.
    if (!set || m_noOwnAdd.contains(CurrentTableName()) || m_data->Key().isEmpty() || !m_editor.AskToSave(*set, m_data->ViewTable(CurrentTab()), m_listHasRows))
        return false;
    // Even after the question, a set that still holds changes gets no new row.
    if (set->IsModified())
        return false;
    set->Insert();
    return true;
}

bool TfmInforAggregateSheet::Delete()
{
    records::TRecordSet *set = CurrentSet();
    return set && m_editor.Delete(*set);
}

bool TfmInforAggregateSheet::LeaveRecord()
{
    if (!m_data)
        return true;
    // Only built sets can hold changes, so tabs never opened are not examined.
    std::vector<int> pending;
    for (int i = 0; i < m_data->SetCount(); ++i)
        if (m_data->IsBuilt(i) && m_data->Set(i).IsModified())
            pending.push_back(i);
    if (pending.empty())
        return true;
    // One question covers every pending set; No cancels each of them.
    if (!m_context.ui.askYesNo(QStringLiteral("是否保存修改？"))) {
        for (const int i : pending)
            m_editor.Cancel(m_data->Set(i));
        return true;
    }
    for (const int i : pending)
        if (!m_editor.Post(m_data->Set(i), m_data->ViewTable(i), m_listHasRows)) {
            showTab(i);
            return false;
        }
    emit Saved();
    return true;
}

bool TfmInforAggregateSheet::AskToSave()
{
    records::TRecordSet *set = CurrentSet();
    // With no current set there is nothing to ask about, so the answer is true.
    return !set || m_editor.AskToSave(*set, m_data->ViewTable(CurrentTab()), m_listHasRows);
}
