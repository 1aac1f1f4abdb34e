#include "KvProductMeta.h"

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvStringHelper.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace Mirtavel
{
std::shared_ptr<IKvProductMeta> IKvProductMeta::MallocProductMeta(const std::string &productId)
{
    return std::make_shared<KvProductMeta>(productId);
}

KvProductMeta::KvProductMeta(const std::string &productId)
    : m_json(IKvJsonValue::JsonValueNull())
{
    SetUUID(productId);
    SetVersion(std::string());
    // The running executable's base name, read from /proc/self/exe ("" when it cannot be read).
    SetName(IKvFileProvider::GetApplicationName());
}

void KvProductMeta::SetIconData(const std::shared_ptr<const IKvData> &value)
{
    // The JSON value keeps a copy. It stores no empty bytes, so an empty icon overwrites the member with
    // null, which reads as an unset icon.
    if (value && value->Length() > 0)
        m_json->SetData(KvProductIconDataKey, value->Copy());
    else
        m_json->SetJsonValue(KvProductIconDataKey, IKvJsonValue::JsonValueNull());
}

std::shared_ptr<IKvProductMeta> KvProductMeta::Clone() const
{
    auto copy = std::make_shared<KvProductMeta>(GetUUID());
    copy->m_json = m_json->Clone();
    return copy;
}

int KvProductMeta::VersionComponent(const std::string &version, size_t position)
{
    const std::vector<std::string> pieces = IKvStringHelper::Split(version, '.');
    if (pieces.size() <= position)
        return 0;
    const std::string &piece = pieces[position];
    size_t at = 0;
    while (at < piece.size() && (piece[at] == ' ' || (piece[at] >= '\t' && piece[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < piece.size() && (piece[at] == '+' || piece[at] == '-'))
        negative = piece[at++] == '-';
    // Saturates just past the 32-bit range, so no piece can overflow whatever its length.
    constexpr int64_t ceiling = int64_t(INT_MAX) + 1;
    int64_t value = 0;
    for (; at < piece.size() && piece[at] >= '0' && piece[at] <= '9'; ++at)
        value = std::min(ceiling, value * 10 + (piece[at] - '0'));
    if (negative)
        value = -value;
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int IKvProductMeta::GetMajorVersion(const std::string &version)
{
    return KvProductMeta::VersionComponent(version, 0);
}
int IKvProductMeta::GetMinorVersion(const std::string &version)
{
    return KvProductMeta::VersionComponent(version, 1);
}
int IKvProductMeta::GetPatchVersion(const std::string &version)
{
    return KvProductMeta::VersionComponent(version, 2);
}
int IKvProductMeta::GetBuildVersion(const std::string &version)
{
    return KvProductMeta::VersionComponent(version, 3);
}
int IKvProductMeta::GetMajorVersion() const
{
    return GetMajorVersion(GetVersion());
}
int IKvProductMeta::GetMinorVersion() const
{
    return GetMinorVersion(GetVersion());
}
int IKvProductMeta::GetPatchVersion() const
{
    return GetPatchVersion(GetVersion());
}
int IKvProductMeta::GetBuildVersion() const
{
    return GetBuildVersion(GetVersion());
}
} // namespace Mirtavel
