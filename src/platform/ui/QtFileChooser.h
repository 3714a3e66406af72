// The file chooser in real dialogs.
#pragma once

#include "platform/FileChooser.h"

class QWidget;

class QtFileChooser : public svc::IFileChooser {
public:
    // With no owner, each dialog belongs to whatever window is active when it opens.
    explicit QtFileChooser(QWidget *owner = nullptr) : m_owner(owner) {}
    std::optional<svc::TChosenFile> saveFile(const QString &caption, const QString &folder,
                                             const QStringList &filters) override;
    std::optional<svc::TChosenFile> openFile(
        const QString &caption, const QString &folder, const QStringList &filters) override;

private:
    // Not owned, so the owner must outlive the dialogs it parents.
    QWidget *m_owner;
};
