#include "app/ui/Placeholder.h"

#include "app/Shell.h"
#include "manage/ManageLists.h"

#include <QLabel>
#include <QVBoxLayout>

TFmPlaceholder::TFmPlaceholder(const TShellScreen &screen, QWidget *parent) : QDialog(parent)
{
    // The object name of the screen it stands for ("TfmPMManage" → "fmPMManage").
    setObjectName(screen.className.mid(1));
    setWindowTitle(screen.caption);
    resize(640, 400);
    auto *note = new QLabel(records::NotYetProvided(screen.caption), this);
    note->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
}
