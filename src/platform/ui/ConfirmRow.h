// The bottom row of the small dialogs: an optional widget on the left (a
// check box), "确  定" (btnOk, returned for the caller to connect) and
// "取  消" (btnCancel, rejects the dialog) on the right.
#pragma once

class QBoxLayout;
class QDialog;
class QFormLayout;
class QPushButton;
class QWidget;

QPushButton *AddConfirmRow(QDialog &window, QBoxLayout &layout, QWidget *beside = nullptr);
// The same row as the last row of a form.
QPushButton *AddConfirmRow(QDialog &window, QFormLayout &form);
