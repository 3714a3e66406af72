// The UI service in real windows: message boxes, the progress window and
// the program's own windows. Boxes belong to the given owner, or else to the
// active window.
#pragma once

#include "platform/FileOpener.h"
#include "platform/UiService.h"

class QWidget;

class QtUi : public IUiService, public svc::IFileOpener {
public:
    explicit QtUi(QWidget *owner = nullptr) : m_owner(owner) {}
    Answer message(const QString &caption, const QString &text, Buttons buttons, Icon icon) override;
    std::unique_ptr<IProgress> progress(const QString &text, int minimum, int maximum, bool cancellable) override;
    std::optional<svc::TChosenFile> openFile(
        const QString &caption, const QString &folder, const QStringList &filters) override;
    std::optional<svc::TChosenFile> saveFile(const QString &caption, const QString &folder,
                                             const QStringList &filters) override;
    int execWindow(QObject &window) override;

private:
    QWidget *m_owner;
};
