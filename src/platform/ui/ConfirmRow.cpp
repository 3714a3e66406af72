#include "platform/ui/ConfirmRow.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

QPushButton *AddConfirmRow(QDialog &window, QBoxLayout &layout, QWidget *beside)
{
    auto *ok = new QPushButton(QStringLiteral("确  定"), &window);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取  消"), &window);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    auto *row = new QHBoxLayout;
    if (beside)
        row->addWidget(beside);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addLayout(row);
    return ok;
}
