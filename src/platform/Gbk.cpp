#include "platform/Gbk.h"

#include <QTextCodec>

namespace gbk {

namespace {
QTextCodec *codec()
{
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    if (!gbk)
        throw EncodingError(QStringLiteral("系统缺少GBK编码"));
    return gbk;
}
} // namespace

QByteArray encode(const QString &text)
{
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QByteArray bytes = codec()->fromUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars > 0) {
        // Character by character, a surrogate pair as one, so that the
        // message shows the character itself and its code rather than half
        // of it as a replacement mark.
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length =
                text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
            QTextCodec::ConverterState one(QTextCodec::ConvertInvalidToNull);
            codec()->fromUnicode(text.constData() + i, length, &one);
            if (one.invalidChars > 0) {
                const char32_t code =
                    length == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : char32_t(text.at(i).unicode());
                const QString shown = length == 2 || !text.at(i).isSurrogate() ? text.mid(i, length) : QString();
                throw EncodingError(QStringLiteral("第%1个字符“%2”（U+%3）无法以GBK编码保存")
                                        .arg(text.left(i).toUcs4().size() + 1)
                                        .arg(shown, QString::number(uint(code), 16).toUpper().rightJustified(4, u'0')));
            }
            i += length;
        }
        throw EncodingError(QStringLiteral("文字无法以GBK编码保存"));
    }
    return bytes;
}

QString decode(const QByteArray &bytes)
{
    return codec()->toUnicode(bytes);
}

QString decodeStrict(const QByteArray &bytes)
{
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString text = codec()->toUnicode(bytes.constData(), bytes.size(), &state);
    // The codec turns some bad sequences into replacement characters
    // without counting them; text that does not encode back to the same
    // bytes was not GBK.
    if (state.invalidChars > 0 || state.remainingChars > 0 || codec()->fromUnicode(text) != bytes)
        throw EncodingError(QStringLiteral("文字不是有效的GBK编码"));
    return text;
}

} // namespace gbk
