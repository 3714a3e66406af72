#include "platform/ui/DialogVisibility.h"

#include <QDialog>

THiddenDialog::THiddenDialog(QDialog &dialog) : m_dialog(dialog)
{
    // QWidget's own hide: QDialog's would end the run.
    m_dialog.QWidget::setVisible(false);
}

THiddenDialog::~THiddenDialog()
{
    if (!m_finished)
        m_dialog.show();
}

void THiddenDialog::Finish(int result)
{
    m_finished = true;
    // Shown for Qt only (nothing reaches the screen), so that done() hides a
    // shown dialog and its run ends.
    const bool offScreen = m_dialog.testAttribute(Qt::WA_DontShowOnScreen);
    m_dialog.setAttribute(Qt::WA_DontShowOnScreen, true);
    m_dialog.show();
    m_dialog.done(result);
    m_dialog.setAttribute(Qt::WA_DontShowOnScreen, offScreen);
}
