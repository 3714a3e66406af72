// The login window: a frameless 625 × 333 picture with the login name and
// password edits and two labels that act as buttons. A stand-alone
// installation shows only the password.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class TLogin;

class TFmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFmLogin(TLogin &login, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tryLogin();

    TLogin &m_login;
    QLabel *m_image;
    QLineEdit *m_userId;
    QLineEdit *m_password;
};
