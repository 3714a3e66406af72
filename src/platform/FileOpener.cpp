/*
 * Offers an open dialog only when the UI service object also implements IFileOpener, which is
 * found by dynamic_cast.
 */
#include "platform/FileOpener.h"

#include "platform/UiService.h"

namespace svc {

std::optional<TChosenFile> OpenFile(
    IUiService &ui, const QString &caption, const QString &folder, const QStringList &filters)
{
    if (auto *opener = dynamic_cast<IFileOpener *>(&ui))
        return opener->openFile(caption, folder, filters);
    return std::nullopt;
}

} // namespace svc
