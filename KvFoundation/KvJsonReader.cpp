/*
 * Turns JSON text or a whole file into a KvJsonValue through jsoncpp, and passes writing on to the
 * value itself. Both readers go through parse and report alike: null on failure, with the reason
 * in the error record if the caller gave a place for one.
 */
#include "KvJsonValue.h"

#include <Mirtavel/IKvJsonReader.h>
#include <Mirtavel/IKvJsonWriter.h>

#include <json/reader.h>
#include <json/value.h>

#include <fstream>
#include <sstream>

namespace Mirtavel
{
namespace
{
    // jsoncpp's default settings, unchanged; the parsed root is moved into the value, never copied.
    std::shared_ptr<IKvJsonValue> parse(const std::string &text, std::string *errors)
    {
        const Json::CharReaderBuilder builder;
        // newCharReader hands over ownership; the unique_ptr frees the reader on each way out, a
        // throw included.
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        try {
            if (!reader->parse(text.data(), text.data() + text.size(), &root, errors))
                return nullptr;
        } catch (const Json::Exception &error) {
            // Nesting past the reader's limit is thrown, not reported; bad input must never escape as an
            // exception (the update reply comes from the network).
            *errors = error.what();
            return nullptr;
        }
        return std::make_shared<KvJsonValue>(std::move(root));
    }
} // namespace

std::shared_ptr<IKvJsonValue> IKvJsonReader::ReadJsonString(std::string text, std::shared_ptr<const IKvError> *error)
{
    // Set to success up front, so a record left from an earlier call never survives; only a
    // failure below replaces it.
    if (error)
        *error = KV_SUCCEED();
    std::string errors;
    auto value = parse(text, &errors);
    if (!value && error)
        *error = KV_ERROR(-1, "parse json err", "%s", errors.c_str());
    return value;
}

std::shared_ptr<IKvJsonValue> IKvJsonReader::ReadJsonFile(std::string path, std::shared_ptr<const IKvError> *error)
{
    if (error)
        *error = KV_SUCCEED();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error)
            *error = KV_ERROR(-1, "Error", "%s", ("Failed to open file " + path).c_str());
        return nullptr;
    }
    std::ostringstream content;
    // An empty file adds no text here, and parse then rejects the empty document: the caller gets
    // the parse error, not the open error.
    content << file.rdbuf();
    std::string errors;
    auto value = parse(content.str(), &errors);
    if (!value && error)
        *error = KV_ERROR(-1, "parse json file err", "%s", errors.c_str());
    return value;
}

std::string IKvJsonWriter::WriteJsonString(const IKvJsonValue &value)
{
    return value.ToJsonString();
}

std::string IKvJsonWriter::WriteJsonString(std::shared_ptr<const IKvJsonValue> value)
{
    // A null pointer gives an empty string, which is not JSON; a value that holds JSON null is
    // written as null.
    return value ? value->ToJsonString() : std::string();
}

std::shared_ptr<const IKvError> IKvJsonWriter::WriteJsonFile(const std::string &path, const IKvJsonValue &value)
{
    return value.WriteJsonFile(path);
}

std::shared_ptr<const IKvError> IKvJsonWriter::WriteJsonFile(
    const std::string &path, std::shared_ptr<const IKvJsonValue> value)
{
    // Tested before the file is opened, so a null pointer leaves an existing file untouched.
    if (!value)
        return KV_ERROR(-1, "Error", "Json value is null.");
    return value->WriteJsonFile(path);
}
} // namespace Mirtavel
