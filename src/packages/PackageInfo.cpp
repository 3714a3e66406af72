/*
 * Turns TPackageInfo into its GBK XML document and back. ToBytes checks each value for characters
 * XML or GBK cannot hold before writing it, so an error names the offending element. FromBytes
 * decodes the bytes to text, strips the declaration, and walks the tokens without recursion,
 * assigning the children of the root by position. The file methods go through these two.
 * CheckGbkValue tests a single row value and gives a message naming the table, the key and the
 * column.
 */
#include "packages/PackageInfo.h"

#include "packages/PackageError.h"
#include "packages/XmlText.h"
#include "platform/Gbk.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace packages {

namespace {

// Indexed by TPackageValue, so the order must match the enum; FromBytes fills m_values[k] from the
// k-th child, so these names are used only for writing and messages.
const char *const kElementNames[TPackageInfo::ValueCount] = {"OrgName", "OrgCode", "DataType", "TableNames", "SendDate",
    "ReportPeriod", "ItemCount", "LookupString", "PartyMemberId", "PartyMemberName", "PartyMemberType", "TransferDate",
    "Sex", "Born", "Native", "Nation", "relationid"};

// The optional element after the seventeen values; on reading it is recognised only by this name.
const QString kArchiveDigest = QStringLiteral("ArchiveDigest");

QString errorText(const QString &detail) { return QStringLiteral("错误：") + detail; }

} // namespace

QString TPackageInfo::ElementName(TPackageValue which)
{
    return QString::fromLatin1(kElementNames[static_cast<int>(which)]);
}

QByteArray TPackageInfo::ToBytes() const
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartElement(QStringLiteral("Root"));
    for (int k = 0; k < ValueCount; ++k) {
        QString value = m_values[k];
        // With tables {A01, B02} and an empty TableNames, "A01+B02" is written; a non-empty
        // TableNames is written as it stands and the list is not used.
        if (k == static_cast<int>(TPackageValue::TableNames) && value.isEmpty())
            value = m_tables.join(u'+');
        if (!XmlCanHold(value))
            throw TPackageError(errorText(QStringLiteral("%1含有XML无法保存的控制字符").arg(
                QString::fromLatin1(kElementNames[k]))));
        try {
            // Encoded only as a test, so the error can name this element; the result is discarded
            // and the whole text is encoded again below.
            gbk::encode(value);
        } catch (const gbk::EncodingError &e) {
            throw TPackageError(errorText(QString::fromLatin1(kElementNames[k]) + QStringLiteral("的") + e.message()));
        }
        writer.writeTextElement(QString::fromLatin1(kElementNames[k]), value);
    }
    // Written only when set, so a package without a digest holds exactly the seventeen elements.
    if (!m_archiveDigest.isEmpty())
        writer.writeTextElement(kArchiveDigest, m_archiveDigest);
    writer.writeEndElement();
    try {
        // The writer produced a QString, so the GBK declaration is added as bytes in front of the
        // GBK-encoded body, keeping declaration and encoding in agreement.
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n") + gbk::encode(text) + '\n';
    } catch (const gbk::EncodingError &e) {
        throw TPackageError(errorText(e.message()));
    }
}

void TPackageInfo::FromBytes(const QByteArray &document)
{
    // The text is decoded already; the declaration, which names the code
    // page, has done its work and would only make the reader decode again.
    QString text = DecodeXmlDocument(document);
    static const QRegularExpression declaration(QStringLiteral(R"(^\s*<\?xml[^?]*\?>)"));
    // Only a declaration at the very start is removed.
    text.remove(declaration);
    QXmlStreamReader reader(text);
    // Filled in as a local and copied into *this only at the end, so any throw leaves this object
    // unchanged.
    TPackageInfo read;
    // The values are read without recursion (readElementText would recurse
    // once per nested element) and the nesting is bounded, so a hostile
    // descriptor cannot exhaust the stack.
    int depth = 0;
    int k = 0;
    QString value;
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (++depth > MaxDepth)
                throw TPackageError(errorText(
                    QStringLiteral("描述文件的元素嵌套超过%1层（第%2行）").arg(MaxDepth).arg(reader.lineNumber())));
            // Depth 1 is the root and depth 2 is a value; the value buffer restarts at each
            // depth-2 element.
            if (depth == 2)
                value.clear();
        } else if ((reader.isCharacters() || reader.isEntityReference()) && depth >= 2) {
            // Text in deeper elements and entity references is appended to the enclosing value, so
            // <X>a<b>c</b></X> gives "ac".
            value += reader.text();
        } else if (reader.isEndElement()) {
            if (depth == 2) {
                // Position decides the slot, not the name: the first seventeen children fill the
                // values in order. After them only an element named ArchiveDigest is kept, and a
                // later one replaces an earlier one.
                if (k < ValueCount)
                    read.m_values[k] = value;
                else if (reader.name() == kArchiveDigest)
                    read.m_archiveDigest = value.trimmed();
                // k counts every depth-2 element, including the extra ones that are dropped.
                ++k;
            }
            --depth;
        }
    }
    if (reader.hasError())
        throw TPackageError(errorText(
            QStringLiteral("描述文件不是有效的XML（第%1行）：%2").arg(reader.lineNumber()).arg(reader.errorString())));
    const QString names = read.Value(TPackageValue::TableNames);
    // An empty TableNames gives an empty list rather than one empty name; "A+B" gives A and B.
    read.m_tables = names.isEmpty() ? QStringList() : names.split(u'+');
    *this = read;
}

void CheckGbkValue(
    const QString &table, const QString &keyColumn, const QString &key, const QString &column, const QString &value)
{
    // Only tests the value; the thrown message adds where the value came from.
    try {
        gbk::encode(value);
    } catch (const gbk::EncodingError &e) {
        throw TPackageError(
            QStringLiteral("表%1中%2为“%3”的记录，%4的%5").arg(table, keyColumn, key, column, e.message()));
    }
}

void TPackageInfo::SaveToFile(const QString &path) const
{
    // Encoded before the file is opened, so a value that cannot be encoded never creates or
    // touches the file.
    const QByteArray bytes = ToBytes();
    QSaveFile file(path);
    // path keeps its old contents unless commit succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw TPackageError(errorText(QStringLiteral("无法写入描述文件%1：%2").arg(path, file.errorString())));
}

void TPackageInfo::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TPackageError(errorText(QStringLiteral("无法读取描述文件%1：%2").arg(path, file.errorString())));
    FromBytes(file.readAll());
}

} // namespace packages
