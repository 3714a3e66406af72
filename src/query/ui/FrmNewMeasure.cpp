/*
 * Builds the measure editor dialog and keeps its widgets in step with a TMeasureDraft, which holds
 * the measure's name, remarks and conditions. The constructor lists each distinct table of the
 * views once, and picking a table, item and operator decides which value widget is shown and
 * whether it is enabled. Every condition action changes the draft, rebuilds the grid and readable
 * list from it through showConditions, then selects a row again. Execute fills the draft, runs the
 * dialog modally and reports whether save succeeded.
 */
#include "query/ui/FrmNewMeasure.h"

#include "codes/CodeTables.h"
#include "codes/ui/LookupComboBox.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "query/OperatorTexts.h"
#include "query/ui/FrmAddFunction.h"
#include "query/ui/FrmSQLtest.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace query {

namespace {

// Three table names get fixed captions; any other table shows its own Caption.
QString tableCaption(const meta::TDBTable &table)
{
    if (table.Name == QLatin1String("D01"))
        return QStringLiteral("党组织");
    if (table.Name == QLatin1String("A01"))
        return QStringLiteral("人员");
    if (table.Name == QLatin1String("C01"))
        return QStringLiteral("申请人");
    return table.Caption;
}

} // namespace

TFrmNewMeasure::~TFrmNewMeasure() = default;

