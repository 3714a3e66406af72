// What XML 1.0 can carry: every character but most controls, the two
// non-characters U+FFFE and U+FFFF, and lone surrogates.
#pragma once

#include <QString>

namespace packages {

bool XmlCanHold(const QString &text);

// An XML document as text: the declared encoding decides (GBK and its
// relatives, or UTF-8 when none is declared); bytes that are not text in it,
// and other encodings, throw TPackageError ("错误：" and the reason).
QString DecodeXmlDocument(const QByteArray &document);

} // namespace packages
