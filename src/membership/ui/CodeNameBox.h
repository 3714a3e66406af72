// A box that holds a code and shows its name; the code is chosen in the
// code picker, which the box asks for on a double-click or its button.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class TCodeNameBox : public QWidget {
    Q_OBJECT
public:
    explicit TCodeNameBox(QWidget *parent = nullptr);

    QString Code() const { return m_code; }
    void SetCode(const QString &code, const QString &name);
    QLineEdit *Edit() const { return m_edit; }
    QToolButton *Button() const { return m_button; }

signals:
    void PickRequested();
    void EnterPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QString m_code;
};
