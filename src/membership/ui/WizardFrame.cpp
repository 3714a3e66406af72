/*
 * Builds the shared wizard frame in two steps. MakeWizardFrame creates the heading and the page
 * stack as children of the dialog, and LayOutWizard must then be called to put them into a layout.
 */
#include "membership/ui/WizardFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

QPushButton *WizardButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Without autoDefault, Enter in a field of the dialog does not press this button.
    b->setAutoDefault(false);
    return b;
}

// The widgets get parents but no layout yet; they appear only once LayOutWizard has run.
TWizardFrame MakeWizardFrame(QDialog &dialog)
{
    TWizardFrame frame;
    frame.heading = new QLabel(&dialog);
    frame.heading->setObjectName(QStringLiteral("LabelHeading"));
    QFont bold = frame.heading->font();
    bold.setBold(true);
    frame.heading->setFont(bold);
    frame.pages = new QStackedWidget(&dialog);
    frame.pages->setObjectName(QStringLiteral("Pages"));
    return frame;
}

void LayOutWizard(QDialog &dialog, const TWizardFrame &frame, std::initializer_list<QPushButton *> left,
    std::initializer_list<QPushButton *> right)
{
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : left)
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton *b : right)
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(frame.heading);
    // Stretch factor 1 gives the pages all the spare height, keeping the heading and the button
    // row at their natural size.
    layout->addWidget(frame.pages, 1);
    layout->addLayout(buttons);
}
