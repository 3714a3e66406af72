/*
 * Shows the function dictionary as a tree of groups with functions under them, and builds a
 * function expression in a line edit. Execute stores the item reference and the earlier
 * expression. On a double-click, chooseItem writes a call over that item into the expression.
 * confirm closes the dialog only when no parameter is left empty. Each handler runs through
 * svc::Guarded with the UI service.
 */
#include "query/ui/FrmAddFunction.h"

#include "platform/AppError.h"
#include "platform/UiService.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace query {

namespace {
// Tree item data: the function's code, and whether the node is a function rather than a group.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kIsFunctionRole = Qt::UserRole + 1;
} // namespace

TFrmAddFunction::TFrmAddFunction(const TFunctionDictionary &dictionary, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_dictionary(dictionary), m_ui(ui)
{
    setObjectName(QStringLiteral("FrmAddFunction"));
    setWindowTitle(QStringLiteral("增加函数"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvFunction"));
    m_tree->setHeaderHidden(true);
    std::map<QString, QTreeWidgetItem *> groups;
    // Groups may nest; parents come before their children in code order.
    for (const TFunctionGroup &group : dictionary.Groups) {
        // A group whose parent code is not placed yet, or that has none, becomes a top-level node.
        auto parentIt = groups.find(group.Parent);
        auto *node = parentIt == groups.end() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parentIt->second);
        node->setText(0, group.Name);
        node->setData(0, kIsFunctionRole, false);
        groups[group.Code] = node;
    }
    for (const TDictFunction &function : dictionary.Functions) {
        auto groupIt = groups.find(function.Group);
        // A function whose group is unknown is shown at the top level.
        auto *node = groupIt == groups.end() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(groupIt->second);
        node->setText(0, function.Code + u' ' + function.Name);
        node->setToolTip(0, function.Prototype);
        node->setData(0, kCodeRole, function.Code);
        node->setData(0, kIsFunctionRole, true);
    }
    m_tree->expandAll();
    m_expression = new QLineEdit(this);
    m_expression->setObjectName(QStringLiteral("edtExpression"));
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(new QLabel(QStringLiteral("函数表达式"), this));
    layout->addWidget(m_expression);
    layout->addWidget(buttons);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem *item) { svc::Guarded(m_ui, [&] { chooseItem(item); }); });
    // The OK button is wired to confirm, not to the button box's accepted signal, so the parameter
    // check runs before the dialog closes.
    connect(ok, &QPushButton::clicked, this, [this] { svc::Guarded(m_ui, [this] { confirm(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(420, 460);
}

bool TFrmAddFunction::Execute(const QString &itemReference, const QString &expression)
{
    // Kept for chooseItem, which writes every call over this item.
    m_item = itemReference;
    m_expression->setText(expression);
    return m_ui.execWindow(*this) == QDialog::Accepted;
}

QString TFrmAddFunction::Expression() const { return m_expression->text().trimmed(); }

void TFrmAddFunction::chooseItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (!item->data(0, kIsFunctionRole).toBool()) {
        m_ui.information(QStringLiteral("[%1] 不是函数，请选择其子节点！").arg(item->text(0)));
        return;
    }
    const TDictFunction *function = m_dictionary.Find(item->data(0, kCodeRole).toString());
    if (!function)
        return;
    // An empty expression gets the whole call. The cursor goes just after the first " , " (for
    // example, at 15 when it starts at 12), or to the end. Otherwise the call goes in at the
    // cursor, with InsertFunctionCall giving the new text and cursor.
    if (m_expression->text().trimmed().isEmpty()) {
        m_expression->setText(FunctionCall(*function, m_item));
        const int comma = m_expression->text().indexOf(QStringLiteral(" , "));
        m_expression->setCursorPosition(comma < 0 ? int(m_expression->text().size()) : comma + 3);
    } else {
        const TInsertedCall inserted =
            InsertFunctionCall(m_expression->text(), m_expression->cursorPosition(), *function, m_item);
        m_expression->setText(inserted.Text);
        m_expression->setCursorPosition(inserted.Cursor);
    }
    m_expression->setFocus();
}

void TFrmAddFunction::confirm()
{
    // Checked on the trimmed text that Expression returns.
    if (HasEmptyParameter(Expression())) {
        m_ui.information(QStringLiteral("函数：%1 还有参数未输入，请输入！").arg(Expression()));
        return;
    }
    accept();
}

} // namespace query
