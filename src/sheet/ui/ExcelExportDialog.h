// The one way a window exports a workbook to Excel: it asks for the file,
// writes it, and tells the user the outcome, a failure with its reason.
#pragma once

#include <QString>
#include <functional>

class IUiService;

namespace sheet {

struct TExcelExportTexts {
    QString Caption;   // of the file dialog
    QString Suggested; // the file proposed, with its folder
    QString Filter;    // the dialog's filter entry
    QString Done;      // shown when written; "%1" is the file, where given
    QString Failed;    // shown on a failure; "%1" is its reason
};

// Asks for an .xlsx file (the suffix added when missing) and writes it
// through write. Returns true when the file was written; false when the user
// chose none or the write failed, which is shown with its reason.
bool ExportExcelAsked(IUiService &ui, const TExcelExportTexts &texts, const std::function<void(const QString &)> &write);

} // namespace sheet
