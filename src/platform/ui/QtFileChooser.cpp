#include "platform/ui/QtFileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace {

using DialogFunction = QString (*)(
    QWidget *, const QString &, const QString &, const QString &, QString *, QFileDialog::Options);

std::optional<svc::TChosenFile> Choose(
    DialogFunction dialog, QWidget *owner, const QString &caption, const QString &folder, const QStringList &filters)
{
    QString selected = filters.value(0);
    const QString fileName = dialog(owner ? owner : QApplication::activeWindow(), caption, folder,
        filters.join(QStringLiteral(";;")), &selected, QFileDialog::Options());
    if (fileName.isEmpty())
        return std::nullopt;
    return svc::TChosenFile{fileName, int(std::max<qsizetype>(0, filters.indexOf(selected)))};
}

} // namespace

std::optional<svc::TChosenFile> QtFileChooser::saveFile(
    const QString &caption, const QString &folder, const QStringList &filters)
{
    return Choose(&QFileDialog::getSaveFileName, m_owner, caption, folder, filters);
}

std::optional<svc::TChosenFile> QtFileChooser::openFile(
    const QString &caption, const QString &folder, const QStringList &filters)
{
    return Choose(&QFileDialog::getOpenFileName, m_owner, caption, folder, filters);
}
