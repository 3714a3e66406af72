// Copies between byte streams and byte-array values (pictures and other
// binary items held in records).
#pragma once

#include <QBuffer>
#include <QIODevice>
#include <QVariant>
#include <memory>

namespace svc {

// The whole stream from its start as a byte-array value.
QVariant StreamToVariant(QIODevice &stream);

// A new memory stream, open for reading at its start, holding the bytes of a
// byte-array value; null when the value holds no byte array.
std::unique_ptr<QBuffer> VariantToStream(const QVariant &value);

} // namespace svc
