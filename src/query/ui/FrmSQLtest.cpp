/*
 * Builds a read-only dialog showing a TMeasureTest: the statement in a non-editable text box, the
 * row count in a label, and a single close button that accepts the dialog.
 */
#include "query/ui/FrmSQLtest.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace query {

TFrmSQLtest::TFrmSQLtest(const TMeasureTest &test, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSQLtest"));
    setWindowTitle(QStringLiteral("SQL验证"));
    auto *statement = new QPlainTextEdit(test.Statement, this);
    statement->setObjectName(QStringLiteral("memSQL"));
    statement->setReadOnly(true);
    // The label always reports the statement as correct, with test.Rows put into the placeholder.
    auto *rows = new QLabel(QStringLiteral("SQL条件正确，共查询到 %1 条记录。").arg(test.Rows), this);
    rows->setObjectName(QStringLiteral("lblRows"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("关  闭"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(statement, 1);
    layout->addWidget(rows);
    layout->addWidget(buttons);
    resize(520, 300);
}

} // namespace query
