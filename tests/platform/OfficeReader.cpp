/*
 * Reads a file through LibreOffice by running soffice headless to convert it into a temporary
 * folder, then reading the converted bytes back. Every public reader calls Convert with a
 * different target filter and output extension, and then decodes or parses what LibreOffice wrote.
 * One temporary folder per OfficeReader holds both the LibreOffice profile and the output folder.
 */
#include "OfficeReader.h"

#include "CsvReader.h"
#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <stdexcept>

using namespace Qt::StringLiterals;

OfficeReader::OfficeReader()
{
    // Convert builds every path from m_work, so a reader without its folder is refused at
    // construction.
    if (!m_work.isValid())
        throw std::runtime_error("no temporary folder for LibreOffice");
}

QByteArray OfficeReader::Convert(const QString &file, const QString &target, const QString &extension,
                                 const QString &importFilter)
{
    const QString out = m_work.filePath(u"out"_s);
    // -env:UserInstallation expects a file URL, which is why the profile folder goes through
    // QUrl::fromLocalFile.
    QStringList arguments{
        u"-env:UserInstallation="_s + QUrl::fromLocalFile(m_work.filePath(u"profile"_s)).toString(),
        u"--headless"_s, u"--norestore"_s};
    if (!importFilter.isEmpty())
        arguments << u"--infilter="_s + importFilter;
    arguments << u"--convert-to"_s << target << u"--outdir"_s << out << file;
    const svc::TRunResult run = svc::RunAndWait(u"soffice"_s, arguments);
    if (!run.Succeeded())
        throw std::runtime_error("LibreOffice failed: " + run.ErrorText.toStdString() + run.Output.toStdString());
    // LibreOffice names its output after the input's complete base name; for example, a.b.xlsx
    // converted to csv is read as out/a.b.csv.
    QFile converted(QDir(out).filePath(QFileInfo(file).completeBaseName() + QLatin1Char('.') + extension));
    if (!converted.open(QIODevice::ReadOnly))
        throw std::runtime_error("LibreOffice wrote nothing: " + run.Output.toStdString());
    const QByteArray bytes = converted.readAll();
    // The output is deleted after reading, so a later conversion of a file with the same name
    // cannot pick up stale output.
    converted.remove();
    return bytes;
}

QList<QStringList> OfficeReader::SheetRows(const QString &file, const QString &importFilter)
{
    // Comma, double quote, UTF-8 (76).
    return ParseCsv(Convert(file, u"csv:Text - txt - csv (StarCalc):44,34,76"_s, u"csv"_s,
                            importFilter));
}

QStringList OfficeReader::DocumentLines(const QString &file)
{
    QString text = QString::fromUtf8(Convert(file, u"txt:Text (encoded):UTF8"_s, u"txt"_s, {}));
    // Drops a leading byte-order mark so that the first line compares as plain text.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CRLF is tried before LF, so Windows line endings leave no stray carriage return.
    QStringList lines = text.split(QRegularExpression(u"\r\n|\n"_s));
    // Trailing empty lines are removed; for example, "a\nb\n\n" splits into a, b, "", "" and comes
    // back as a, b.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString OfficeReader::SpreadsheetHtml(const QString &file)
{
    return QString::fromUtf8(Convert(file, u"html:HTML (StarCalc)"_s, u"html"_s, {}));
}

QString OfficeReader::FlatSpreadsheet(const QString &file)
{
    return QString::fromUtf8(Convert(file, u"fods"_s, u"fods"_s, {}));
}
