/*
 * Implements the JSON value interface over a single jsoncpp value, m_root. Values are copied on
 * the way in and out: a member or element handed out is a separate object, and changing it does
 * not change its parent. JSON has no binary type, so data is kept as base64 text with a marker
 * byte at the end, and that byte alone tells data from plain strings. The interface's typed
 * getters work through the virtual tests and conversions, while setters go through set, which
 * turns a null value into an object on first use.
 */
#include "KvJsonValue.h"

#include "LINUX/KvPosixFile.h"

#include <Mirtavel/IKvBase64Codec.h>

#include <json/writer.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    // Not a base64 character, so it cannot be mistaken for part of the encoded text.
    constexpr char dataMarker = 0x7F;

    template <typename T> using Test = bool (IKvJsonValue::*)() const;
    template <typename T> using Conversion = T (IKvJsonValue::*)() const;

    // An empty key reads the value itself; otherwise an absent member (null, [] and {} included) fails.
    template <typename T>
    T readTyped(const IKvJsonValue &self, const std::string &key, Test<T> test, Conversion<T> convert, T failed)
    {
        // A missing member and one of the wrong type both give the failed value, so a caller
        // cannot tell them from a stored value equal to it: GetValueInt returns 0 for an absent
        // key and for a stored 0.
        if (key.empty())
            return (self.*test)() ? (self.*convert)() : failed;
        if (!self.HasKey(key))
            return failed;
        const auto member = self.GetMember(key);
        return member && ((*member).*test)() ? ((*member).*convert)() : failed;
    }
} // namespace

// Looks at the stored bytes without copying them. At least two are required, so the marker alone
// is still a plain string.
bool KvJsonValue::IsDataString(const Json::Value &value)
{
    const char *begin = nullptr;
    const char *end = nullptr;
    return value.isString() && value.getString(&begin, &end) && end - begin >= 2 && end[-1] == dataMarker;
}

// With padded base64 the two bytes AB become QUI= plus the marker, five bytes in all. Both callers
// turn empty data away first, since its text would be too short for IsDataString.
std::string KvJsonValue::EncodeData(const IKvData &data)
{
    std::string text = IKvBase64Codec::Encode(
        std::string_view(reinterpret_cast<const char *>(data.Bytes()), data.Bytes() ? data.Length() : 0));
    text += dataMarker;
    return text;
}

std::string KvJsonValue::WriteString(const Json::Value &root)
{
    const Json::StreamWriterBuilder builder;
    return Json::writeString(builder, root);
}

// The type test comes first because jsoncpp's find accepts only objects and null. A member holding
// JSON null is still found, so callers decide what null means. The pointer leads into root and is
// good only while root is unchanged.
const Json::Value *KvJsonValue::FindMember(const Json::Value &root, const std::string &key)
{
    if (!root.isObject())
        return nullptr;
    return root.find(key.data(), key.data() + key.size());
}

// ---- factories

std::shared_ptr<IKvJsonValue> IKvJsonValue::JsonValueNull()
{
    return std::make_shared<KvJsonValue>();
}
std::shared_ptr<IKvJsonValue> IKvJsonValue::JsonValueInt(int value)
{
    return std::make_shared<KvJsonValue>(Json::Value(value));
}
std::shared_ptr<IKvJsonValue> IKvJsonValue::JsonValueUInt(unsigned int value)
{
    return std::make_shared<KvJsonValue>(Json::Value(value));
}
std::shared_ptr<IKvJsonValue> IKvJsonValue::JsonValueInt64(int64_t value)
{
    // The cast names jsoncpp's own 64-bit type, so the constructor is unambiguous whichever
    // built-in type int64_t is.
    return std::make_shared<KvJsonValue>(Json::Value(Json::Int64(value)));
}
std::shared_ptr<IKvJsonValue> IKvJsonValue::JsonValueUInt64(uint64_t value)
{
    return std::make_shared<KvJsonValue>(Json::Value(Json::UInt64(value)));
}
std::shared_ptr<IKvJsonValue> IKvJsonValue::JsonValueDouble(double value)
{
    return std::make_shared<KvJsonValue>(Json::Value(value));
}
std::shared_ptr<IKvJsonValue> IKvJsonValue::JsonValueBool(bool value)
{
    return std::make_shared<KvJsonValue>(Json::Value(value));
}
std::shared_ptr<IKvJsonValue> IKvJsonValue::JsonValueString(const std::string &value)
{
    return std::make_shared<KvJsonValue>(Json::Value(value));
}
std::shared_ptr<IKvJsonValue> IKvJsonValue::JsonValueData(std::shared_ptr<IKvData> value)
{
    // Null or empty data becomes a JSON null, not an empty data string.
    if (!value || value->Length() == 0)
        return std::make_shared<KvJsonValue>();
    return std::make_shared<KvJsonValue>(Json::Value(KvJsonValue::EncodeData(*value)));
}