TFrmNewMeasure::TFrmNewMeasure(db::Connection &connection, IUiService &ui, meta::TCustomStructure &views,
    const IOperatorTexts &texts, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_views(views), m_texts(texts),
      m_draft(std::make_unique<TMeasureDraft>(connection, &views, texts)),
      m_codeTables(std::make_unique<codes::TCodeTables>(connection)),
      m_functions(std::make_unique<TFunctionDictionary>(TFunctionDictionary::Load(connection)))
{
    setObjectName(QStringLiteral("FrmNewMeasure"));
    setWindowTitle(QStringLiteral("指标定义"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_remarks = new QPlainTextEdit(this);
    m_remarks->setObjectName(QStringLiteral("memRemarks"));
    m_remarks->setMaximumHeight(60);
    m_tableBox = new QComboBox(this);
    m_tableBox->setObjectName(QStringLiteral("cbbTable"));
    m_itemBox = new QComboBox(this);
    m_itemBox->setObjectName(QStringLiteral("cbbItem"));
    m_operatorBox = new QComboBox(this);
    m_operatorBox->setObjectName(QStringLiteral("cbbOperator"));
    // Each operator from coEqual to coNotNull is added with its enum value as item data, so
    // chooseOperator and addCondition read the operator from the data rather than from the combo
    // index.
    for (int op = coEqual; op <= coNotNull; ++op)
        m_operatorBox->addItem(texts.OperatorText(TConditionOperator(op)), op);
    m_valueText = new QLineEdit(this);
    m_valueText->setObjectName(QStringLiteral("edtValue"));
    m_valueCode = new TCustomDBLookUpCombox(this);
    m_valueCode->setObjectName(QStringLiteral("cbbValue"));
    m_valueStack = new QStackedWidget(this);
    m_valueStack->addWidget(m_valueText);
    m_valueStack->addWidget(m_valueCode);

    // Every table of every view once.
    for (int b = 0; b < views.BusinessCount(); ++b) {
        meta::TCustomBusiness *business = views.Business(b);
        for (int t = 0; t < business->TableCount(); ++t) {
            meta::TCustomDBTable *table = business->Table(t);
            if (std::ranges::any_of(m_tables, [&](auto *seen) { return seen->Table == table->Table; }))
                continue;
            m_tables.push_back(table);
            m_tableBox->addItem(tableCaption(*table->Table));
        }
    }

    // Editing is off, so the grid changes only through the buttons, which go through the draft.
    m_grid = new QTableWidget(0, 4, this);
    m_grid->setObjectName(QStringLiteral("sgCondition"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("信息集.信息项"), QStringLiteral("操作符"), QStringLiteral("值"), QStringLiteral("关系")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_readable = new QListWidget(this);
    m_readable->setObjectName(QStringLiteral("lbReadable"));

    auto *inputs = new QGridLayout;
    inputs->addWidget(new QLabel(QStringLiteral("信息集"), this), 0, 0);
    inputs->addWidget(m_tableBox, 1, 0);
    inputs->addWidget(new QLabel(QStringLiteral("信息项"), this), 0, 1);
    inputs->addWidget(m_itemBox, 1, 1);
    inputs->addWidget(new QLabel(QStringLiteral("操作符"), this), 0, 2);
    inputs->addWidget(m_operatorBox, 1, 2);
    inputs->addWidget(new QLabel(QStringLiteral("值"), this), 0, 3);
    inputs->addWidget(m_valueStack, 1, 3);

    auto *buttons = new QVBoxLayout;
    // The handler is copied into the slot lambda because this helper's parameter is gone once it
    // returns. Each click runs the handler inside svc::Guarded with the UI service.
    auto button = [&](const char *name, const QString &text, auto handler) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, handler] { svc::Guarded(m_ui, [&] { handler(); }); });
        buttons->addWidget(b);
    };
    button("btnAdd", QStringLiteral("添  加"), [this] { addCondition(); });
    // The four bracket buttons pass a TMeasureDraft member function, which onSelected applies to
    // the selected row.
    button("btnAddLeft", QStringLiteral("（＋"), [this] { onSelected(&TMeasureDraft::AddLeftBracket); });
    button("btnDelLeft", QStringLiteral("（－"), [this] { onSelected(&TMeasureDraft::RemoveLeftBracket); });
    button("btnAddRight", QStringLiteral("＋）"), [this] { onSelected(&TMeasureDraft::AddRightBracket); });
    button("btnDelRight", QStringLiteral("－）"), [this] { onSelected(&TMeasureDraft::RemoveRightBracket); });
    button("btnAnd", QStringLiteral("并且（and）"), [this] { setLink(clAnd); });
    button("btnOr", QStringLiteral("或者（or）"), [this] { setLink(clOr); });
    button("btnDelete", QStringLiteral("删  除"), [this] { deleteSelected(); });
    button("btnUp", QStringLiteral("上  移"), [this] { moveSelected(-1); });
    button("btnDown", QStringLiteral("下  移"), [this] { moveSelected(1); });
    button("btnClear", QStringLiteral("全  删"), [this] { clearAll(); });
    button("btnFunction", QStringLiteral("增加函数"), [this] { addFunction(); });
    button("btnTest", QStringLiteral("SQL验证"), [this] { testSql(); });
    button("btnSave", QStringLiteral("保  存"), [this] { save(); });
    button("btnCancel", QStringLiteral("取  消"), [this] { reject(); });
    buttons->addStretch();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("指标名称"), m_name);
    form->addRow(QStringLiteral("指标说明"), m_remarks);
    auto *lists = new QHBoxLayout;
    lists->addWidget(m_grid, 3);
    lists->addWidget(m_readable, 2);
    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(inputs);
    left->addLayout(lists, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    // Table and item changes run inside svc::Guarded. The operator change calls chooseOperator
    // directly.
    connect(m_tableBox, &QComboBox::currentIndexChanged, this,
        [this](int index) { svc::Guarded(m_ui, [&] { chooseTable(index); }); });
    connect(m_itemBox, &QComboBox::currentIndexChanged, this,
        [this](int index) { svc::Guarded(m_ui, [&] { chooseItem(index); }); });
    connect(m_operatorBox, &QComboBox::currentIndexChanged, this, [this](int index) { chooseOperator(index); });
    // The first table was added before this connect, so its currentIndexChanged had no receiver.
    // This call fills the item box, and the item box's own signal then runs chooseItem.
    chooseTable(m_tableBox->currentIndex());
    resize(900, 560);
}

// A new measure only gets its category; the name and remarks widgets are left as they are. An
// existing measure is loaded and its name and remarks are shown.
bool TFrmNewMeasure::Execute(bool isNew, const QString &id)
{
    if (isNew) {
        m_draft->CategoryId = id;
    } else {
        m_draft->Load(id);
        m_name->setText(m_draft->Name);
        m_remarks->setPlainText(m_draft->Remarks);
    }
    showConditions();
    // Cleared before the modal run, so only a successful save during this run makes Execute return
    // true.
    m_saved = false;
    m_ui.execWindow(*this);
    return m_saved;
}

void TFrmNewMeasure::chooseTable(int index)
{
    // Cleared before the range check, so index -1 (an emptied box) leaves no items from the
    // previous table.
    m_itemBox->clear();
    if (index < 0 || index >= int(m_tables.size()))
        return;
    meta::TCustomDBTable *table = m_tables[size_t(index)];
    for (int i = 0; i < table->FieldCount(); ++i) {
        meta::TDBField *field = table->Field(i)->Field;
        // Only fields passing IsOfferedItem are listed. Each item stores the field pointer, which
        // currentItem casts back.
        if (IsOfferedItem(field))
            m_itemBox->addItem(field->Caption, QVariant::fromValue<void *>(field));
    }
}

meta::TDBField *TFrmNewMeasure::currentItem() const
{
    // Returns nullptr when no item is selected, because an invalid QVariant yields a null void*.
    return static_cast<meta::TDBField *>(m_itemBox->currentData().value<void *>());
}

void TFrmNewMeasure::chooseItem(int)
{
    meta::TDBField *item = currentItem();
    // An item with a lookup table gets the code combo bound to that table. Any other item, or no
    // item, gets the plain text edit.
    const bool coded = item && item->LookupInfo && !item->LookupInfo->FromTable.isEmpty();
    if (coded) {
        m_valueCode->Bind(*m_codeTables, item->LookupInfo->FromTable);
        m_valueCode->setToolTip(item->Caption);
    }
    m_valueStack->setCurrentWidget(coded ? static_cast<QWidget *>(m_valueCode) : m_valueText);
}

void TFrmNewMeasure::chooseOperator(int index)
{
    const int op = m_operatorBox->itemData(index).toInt();
    // Null and not-null take no value, so any typed or chosen value is cleared and the value
    // widgets are disabled.
    const bool noValue = op == coNull || op == coNotNull;
    if (noValue) {
        m_valueText->clear();
        m_valueCode->setCurrentIndex(-1);
    }
    m_valueStack->setEnabled(!noValue);
}

void TFrmNewMeasure::addCondition()
{
    const auto op = TConditionOperator(m_operatorBox->currentData().toInt());
    // The visible value widget decides the form: a code condition stores the key and the shown
    // text, and a text condition stores the text with an empty display value.
    if (m_valueStack->currentWidget() == m_valueCode)
        m_draft->AddCondition(currentItem(), op, m_valueCode->KeyValue(), m_valueCode->currentText());
    else
        m_draft->AddCondition(currentItem(), op, m_valueText->text(), {});
    showConditions();
    // The new condition is appended, so the last row is selected.
    selectRow(m_draft->Count() - 1);
}

int TFrmNewMeasure::selectedRow() const { return m_grid->currentRow(); }

void TFrmNewMeasure::selectRow(int row) { m_grid->setCurrentCell(row, 0); }

void TFrmNewMeasure::onSelected(void (TMeasureDraft::*step)(int))
{
    // The row may be -1 when nothing is selected and is passed to the draft as it is. The same row
    // is selected again after the redraw.
    const int row = selectedRow();
    (m_draft.get()->*step)(row);
    showConditions();
    selectRow(row);
}

void TFrmNewMeasure::setLink(TConditionLink link)
{
    const int row = selectedRow();
    m_draft->SetLink(row, link);
    showConditions();
    selectRow(row);
}

void TFrmNewMeasure::moveSelected(int by)
{
    const int row = selectedRow();
    m_draft->Move(row, row + by);
    showConditions();
    // The selection follows the moved row, clamped into the list. For example, moving row 0 up
    // asks for row -1, and qBound makes it 0.
    selectRow(qBound(0, row + by, m_draft->Count() - 1));
}

void TFrmNewMeasure::deleteSelected()
{
    m_draft->Delete(selectedRow());
    showConditions();
}

void TFrmNewMeasure::clearAll()
{
    m_draft->Clear();
    showConditions();
}

// A function applies to an existing condition, so the action stops with a message when no row is
// selected.
void TFrmNewMeasure::addFunction()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_draft->Count()) {
        m_ui.information(QStringLiteral("请先定义指标条件，再增加函数！"));
        return;
    }
    const TSQLCondition &condition = m_draft->Condition(row);
    // The picker gets "TABLE.FIELD" for the condition's field, or an empty string when it has no
    // field or table, together with its current function text.
    const QString reference = condition.Field && condition.Field->Table()
        ? condition.Field->Table()->Name + u'.' + condition.Field->FieldName
        : QString();
    TFrmAddFunction picker(*m_functions, m_ui, this);
    // When the picker is cancelled the draft is not changed.
    if (!picker.Execute(reference, condition.FunctionText))
        return;
    m_draft->ApplyFunction(row, picker.Expression());
    showConditions();
    selectRow(row);
}

