/*
 * Builds the progress window: a boxed panel holding the text line, the gauge and, when
 * cancellable, a cancel button. The constructor centres it and shows it at once. The work drives
 * it through the IProgress methods and calls paint() between steps, so the window repaints and a
 * click on cancel, or Escape, gets through. Cancelling only sets a flag, which the work reads
 * through cancelled().
 */
#include "platform/ui/FmProgressBar.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int PanelWidth = 369;

void centreOn(QWidget &window, const QWidget *owner)
{
    // The area is the owner's window frame when there is an owner, else the available area of the
    // window's screen. When neither is known, the window keeps its position.
    const QRect area = owner ? owner->frameGeometry()
                             : (window.screen() ? window.screen()->availableGeometry() : QRect());
    if (area.isValid())
        window.move(area.center() - window.rect().center());
}

} // namespace

TFmProgressBar::TFmProgressBar(QWidget *owner, const QString &text, int minimum, int maximum, bool cancellable)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FmProgressBar"));
    setWindowModality(Qt::ApplicationModal);
    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_labInfo = new QLabel(text, panel);
    m_labInfo->setObjectName(QStringLiteral("LabInfo"));
    m_labInfo->setFixedSize(PanelWidth, 25);
    m_gauge = new QProgressBar(panel);
    m_gauge->setObjectName(QStringLiteral("Gauge1"));
    m_gauge->setFixedSize(PanelWidth, 23);
    m_gauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: blue; }"));
    m_gauge->setRange(minimum, maximum);
    m_gauge->setValue(minimum);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(m_labInfo);
    panelLayout->addWidget(m_gauge);
    if (cancellable) {
        m_cancel = new QPushButton(QStringLiteral("取消"), panel);
        m_cancel->setObjectName(QStringLiteral("BtnCancel"));
        connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
        panelLayout->addWidget(m_cancel, 0, Qt::AlignRight);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    // Sized to its layout first, because centring uses the window's own size.
    adjustSize();
    centreOn(*this, owner ? owner->window() : QApplication::activeWindow());
    show();
    // Lets the first paint through before the caller's work holds up the event loop.
    paint();
}

void TFmProgressBar::setText(const QString &text)
{
    m_labInfo->setText(text);
}

void TFmProgressBar::setRange(int minimum, int maximum)
{
    m_gauge->setRange(minimum, maximum);
}

void TFmProgressBar::setPosition(int position)
{
    m_gauge->setValue(position);
}

int TFmProgressBar::position() const
{
    return m_gauge->value();
}

void TFmProgressBar::paint()
{
    QApplication::processEvents();
}

void TFmProgressBar::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels only when a cancel button exists; otherwise the key goes on to QWidget.
    if (event->key() == Qt::Key_Escape && m_cancel)
        cancel();
    else
        QWidget::keyPressEvent(event);
}

void TFmProgressBar::cancel()
{
    m_cancelled = true;
    // Disabling the button makes further clicks do nothing. The flag stays set, and the work sees
    // it at its next check of cancelled().
    m_cancel->setEnabled(false);
    m_labInfo->setText(QStringLiteral("正在取消..."));
}
