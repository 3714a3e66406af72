/*
 * Writes a grid export as an .xlsx workbook into the temporary part file that WriteCompleteFile
 * hands over, so a failed or cancelled write leaves no target file. The Workbook guard opens the
 * part in constant-memory mode and closes it on every path. WriteXlsx puts the bold titles in row
 * 0 and then streams the rows of IGridRows from row 1 on, reporting the count so far to written.
 * Each libxlsxwriter error becomes a TExportError naming the target.
 */
#include "platform/XlsxGrid.h"

#include "platform/CompleteFile.h"
#include "platform/GridExport.h"

#include <QFile>
#include <utility>
#include <xlsxwriter.h>

namespace svc {

namespace {

// Owns the workbook until it is closed, so every error path frees it. It
// writes the temporary file of WriteCompleteFile and names the target in
// its messages.
class Workbook {
public:
    // partName is the file actually written; fileName only names the target in the error messages.
    Workbook(const QString &partName, const QString &fileName) : m_fileName(fileName)
    {
        // Each row goes to a temporary file as it is written, so memory
        // stays the same for any number of rows.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(partName).constData(), &options);
        if (!m_book)
            throw TExportError(QStringLiteral("无法创建文件%1").arg(fileName));
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_workbook *get() const { return m_book; }

    void close()
    {
        // m_book is cleared before the call, so the destructor does not close the workbook a
        // second time, even when this close fails and throws.
        const lxw_error error = workbook_close(std::exchange(m_book, nullptr));
        if (error != LXW_NO_ERROR)
            fail(error);
    }

    [[noreturn]] void fail(lxw_error error) const
    {
        throw TExportError(QStringLiteral("无法写入文件%1：%2").arg(m_fileName, QString::fromUtf8(lxw_strerror(error))));
    }

private:
    QString m_fileName;
    lxw_workbook *m_book = nullptr;
};

} // namespace

void WriteXlsx(IGridRows &rows, const QString &fileName, const TGridRowsWritten &written)
{
    WriteCompleteFile(fileName, [&](const QString &partName) {
        Workbook book(partName, fileName);
        lxw_worksheet *sheet = workbook_add_worksheet(book.get(), nullptr);
        lxw_format *bold = workbook_add_format(book.get());
        format_set_bold(bold);
        // Every write goes through check, so the first failing cell ends the export with the
        // library's own message.
        const auto check = [&book](lxw_error error) {
            if (error != LXW_NO_ERROR)
                book.fail(error);
        };
        const QStringList titles = rows.Titles();
        for (int column = 0; column < titles.size(); ++column)
            check(worksheet_write_string(sheet, 0, lxw_col_t(column), titles.at(column).toUtf8().constData(), bold));
        lxw_row_t row = 1;
        QVariantList values;
        // A row with fewer cells than there are titles leaves the remaining columns blank.
        while (rows.Next(values)) {
            for (int column = 0; column < values.size(); ++column) {
                const QVariant &value = values.at(column);
                if (IsNumeric(value))
                    check(worksheet_write_number(sheet, row, lxw_col_t(column), value.toDouble(), nullptr));
                else if (const QString text = CellText(value); !text.isEmpty())
                    check(worksheet_write_string(sheet, row, lxw_col_t(column), text.toUtf8().constData(), nullptr));
            }
            // row is both the sheet row and the number of data rows written so far, because the
            // titles take row 0. After the 4096th data row, written is called with 4096, then with
            // 8192, and so on.
            if (written && row % 4096 == 0 && !written(row))
                throw TAppError(TErrorKind::Cancelled, QStringLiteral("导出已取消"));
            ++row;
        }
        // A last report with the final count. It is row - 1 because row already points past the
        // last written row, so with no data rows it is 0.
        if (written && !written(row - 1))
            throw TAppError(TErrorKind::Cancelled, QStringLiteral("导出已取消"));
        // libxlsxwriter writes the file when the workbook is closed, so its error has to surface
        // here, inside the writer, rather than be lost in the destructor.
        book.close();
    });
}

} // namespace svc
