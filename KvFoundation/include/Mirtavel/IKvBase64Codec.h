#pragma once

#include <Mirtavel/IKvData.h>

#include <memory>
#include <string>
#include <string_view>

namespace Mirtavel
{
// Standard alphabet, "=" padding, no line breaks. Refused input gives "" (or "." bytes from the first bad
// group on) and one fatal-level log line; nothing throws.
class KVFOUNDATION_EXPORT IKvBase64Codec
{
public:
    static std::string Encode(std::string_view bytes);
    static std::string Decode(std::string_view text);
    static std::shared_ptr<const IKvData> Encode(std::shared_ptr<const IKvData> bytes);
    static std::shared_ptr<const IKvData> Decode(std::shared_ptr<const IKvData> text);
};
} // namespace Mirtavel