// ---- the interface's own bodies, built on the slots so they work on any implementation

std::shared_ptr<const IKvJsonValue> IKvJsonValue::GetArrayObject(std::string key, int index) const
{
    const auto member = GetMember(key);
    // The negative test precedes the unsigned cast, which would otherwise turn -1 into a large
    // index.
    if (!member || member->IsEmpty() || !member->IsArray() || index < 0 || unsigned(index) >= member->Size())
        return nullptr;
    return member->GetElement(index);
}

std::string IKvJsonValue::GetValueString(const std::string &key) const
{
    return readTyped<std::string>(*this, key, &IKvJsonValue::IsString, &IKvJsonValue::AsString, std::string());
}
int IKvJsonValue::GetValueInt(const std::string &key) const
{
    return readTyped<int>(*this, key, &IKvJsonValue::IsInt, &IKvJsonValue::AsInt, 0);
}
unsigned int IKvJsonValue::GetValueUInt(const std::string &key) const
{
    return readTyped<unsigned int>(*this, key, &IKvJsonValue::IsUInt, &IKvJsonValue::AsUInt, 0u);
}
int64_t IKvJsonValue::GetValueInt64(const std::string &key) const
{
    return readTyped<int64_t>(*this, key, &IKvJsonValue::IsInt64, &IKvJsonValue::AsInt64, 0);
}
uint64_t IKvJsonValue::GetValueUInt64(const std::string &key) const
{
    return readTyped<uint64_t>(*this, key, &IKvJsonValue::IsUInt64, &IKvJsonValue::AsUInt64, 0u);
}
double IKvJsonValue::GetValueDouble(const std::string &key) const
{
    return readTyped<double>(*this, key, &IKvJsonValue::IsDouble, &IKvJsonValue::AsDouble, 0.0);
}
float IKvJsonValue::GetValueFloat(const std::string &key) const
{
    return readTyped<float>(*this, key, &IKvJsonValue::IsNumeric, &IKvJsonValue::AsFloat, 0.0f);
}
bool IKvJsonValue::GetValueBool(const std::string &key) const
{
    return readTyped<bool>(*this, key, &IKvJsonValue::IsBool, &IKvJsonValue::AsBool, false);
}
std::shared_ptr<const IKvData> IKvJsonValue::GetData(const std::string &key) const
{
    using Result = std::shared_ptr<IKvData>;
    // Result is the non-const pointer because it must match AsData's return type exactly; it
    // becomes const on return.
    return readTyped<Result>(*this, key, &IKvJsonValue::IsData, &IKvJsonValue::AsData, nullptr);
}

int IKvJsonValue::GetArrayCount(const std::string &key) const
{
    // Here an empty key is looked up as a member name; it does not mean the value itself, as it
    // does in the typed getters.
    const auto member = HasKey(key) ? GetMember(key) : nullptr;
    if (!member || member->IsEmpty() || !member->IsArray())
        return 0;
    // An array whose only element is empty counts as 0, although GetArrayObject still returns that
    // element at index 0. Two empty elements count as 2.
    if (member->Size() == 1 && member->GetElement(0)->IsEmpty())
        return 0;
    return static_cast<int>(member->Size());
}

