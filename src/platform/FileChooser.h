// The file chooser of the screens, behind an interface so that the core can
// ask for a file and tests can answer without a dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace svc {

struct TChosenFile {
    QString FileName;
    int FilterIndex = 0; // position of the chosen entry in the filters given
};

class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    // The save dialog: filters are entries like "Text files (*.txt)";
    // nothing when the user cancels.
    virtual std::optional<TChosenFile> saveFile(const QString &caption, const QString &folder,
                                                const QStringList &filters) = 0;
    // The open dialog for an existing file, and the folder dialog; nothing
    // when the user cancels (and from choosers without windows).
    virtual std::optional<QString> openFile(const QString &, const QString &, const QStringList &)
    {
        return std::nullopt;
    }
    virtual std::optional<QString> chooseFolder(const QString &, const QString &) { return std::nullopt; }
};

} // namespace svc
