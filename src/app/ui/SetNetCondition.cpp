/*
 * Builds the server address dialog: an edit prefilled with the stored address, plus OK and cancel
 * buttons. OK accepts only when TServerAddress::confirm accepts the typed text; otherwise the
 * dialog stays open with the text as typed.
 */
#include "app/ui/SetNetCondition.h"

#include "context/ServerAddress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmSetNetCondition::TfmSetNetCondition(TServerAddress &address, QWidget *parent)
    : QDialog(parent), m_address(address)
{
    setObjectName(QStringLiteral("fmSetNetCondition"));
    setWindowTitle(QStringLiteral("服务器IP地址设置"));

    m_ip = new QLineEdit(m_address.stored(), this);
    m_ip->setObjectName(QStringLiteral("edtIp"));
    m_ip->setMinimumWidth(240);
    auto *ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // As the default button, it lets Enter in the edit take the same confirm path.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取  消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入服务器IP地址："), this));
    layout->addWidget(m_ip);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] {
        if (m_address.confirm(m_ip->text()))
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
