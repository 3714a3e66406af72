// TFmProgressBar: the progress window of long work. A borderless panel
// centred on its owner with the text line LabInfo above the gauge Gauge1,
// and a "取消" button only when the caller allows stopping.
#pragma once

#include "platform/UiService.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class TFmProgressBar : public QWidget, public IProgress {
public:
    // Shown at once, modal to the application so that no command of a
    // screen runs while paint() lets events through.
    TFmProgressBar(QWidget *owner, const QString &text, int minimum, int maximum, bool cancellable = false);

    void setText(const QString &text) override;
    void setRange(int minimum, int maximum) override;
    void setPosition(int position) override;
    int position() const override;
    void paint() override;
    bool cancelled() const override { return m_cancelled; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cancel();

    QLabel *m_labInfo;
    QProgressBar *m_gauge;
    QPushButton *m_cancel = nullptr;
    bool m_cancelled = false;
};
