/*
 * Builds the receiving-unit dialog: a tree of units, a read-only field for the chosen unit code,
 * and an extension field. Every change of tree node or extension text runs checkExtension. It asks
 * records::FreeExtendedCode for the new code, keeps it in m_newCode, and enables the next button
 * only while that code is non-empty. Next checks once more before accepting, so m_result holds a
 * selection only for an accepted dialog. Execute clears m_result first and returns it after the UI
 * service has run the window.
 */
#include "units/ui/OrgSelect.h"

#include "codes/ui/FastTreeView.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "units/OrgTree.h"
#include "units/ui/OrgTreeView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmOrgSelect::TfrmOrgSelect(db::Connection &connection, IUiService &ui, const QString &scopeCode, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui)
{
    setObjectName(QStringLiteral("frmOrgSelect"));
    setWindowTitle(QStringLiteral("整建制转入--接收党组织"));

    m_tree = new TFastTreeView(this);
    m_tree->setObjectName(QStringLiteral("tvOrg"));
    m_chosen = new QLineEdit(this);
    m_chosen->setObjectName(QStringLiteral("edtOrgCode"));
    m_chosen->setReadOnly(true);
    m_extension = new QLineEdit(this);
    m_extension->setObjectName(QStringLiteral("edtExtension"));
    // The cap only limits typing to three characters. Whether they form a usable extension is
    // decided by records::IsValidExtensionCode and FreeExtendedCode.
    m_extension->setMaxLength(3);
    auto *hint = new QLabel(QStringLiteral("提示：扩展代码为三位， 并且不能与库中已存在的代码重复。"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    m_duplicate = new QLabel(this);
    m_duplicate->setObjectName(QStringLiteral("lblDuplicate"));
    m_duplicate->setStyleSheet(QStringLiteral("color: red"));
    m_next = new QPushButton(QStringLiteral("下一步"), this);
    m_next->setObjectName(QStringLiteral("btnNext"));
    // Starts disabled because no unit or extension is chosen yet; only checkExtension turns it on.
    m_next->setEnabled(false);
    auto *cancel = new QPushButton(QStringLiteral("取  消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("接收党组织代码："), m_chosen);
    fields->addRow(QStringLiteral("扩展代码："), m_extension);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_next);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(fields);
    layout->addWidget(hint);
    layout->addWidget(m_duplicate);
    layout->addLayout(buttons);

    // A cleared selection gives an invalid index, which passes an empty code. That empties the
    // chosen field and, through checkExtension, disables the next button.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &node) { ChooseUnit(node.isValid() ? m_tree->Tree().Id(node) : QString()); });
    connect(m_extension, &QLineEdit::textChanged, this, &TfrmOrgSelect::checkExtension);
    connect(m_next, &QPushButton::clicked, this, &TfrmOrgSelect::Next);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The receiving unit may lie anywhere in the database, not only in the user's scope.
    if (LoadOrgTree(*m_tree, connection, ui, QString()) && !m_tree->LocateNode(scopeCode.trimmed())
        && m_tree->Tree().NodeCount() > 0)
        m_tree->LocateNode(m_tree->IdAt(0));
    resize(460, 520);
}

std::optional<TOrgSelection> TfrmOrgSelect::Execute()
{
    // Cleared first so a cancelled or closed window returns nothing, even after an earlier
    // accepted run.
    m_result.reset();
    m_ui.execWindow(*this);
    return m_result;
}

void TfrmOrgSelect::ChooseUnit(const QString &unitCode)
{
    m_chosen->setText(unitCode);
    // Checked again because the same extension can be free under one unit and taken under another.
    checkExtension();
}

void TfrmOrgSelect::Next()
{
    // Next is public and can be called whatever the button state is, so the code is looked up
    // again. An empty result returns without closing the dialog.
    checkExtension();
    if (m_newCode.isEmpty())
        return;
    m_result = TOrgSelection{m_chosen->text(), m_newCode};
    accept();
}

void TfrmOrgSelect::checkExtension()
{
    const QString extension = m_extension->text();
    // Reset before the lookup, so a thrown error leaves no code and a disabled button.
    m_newCode.clear();
    m_next->setEnabled(false);
    m_duplicate->clear();
    try {
        m_newCode = records::FreeExtendedCode(m_connection, m_chosen->text(), extension);
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_ui, error);
        return;
    }
    // Only a well-formed code can be a duplicate worth reporting.
    const bool taken = m_newCode.isEmpty() && !m_chosen->text().isEmpty()
                       && records::IsValidExtensionCode(extension);
    // An empty code arises in several cases, and only one of them is reported. If a unit is chosen
    // and the extension is well-formed, an empty result means the code is taken, so the red
    // message appears. With no unit chosen, or an extension of only two characters, the code is
    // also empty but no message is shown.
    if (taken)
        m_duplicate->setText(QStringLiteral("扩展代码重复，请重新设置"));
    m_next->setEnabled(!m_newCode.isEmpty());
}
