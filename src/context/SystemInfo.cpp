/*
 * Maps TVersionType to and from its stored names, gives each installation kind its caption, and
 * holds the single TSystemInfo of the process.
 */
#include "context/SystemInfo.h"

#include <array>

namespace {
// Indexed by the enum's numeric value, so the order here must follow TVersionType's values 0 to 3.
constexpr std::array<const char *, 4> kNames = {"vtSingle", "vtNetWorkClient", "vtNetWorkServer", "vtArea"};
}

QString versionTypeName(TVersionType type)
{
    return QString::fromLatin1(kNames[static_cast<size_t>(type)]);
}

std::optional<TVersionType> versionTypeFromName(const QString &name)
{
    // Names are compared exactly, so case and blanks must already match.
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == QLatin1String(kNames[i]))
            return static_cast<TVersionType>(i);
    return std::nullopt;
}

QString programCaption(TVersionType type)
{
    switch (type) {
    case TVersionType::vtSingle:
        return QStringLiteral("Tessaly2005 V2.0");
    case TVersionType::vtNetWorkClient:
        return QStringLiteral("Tessaly2005 网络版客户端");
    case TVersionType::vtNetWorkServer:
        return QStringLiteral("Tessaly2005 网络版服务器端");
    // vtArea has no caption of its own and takes the shared one below.
    case TVersionType::vtArea:
        break;
    }
    return QStringLiteral("Tessaly网络版");
}

TSystemInfo &SystemInfo()
{
    // Created on the first call and returned again by every later call.
    static TSystemInfo info;
    return info;
}
