/*
 * Converts the owner and field type enumerations to and from their identifier text through arrays
 * indexed by enum value. Each array's order must match its enum declaration.
 */
#include "metadata/MetadataTypes.h"

#include <array>

namespace meta {

namespace {

constexpr std::array<const char16_t *, 3> kOwnerTypeNames{u"otCorvane", u"otSelf", u"otSuper"};
constexpr std::array<const char16_t *, 5> kFieldTypeNames{u"dbftString", u"dbftInt", u"dbftDate",
                                                          u"dbftBool", u"dbftDouble"};

// Identifiers are read back exactly as written.
template <class Enum, size_t N>
std::optional<Enum> fromName(const std::array<const char16_t *, N> &names, QStringView name)
{
    // This is a linear scan, and the position of the match is the enum value; for example,
    // "dbftDate" at position 2 gives dbftDate.
    for (size_t i = 0; i < N; ++i) {
        if (name == QStringView(names[i]))
            return Enum(i);
    }
    return std::nullopt;
}

} // namespace

// at() throws std::out_of_range for a value outside the array.
QString ownerTypeName(TOwnerType type) { return QString::fromUtf16(kOwnerTypeNames.at(size_t(type))); }

std::optional<TOwnerType> ownerTypeFromName(QStringView name)
{
    return fromName<TOwnerType>(kOwnerTypeNames, name);
}

QString fieldTypeName(TDBFieldType type) { return QString::fromUtf16(kFieldTypeNames.at(size_t(type))); }

std::optional<TDBFieldType> fieldTypeFromName(QStringView name)
{
    return fromName<TDBFieldType>(kFieldTypeNames, name);
}

} // namespace meta
