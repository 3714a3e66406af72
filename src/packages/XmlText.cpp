/*
 * Checks whether text fits in XML 1.0, and turns a document's bytes into text by the encoding its
 * declaration names. XmlCanHold walks UTF-16 units one by one, while DecodeXmlDocument looks for
 * the declaration near the start, then decodes with the strict GBK decoder or a UTF-8 decoder and
 * reports any failure as TPackageError.
 */
#include "packages/XmlText.h"

#include "packages/PackageError.h"
#include "platform/Gbk.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace packages {

bool XmlCanHold(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Tab, line feed and carriage return are the only controls below 0x20 that pass; U+0001,
        // say, returns false.
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            // Steps over the low half already checked, so a valid pair counts as one character.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

QString DecodeXmlDocument(const QByteArray &document)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([A-Za-z0-9_.:-]+)["'])"));
    const QByteArray head = document.left(200);
    // Latin-1 maps each byte to one character, so an ASCII encoding name reads the same in a GBK
    // or a UTF-8 document.
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(head));
    const QString encoding = match.hasMatch() ? match.captured(1).toUpper() : QStringLiteral("UTF-8");
    try {
        if (encoding == QLatin1String("GBK") || encoding == QLatin1String("GB2312")
            || encoding == QLatin1String("GB18030") || encoding == QLatin1String("CP936"))
            return gbk::decodeStrict(document);
    } catch (const gbk::EncodingError &e) {
        throw TPackageError(QStringLiteral("错误：") + e.message());
    }
    if (encoding != QLatin1String("UTF-8") && encoding != QLatin1String("UTF8"))
        throw TPackageError(QStringLiteral("错误：") + (QStringLiteral("不支持的编码“%1”").arg(encoding)));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(document);
    if (utf8.hasError())
        throw TPackageError(QStringLiteral("错误：") + (QStringLiteral("文字不是有效的UTF-8编码")));
    return text;
}

} // namespace packages
