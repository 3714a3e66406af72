/*
 * Serves the chooser's three requests with Qt's static file dialogs, parented to the owner or else
 * to the window active at the call. An empty answer means the user cancelled and becomes nullopt.
 */
#include "platform/ui/QtFileChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace {

QWidget *parentOf(QWidget *owner) { return owner ? owner : QApplication::activeWindow(); }

} // namespace

std::optional<svc::TChosenFile> QtFileChooser::saveFile(
    const QString &caption, const QString &folder, const QStringList &filters)
{
    // Starts on the first filter, which is empty when there are no filters, and receives the
    // filter the user picked.
    QString selected = filters.value(0);
    const QString fileName = QFileDialog::getSaveFileName(
        parentOf(m_owner), caption, folder, filters.join(QStringLiteral(";;")), &selected);
    if (fileName.isEmpty())
        return std::nullopt;
    // The picked filter's index in filters; indexOf gives -1 when the dialog names no listed
    // filter, and that becomes 0. With filters xlsx and csv and csv picked, the index is 1.
    return svc::TChosenFile{fileName, int(std::max<qsizetype>(0, filters.indexOf(selected)))};
}

std::optional<QString> QtFileChooser::openFile(
    const QString &caption, const QString &folder, const QStringList &filters)
{
    const QString fileName =
        QFileDialog::getOpenFileName(parentOf(m_owner), caption, folder, filters.join(QStringLiteral(";;")));
    if (fileName.isEmpty())
        return std::nullopt;
    return fileName;
}

std::optional<QString> QtFileChooser::chooseFolder(const QString &caption, const QString &folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(parentOf(m_owner), caption, folder);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}