std::shared_ptr<const IKvJsonValue> IKvJsonValue::operator[](const char *key) const
{
    // HasKey makes this stricter than GetMember: a member holding [] or {} gives null here, but
    // GetMember returns it.
    return HasKey(key) ? GetMember(key) : nullptr;
}

bool IKvJsonValue::HasKey(const char *key) const
{
    return HasKey(std::string(key));
}

// ---- KvJsonValue

std::shared_ptr<const IKvJsonValue> KvJsonValue::GetArrayObject(std::string key, int index) const
{
    // Straight to the element: copying the whole array per call would make a walk over it quadratic.
    const Json::Value *member = FindMember(m_root, key);
    if (!member || !member->isArray() || index < 0 || Json::ArrayIndex(index) >= member->size())
        return nullptr;
    return std::make_shared<KvJsonValue>((*member)[Json::ArrayIndex(index)]);
}

std::shared_ptr<IKvJsonValue> KvJsonValue::Clone() const
{
    return std::make_shared<KvJsonValue>(m_root);
}

bool KvJsonValue::IsString() const
{
    // Data is excluded, so IsString and IsData never both hold, and GetValueString returns an
    // empty string for data instead of its base64 text.
    return m_root.isString() && !IsDataString(m_root);
}
bool KvJsonValue::IsData() const
{
    return IsDataString(m_root);
}

unsigned int KvJsonValue::Size() const
{
    return m_root.isArray() || m_root.isObject() ? m_root.size() : 0;
}

std::string KvJsonValue::AsString() const
{
    // Without the test jsoncpp would convert a number to text and throw for an array or object.
    return IsString() ? m_root.asString() : std::string();
}

std::shared_ptr<IKvData> KvJsonValue::AsData() const
{
    if (!IsDataString(m_root))
        return nullptr;
    const char *begin = nullptr;
    const char *end = nullptr;
    m_root.getString(&begin, &end);
    // The last byte, the marker, is cut off before decoding: of five stored bytes, four are
    // decoded. IsDataString has ensured that at least one remains.
    return IKvData::MallocDataFromUTF8String(IKvBase64Codec::Decode(std::string_view(begin, size_t(end - begin - 1))));
}

bool KvJsonValue::HasKey(const std::string &key) const
{
    const Json::Value *member = FindMember(m_root, key);
    // jsoncpp calls only null, [] and {} empty, so a member holding 0, false or an empty string
    // counts as present.
    return member && !member->empty();
}

std::vector<std::string> KvJsonValue::GetMemberNames() const
{
    return m_root.isObject() ? m_root.getMemberNames() : std::vector<std::string>();
}

std::vector<std::shared_ptr<IKvJsonValue>> KvJsonValue::GetMemberValues() const
{
    std::vector<std::shared_ptr<IKvJsonValue>> values;
    if (!m_root.isObject())
        return values;
    values.reserve(m_root.size());
    // Same order as GetMemberNames, so name i belongs to value i.
    for (const Json::Value &member : m_root)
        values.push_back(std::make_shared<KvJsonValue>(member));
    return values;
}

std::shared_ptr<const IKvJsonValue> KvJsonValue::GetElement(int index) const
{
    // Out of range gives an object holding JSON null, not a null pointer, unlike GetArrayObject.
    // GetArrayCount relies on this when it dereferences the result.
    if (!m_root.isArray() || index < 0 || Json::ArrayIndex(index) >= m_root.size())
        return std::make_shared<KvJsonValue>();
    return std::make_shared<KvJsonValue>(m_root[Json::ArrayIndex(index)]);
}

