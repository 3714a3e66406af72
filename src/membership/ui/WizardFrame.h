// The frame the step-by-step dialogs share: a bold heading naming the step,
// the stacked pages, and a row of buttons under them.
#pragma once

#include <QString>
#include <initializer_list>

class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

// A button that Enter in a box never presses by itself: no step of these
// dialogs may start by accident.
QPushButton *WizardButton(const QString &text, const QString &name, QWidget *parent);

struct TWizardFrame {
    QLabel *heading = nullptr; // "LabelHeading"
    QStackedWidget *pages = nullptr; // "Pages"
};

TWizardFrame MakeWizardFrame(QDialog &dialog);

// Lays the frame out with the buttons: those before the stretch on the
// left, the others on the right.
void LayOutWizard(QDialog &dialog, const TWizardFrame &frame, std::initializer_list<QPushButton *> left,
    std::initializer_list<QPushButton *> right);
