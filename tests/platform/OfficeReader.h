// Opens exported files in a real reader: LibreOffice, headless, with a
// profile of its own so that it never meets another running instance.
#pragma once

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

class OfficeReader {
public:
    OfficeReader();

    // The cells of the first sheet, the file opened as a spreadsheet
    // (importFilter names LibreOffice's import filter, empty for its own guess).
    QList<QStringList> SheetRows(const QString &file, const QString &importFilter = {});
    // The text of the file opened as a text document, one line per paragraph
    // (a table gives one line per cell, row by row), trailing blank lines dropped.
    QStringList DocumentLines(const QString &file);
    // The file opened as a spreadsheet and saved as HTML (every sheet, with
    // its merges as colspan/rowspan, numbers carrying their value in sdval).
    QString SpreadsheetHtml(const QString &file);
    // The file opened as a spreadsheet and saved as a flat OpenDocument
    // spreadsheet (.fods): every cell with its value type and style.
    QString FlatSpreadsheet(const QString &file);

private:
    QByteArray Convert(const QString &file, const QString &target, const QString &extension,
                       const QString &importFilter);

    QTemporaryDir m_work;
};
