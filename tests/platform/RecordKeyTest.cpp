// New person keys and the byte-stream conversions.
#include "platform/ByteStreams.h"
#include "platform/RecordKey.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace svc;

namespace {

TEST(RecordKey, IsAnUpperCaseGuidWithoutBracesAndNeverRepeats)
{
    // 36 upper-case hex characters in 8-4-4-4-12 groups, with no braces or lower-case letters.
    static const QRegularExpression form(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s);
    QSet<QString> keys;
    for (int i = 0; i < 1000; ++i) {
        const QString key = NewRecordKey();
        ASSERT_TRUE(form.match(key).hasMatch()) << key.toStdString();
        keys.insert(key);
    }
    // All 1000 keys landed in the set, so no key repeated.
    EXPECT_EQ(keys.size(), 1000);
}

TEST(ByteStreams, AStreamBecomesAByteArrayFromItsStartAndBack)
{
    // The explicit length 11 is needed because the data starts with a NUL byte.
    const QByteArray bytes("\x00\x01\xFF\x7Fpicture", 11);
    QBuffer source;
    source.setData(bytes);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The stream is moved to position 5 so the check shows StreamToVariant reads from the start,
    // not from the current position.
    source.seek(5);

    const QVariant value = StreamToVariant(source);
    EXPECT_EQ(value.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(value.toByteArray(), bytes);

    const std::unique_ptr<QBuffer> stream = VariantToStream(value);
    ASSERT_NE(stream, nullptr);
    // The returned buffer is open at position 0, ready to read.
    EXPECT_EQ(stream->pos(), 0);
    EXPECT_EQ(stream->readAll(), bytes);
}

TEST(ByteStreams, AValueWithoutAByteArrayGivesNoStream)
{
    for (const QVariant &value : {QVariant(), QVariant(u"text"_s), QVariant(42)})
        EXPECT_EQ(VariantToStream(value), nullptr) << value.typeName();
    // An empty QByteArray still gives a stream: only the value's type decides.
    EXPECT_NE(VariantToStream(QVariant(QByteArray())), nullptr);
}

} // namespace