std::shared_ptr<const IKvJsonValue> KvJsonValue::GetMember(const std::string &key) const
{
    const Json::Value *member = FindMember(m_root, key);
    // JSON null counts as absent, while [] and {} are returned.
    if (!member || member->isNull())
        return nullptr;
    return std::make_shared<KvJsonValue>(*member);
}

bool KvJsonValue::Append(const IKvJsonValue *value)
{
    const KvJsonValue *own = Own(value);
    if (!own || !(m_root.isNull() || m_root.isArray()))
        return false;
    // The copy is complete before append changes m_root, so a value can be appended to itself.
    // Append turns a null root into an array.
    m_root.append(Json::Value(own->m_root));
    return true;
}

bool KvJsonValue::Insert(const IKvJsonValue *value, unsigned int index)
{
    const KvJsonValue *own = Own(value);
    // An index equal to the size is allowed and adds at the end; a null root has size 0 and takes
    // only index 0.
    if (!own || !(m_root.isNull() || m_root.isArray()) || index > m_root.size())
        return false;
    // Unlike append, jsoncpp's insert does not accept a null value, so the array is made first.
    if (m_root.isNull())
        m_root = Json::Value(Json::arrayValue);
    return m_root.insert(index, Json::Value(own->m_root));
}

void KvJsonValue::SetData(const std::string &key, std::shared_ptr<IKvData> value)
{
    // Null or empty data changes nothing: a member already stored under the key stays.
    if (value && value->Length() > 0)
        SetString(key, EncodeData(*value));
}

void KvJsonValue::SetArray(const std::string &key, const std::vector<std::shared_ptr<IKvJsonValue>> &values)
{
    // These pointers only borrow; the caller's vector keeps the values alive during the call.
    std::vector<IKvJsonValue *> raw;
    raw.reserve(values.size());
    for (const auto &value : values)
        raw.push_back(value.get());
    SetArray(key, raw);
}

void KvJsonValue::SetArray(const std::string &key, const std::vector<IKvJsonValue *> &values)
{
    Json::Value array(Json::arrayValue);
    for (const IKvJsonValue *value : values) {
        // A value for which Own returns null is left out and the later ones move up, so the stored
        // array can be shorter than the input.
        if (const KvJsonValue *own = Own(value))
            array.append(Json::Value(own->m_root));
    }
    // With nothing to store, an existing member is kept, not replaced by [].
    if (!array.empty())
        set(key, std::move(array));
}

void KvJsonValue::SetJsonValue(const std::string &key, const IKvJsonValue *value)
{
    // Copied before set runs, so a value can be stored inside itself even when set first turns its
    // null root into an object.
    if (const KvJsonValue *own = Own(value))
        set(key, Json::Value(own->m_root));
}

void KvJsonValue::set(const std::string &key, Json::Value &&value)
{
    if (m_root.isNull())
        m_root = Json::Value(Json::objectValue);
    // On an array or a scalar the call does nothing and the value is dropped; jsoncpp's operator[]
    // with a key would fail there.
    if (m_root.isObject())
        m_root[key] = std::move(value);
}

std::string KvJsonValue::ToJsonString() const
{
    return WriteString(m_root);
}

std::shared_ptr<const IKvError> KvJsonValue::WriteJsonFile(const std::string &path) const
{
    // Built before the open, which empties an existing file, so an exception while making the text
    // leaves the old content in place.
    const std::string text = WriteString(m_root);
    KvPosixFile file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid())
        return KV_ERROR(-1, "Error", "%s", ("Failed to creat json file " + path).c_str());
    int error = KvWriteFully(file.fd(), text.data(), text.size());
    // Closed explicitly, even after a failed write, because close can report a write error that
    // came late. The write's own error takes precedence.
    const int closeError = file.close();
    if (error == 0)
        error = closeError;
    if (error != 0)
        return KV_ERROR(-1, "Error", "Failed to write to json file.");
    return KV_SUCCEED();
}
} // namespace Mirtavel
