/*
 * A read-only line edit shows a name beside a picker button, while the code is kept apart in
 * m_code and changes only through SetCode, called by whoever answers PickRequested.
 */
#include "membership/ui/CodeNameBox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TCodeNameBox::TCodeNameBox(QWidget *parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    // Only the picker sets the value: typing (backspace too) changes nothing.
    m_edit->setReadOnly(true);
    m_edit->installEventFilter(this);
    m_button->setText(QStringLiteral("…"));
    // The button takes no focus and the box hands its focus to the edit, so tabbing lands on the
    // edit, where the filter catches Enter.
    m_button->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_edit);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, &TCodeNameBox::PickRequested);
}

void TCodeNameBox::SetCode(const QString &code, const QString &name)
{
    m_code = code;
    m_edit->setText(name);
}

bool TCodeNameBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::MouseButtonDblClick) {
        emit PickRequested();
        // Consumed, so the read-only edit does not also act on the double-click.
        return true;
    }
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit EnterPressed();
            return true;
        }
    }
    // Every other event, other keys included, reaches the edit as usual.
    return QWidget::eventFilter(watched, event);
}
