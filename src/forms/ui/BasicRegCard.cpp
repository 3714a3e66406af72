/*
 * Base dialog of a registration card: a large centred title, then a grid of label and control
 * pairs, a free body and a row of buttons. Enter moves focus from control to control instead of
 * pressing a button. Closing, whether by CloseCard, Esc or the window's close, first asks through
 * mayClose whether to save a pending change. Errors thrown by that work are shown as warnings.
 */
#include "forms/ui/BasicRegCard.h"

#include "platform/Database.h"
#include "platform/UiService.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFmBasicRegCard::TFmBasicRegCard(IUiService &ui, const QString &caption, QWidget *parent) : QDialog(parent), m_ui(ui)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("LabelCaption"));
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    m_page = new QGridLayout;
    m_page->setHorizontalSpacing(8);
    layout->addLayout(m_page);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
}

int TFmBasicRegCard::Execute() { return m_ui.execWindow(*this); }

void TFmBasicRegCard::AddItem(const QString &caption, QWidget *control, const QString &objectName)
{
    // Two pairs share each grid row: item 0 goes to row 0 at columns 0–1, item 1 to row 0 at
    // columns 2–3, and item 2 to row 1 at columns 0–1.
    const int row = m_items / 2, column = (m_items % 2) * 2;
    auto *label = new QLabel(caption, this);
    // The label's name takes the text after the last underscore, so "Edit_A0101" gives
    // "Label_A0101".
    label->setObjectName(QStringLiteral("Label_") + objectName.section(QLatin1Char('_'), -1));
    control->setObjectName(objectName);
    control->setParent(this);
    m_page->addWidget(label, row, column, Qt::AlignRight);
    m_page->addWidget(control, row, column + 1);
    ++m_items;
    control->installEventFilter(this);
    // Line edits inside a control, such as the edit of an editable combo box, get the filter too,
    // since they receive the keys.
    for (QLineEdit *edit : control->findChildren<QLineEdit *>())
        edit->installEventFilter(this);
}

bool TFmBasicRegCard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // An open drop-down takes Enter as the pick.
        const auto *combo = qobject_cast<QComboBox *>(watched);
        // A key on a combo box's inner edit is matched to the combo box that holds it.
        if (!combo && watched->parent())
            combo = qobject_cast<QComboBox *>(watched->parent());
        // Only a plain Enter, or Enter from the keypad, moves focus, and Enter goes to the combo
        // box while its list is open.
        if (enter && !(key->modifiers() & ~Qt::KeypadModifier) && !(combo && combo->view()->isVisible())) {
            focusNextChild(); // leaving a code box settles what was typed into it
            // Returning true consumes the Enter, so it reaches neither the control nor the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QPushButton *TFmBasicRegCard::AddButton(const QString &objectName, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(objectName);
    // Without auto-default a button would take Enter once it has had focus.
    button->setAutoDefault(false);
    m_buttons->addWidget(button);
    return button;
}

void TFmBasicRegCard::Guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const db::Error &e) {
        m_ui.warning(e.message());
    } catch (const std::exception &e) {
        m_ui.warning(QString::fromStdString(e.what()));
    }
}

bool TFmBasicRegCard::mayClose()
{
    bool may = true;
    Guarded([&] {
        if (!IsModified())
            return;
        // Answering yes closes only if Save succeeds; answering no undoes the change and lets the
        // card close.
        if (m_ui.askYesNo(QStringLiteral("是否保存修改？")))
            may = Save();
        else
            Undo();
    });
    return may;
}

void TFmBasicRegCard::CloseCard()
{
    if (mayClose()) {
        // m_closing stops a later reject or close event from asking again.
        m_closing = true;
        accept();
    }
}

void TFmBasicRegCard::reject()
{
    if (m_closing || mayClose()) {
        m_closing = true;
        QDialog::reject();
    }
}

void TFmBasicRegCard::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the card open when saving fails.
    if (m_closing || mayClose())
        event->accept();
    else
        event->ignore();
}
