// The open dialog for an existing file. A UI service with windows offers it
// besides its save dialog; one without (the administration tool) does not.
#pragma once

#include "platform/FileChooser.h"

class IUiService;

namespace svc {

class IFileOpener {
public:
    virtual ~IFileOpener() = default;
    // Nothing when the user cancels.
    virtual std::optional<TChosenFile> openFile(
        const QString &caption, const QString &folder, const QStringList &filters) = 0;
};

// The service's open dialog; nothing when the service has none.
std::optional<TChosenFile> OpenFile(
    IUiService &ui, const QString &caption, const QString &folder, const QStringList &filters);

} // namespace svc
