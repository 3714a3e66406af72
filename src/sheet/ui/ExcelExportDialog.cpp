/*
 * Asks for a file name through the UI service, runs the given writer on it and reports the outcome
 * with the caller's texts. Returns true only when the writer finished without throwing.
 */
#include "sheet/ui/ExcelExportDialog.h"

#include "platform/AppError.h"
#include "platform/UiService.h"

#include <QDir>

namespace sheet {

bool ExportExcelAsked(IUiService &ui, const TExcelExportTexts &texts, const std::function<void(const QString &)> &write)
{
    const auto chosen = ui.saveFile(texts.Caption, texts.Suggested, {texts.Filter});
    if (!chosen || chosen->FileName.isEmpty())
        return false;
    QString fileName = chosen->FileName;
    // The suffix is added when missing, compared without case, so "report" becomes "report.xlsx"
    // while "A.XLSX" stays as it is.
    if (!fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".xlsx");
    try {
        write(fileName);
    } catch (const std::exception &error) {
        ui.warning(texts.Failed.arg(svc::ErrorText(error)));
        return false;
    }
    ui.information(texts.Done.contains(QStringLiteral("%1"))
            ? texts.Done.arg(QDir::toNativeSeparators(fileName))
            : texts.Done);
    return true;
}

} // namespace sheet
