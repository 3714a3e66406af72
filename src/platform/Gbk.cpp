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
        for (QChar c : text) {
            QTextCodec::ConverterState one(QTextCodec::ConvertInvalidToNull);
            codec()->fromUnicode(&c, 1, &one);
            if (one.invalidChars > 0)
                throw EncodingError(QStringLiteral("字符“%1”无法以GBK编码保存").arg(c));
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
