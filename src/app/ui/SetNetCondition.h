// The server address dialog of network installations. Closing it by its
// frame counts as cancel.
#pragma once

#include <QDialog>

class QLineEdit;
class TServerAddress;

class TfmSetNetCondition : public QDialog {
    Q_OBJECT
public:
    explicit TfmSetNetCondition(TServerAddress &address, QWidget *parent = nullptr);

private:
    TServerAddress &m_address;
    QLineEdit *m_ip;
};
