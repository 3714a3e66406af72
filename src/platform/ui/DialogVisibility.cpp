#include "platform/ui/DialogVisibility.h"

#include <QDialog>

void HideForAWhile(QDialog &dialog)
{
    // QWidget's own hide: QDialog's would end the run.
    dialog.QWidget::setVisible(false);
}
