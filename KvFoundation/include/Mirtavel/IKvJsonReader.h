#pragma once

#include <Mirtavel/IKvJsonValue.h>

#include <memory>
#include <string>

namespace Mirtavel
{
// jsoncpp's default reader settings: comments and trailing commas accepted, any root, text after the
// first value ignored, a repeated name keeps its last value, a leading byte order mark skipped.
class KVFOUNDATION_EXPORT IKvJsonReader
{
public:
    static std::shared_ptr<IKvJsonValue> ReadJsonString(std::string text, std::shared_ptr<const IKvError> *error);
    static std::shared_ptr<IKvJsonValue> ReadJsonFile(std::string path, std::shared_ptr<const IKvError> *error);
};
} // namespace Mirtavel
