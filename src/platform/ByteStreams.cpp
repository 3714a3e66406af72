/*
 * Copies a device's bytes into a byte-array QVariant, and such a value back into a read-only
 * memory buffer.
 */
#include "platform/ByteStreams.h"

namespace svc {

QVariant StreamToVariant(QIODevice &stream)
{
    // A sequential device cannot rewind, so it gives only what is left.
    if (!stream.isSequential())
        stream.seek(0);
    return QVariant(stream.readAll());
}

std::unique_ptr<QBuffer> VariantToStream(const QVariant &value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return nullptr;
    auto stream = std::make_unique<QBuffer>();
    stream->setData(value.toByteArray());
    if (!stream->open(QIODevice::ReadOnly))
        return nullptr;
    return stream;
}

} // namespace svc
