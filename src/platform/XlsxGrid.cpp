#include "platform/XlsxGrid.h"

#include "platform/GridExport.h"

#include <QFile>
#include <utility>
#include <xlsxwriter.h>

namespace svc {

namespace {

// Owns the workbook until it is closed, so every error path frees it.
class Workbook {
public:
    explicit Workbook(const QString &fileName)
        : m_fileName(fileName), m_book(workbook_new(QFile::encodeName(fileName).constData()))
    {
        if (!m_book)
            throw TExportError(QStringLiteral("无法创建文件%1").arg(fileName));
    }
    ~Workbook()
    {
        if (m_book) {
            workbook_close(m_book);
            QFile::remove(m_fileName);
        }
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_workbook *get() const { return m_book; }

    void close()
    {
        const lxw_error error = workbook_close(std::exchange(m_book, nullptr));
        if (error != LXW_NO_ERROR) {
            QFile::remove(m_fileName);
            fail(error);
        }
    }

    [[noreturn]] void fail(lxw_error error) const
    {
        throw TExportError(QStringLiteral("无法写入文件%1：%2").arg(m_fileName, QString::fromUtf8(lxw_strerror(error))));
    }

private:
    QString m_fileName;
    lxw_workbook *m_book;
};

} // namespace

void WriteXlsx(const TGridTable &table, const QString &fileName)
{
    Workbook book(fileName);
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), nullptr);
    lxw_format *bold = workbook_add_format(book.get());
    format_set_bold(bold);
    const auto check = [&book](lxw_error error) {
        if (error != LXW_NO_ERROR)
            book.fail(error);
    };
    for (int column = 0; column < table.Titles.size(); ++column)
        check(worksheet_write_string(sheet, 0, lxw_col_t(column), table.Titles.at(column).toUtf8().constData(), bold));
    lxw_row_t row = 1;
    for (const QVariantList &values : table.Rows) {
        for (int column = 0; column < values.size(); ++column) {
            const QVariant &value = values.at(column);
            if (IsNumeric(value))
                check(worksheet_write_number(sheet, row, lxw_col_t(column), value.toDouble(), nullptr));
            else if (const QString text = CellText(value); !text.isEmpty())
                check(worksheet_write_string(sheet, row, lxw_col_t(column), text.toUtf8().constData(), nullptr));
        }
        ++row;
    }
    book.close();
}

} // namespace svc