void TFrmNewMeasure::testSql()
{
    // The draft's Test result is shown in a modal TFrmSQLtest window. Anything Test throws reaches
    // the button's svc::Guarded.
    TFrmSQLtest window(m_draft->Test(), this);
    m_ui.execWindow(window);
}

void TFrmNewMeasure::save()
{
    // The name is trimmed before it is stored in the draft. The remarks are stored as typed.
    m_draft->Name = m_name->text().trimmed();
    m_draft->Remarks = m_remarks->toPlainText();
    try {
        m_draft->Save();
    } catch (const db::Error &error) {
        m_ui.information(QStringLiteral("保存失败！请检查数据库连接情况！\n") + error.message());
        return;
    }
    // Set before accept closes the dialog, so Execute returns true.
    m_saved = true;
    m_ui.information(QStringLiteral("指标：[%1] 保存成功！").arg(m_draft->Name));
    accept();
}

void TFrmNewMeasure::showConditions()
{
    // The grid and list are rebuilt from the draft on every call, which is why callers select a
    // row again afterwards.
    m_grid->setRowCount(m_draft->Count());
    m_readable->clear();
    for (int i = 0; i < m_draft->Count(); ++i) {
        const TSQLCondition &condition = m_draft->Condition(i);
        // Each row has four cells. The left bracket goes before the item text and the right
        // bracket after the value. A code condition shows its display text instead of the stored
        // key.
        const QStringList cells = {condition.LeftBracket + m_draft->ItemText(i), operatorSQL(condition.Operator),
            (condition.DisplayValue.isEmpty() ? condition.Value : condition.DisplayValue) + condition.RightBracket,
            linkText(condition.Link)};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(i, c, new QTableWidgetItem(cells[c]));
        m_readable->addItem(m_draft->ReadableText(i));
    }
}

} // namespace query
