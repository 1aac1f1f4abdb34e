#pragma once

#include <Mirtavel/IKvJsonValue.h>

#include <memory>
#include <string>

namespace Mirtavel
{
// jsoncpp's default writer settings: tab indentation, members in name order, non-ASCII as \u escapes,
// 17 significant digits, no line feed at the end.
class KVFOUNDATION_EXPORT IKvJsonWriter
{
public:
    static std::string WriteJsonString(const IKvJsonValue &value);
    static std::string WriteJsonString(std::shared_ptr<const IKvJsonValue> value);
    static std::shared_ptr<const IKvError> WriteJsonFile(const std::string &path, const IKvJsonValue &value);
    static std::shared_ptr<const IKvError> WriteJsonFile(
        const std::string &path, std::shared_ptr<const IKvJsonValue> value);
};
} // namespace Mirtavel
