/*
 * Stores typed values by key in one jsoncpp tree and reads them back by judging the kind of what
 * is stored. Setters build a JSON value and hand it to set(); getters reach it through member().
 * ValueType() is the classifier behind the string, pair, rectangle, array and nested value
 * getters, which return an empty result for another kind. The numeric getters rely on jsoncpp's
 * own conversions instead.
 */
#include "KvDictionary.h"

#include "KvJsonValue.h"

#include <Mirtavel/IKvLogConfig.h>

namespace Mirtavel
{
namespace
{
    // Null, [] and {} count as no value, while 0, false and an empty string do count.
    bool hasValue(const Json::Value &value)
    {
        if (value.isNull())
            return false;
        if (value.isArray() || value.isObject())
            return !value.empty();
        return true;
    }

    void ignoreForeign(const IKvJsonValue *value)
    {
        IKvLogConfig::Info("Warning, ignore %s", value ? value->ToJsonString().c_str() : "null");
    }
} // namespace

std::shared_ptr<IKvDictionary> IKvDictionary::MallocDictionary()
{
    return std::make_shared<KvDictionary>();
}

std::shared_ptr<IKvDictionary> IKvDictionary::MallocDictionary(std::shared_ptr<const IKvJsonValue> value)
{
    // A null or foreign value gives an empty dictionary rather than a crash.
    const KvJsonValue *own = KvJsonValue::Own(value.get());
    if (!own) {
        ignoreForeign(value.get());
        return std::make_shared<KvDictionary>();
    }
    // The constructor copies the tree, so later changes to the dictionary do not reach the value
    // it came from.
    return std::make_shared<KvDictionary>(own->Root());
}

// For a missing key jsoncpp returns a shared null value, so a lookup inserts nothing and the
// reference stays usable.
const Json::Value &KvDictionary::member(const std::string &key) const
{
    // Reads go through the const operator[], which raises jsoncpp's error on a root of another kind.
    return m_root[key];
}

// The empty key is answered before member() runs, so it is false even on a root that is not an
// object.
bool KvDictionary::HasValue(const std::string &key) const
{
    return !key.empty() && hasValue(member(key));
}

// The order of the tests decides the answer, narrowest number first: 5 is Int, 5000000000 is Int64
// and 2.5 is Double. jsoncpp counts whole reals as integers, so 2.0 stored by SetDouble() reports
// Int.
int KvDictionary::ValueType(const std::string &key) const
{
    if (!HasValue(key))
        return KvDictionaryValueNone;
    const Json::Value &value = member(key);
    if (value.isInt())
        return KvDictionaryValueInt;
    if (value.isInt64())
        return KvDictionaryValueInt64;
    if (value.isString())
        return KvDictionaryValueString;
    if (value.isBool())
        return KvDictionaryValueBool;
    if (value.isNumeric())
        return KvDictionaryValueDouble;
    if (value.isArray())
        return KvDictionaryValueArray;
    if (value.size() == 2)
        return hasValue(value["first"]) && hasValue(value["second"]) ? KvDictionaryValuePair : KvDictionaryValueNone;
    // Four members alone do not make a rectangle: with other names the object falls through to
    // Dictionary.
    if (value.size() == 4 && hasValue(value["x"]) && hasValue(value["y"]) && hasValue(value["w"])
        && hasValue(value["h"]))
        return KvDictionaryValueRect;
    return KvDictionaryValueDictionary;
}

// The kind is checked first because getMemberNames() raises an error on an array or scalar root.
// Names come back in jsoncpp's sorted order, not in the order they were set.
std::vector<std::string> KvDictionary::Keys() const
{
    return m_root.isObject() ? m_root.getMemberNames() : std::vector<std::string>();
}

void KvDictionary::Remove(const std::string &key)
{
    if (!m_root.isNull())
        m_root.removeMember(key);
}

// A null or foreign value is logged and leaves what is already stored under key unchanged.
void KvDictionary::SetJsonValue(const std::string &key, const std::shared_ptr<IKvJsonValue> &value)
{
    const KvJsonValue *own = KvJsonValue::Own(value.get());
    if (!own) {
        ignoreForeign(value.get());
        return;
    }
    set(key, Json::Value(own->Root()));
}

// Foreign elements are dropped, so three values with one foreign among them store two. If none is
// accepted the stored value stays null, and HasValue() is then false.
void KvDictionary::SetJsonArray(const std::string &key, const std::vector<std::shared_ptr<IKvJsonValue>> &values)
{
    Json::Value array;
    for (const auto &value : values) {
        if (const KvJsonValue *own = KvJsonValue::Own(value.get()))
            array.append(own->Root());
        else
            ignoreForeign(value.get());
    }
    set(key, std::move(array));
}

// The member names must match those ValueType() looks for, or GetPair() would no longer recognise
// the value.
void KvDictionary::SetPair(const std::string &key, const KvFloatPair &value)
{
    Json::Value pair(Json::objectValue);
    pair["first"] = double(value.first);
    pair["second"] = double(value.second);
    set(key, std::move(pair));
}

void KvDictionary::SetRect(const std::string &key, const KvFloatRect &value)
{
    Json::Value rect(Json::objectValue);
    rect["x"] = double(value.x);
    rect["y"] = double(value.y);
    rect["w"] = double(value.w);
    rect["h"] = double(value.h);
    set(key, std::move(rect));
}

// A missing key reads as null, which asInt() turns into 0; a stored string makes jsoncpp raise its
// error.
int32_t KvDictionary::GetInt(const std::string &key) const
{
    return key.empty() ? 0 : member(key).asInt();
}
int64_t KvDictionary::GetInt64(const std::string &key) const
{
    return key.empty() ? 0 : member(key).asInt64();
}
bool KvDictionary::GetBool(const std::string &key) const
{
    return key.empty() ? false : member(key).asBool();
}

// asString() would also turn numbers into text; the type check keeps a stored 5 from coming back
// as "5".
std::string KvDictionary::GetString(const std::string &key) const
{
    return ValueType(key) == KvDictionaryValueString ? member(key).asString() : std::string();
}

KvFloatPair KvDictionary::GetPair(const std::string &key) const
{
    if (ValueType(key) != KvDictionaryValuePair)
        return KvFloatPair();
    const Json::Value &value = member(key);
    return KvFloatPair { value["first"].asFloat(), value["second"].asFloat() };
}

KvFloatRect KvDictionary::GetRect(const std::string &key) const
{
    if (ValueType(key) != KvDictionaryValueRect)
        return KvFloatRect();
    const Json::Value &value = member(key);
    return KvFloatRect { value["x"].asFloat(), value["y"].asFloat(), value["w"].asFloat(), value["h"].asFloat() };
}

// An empty array classifies as None and so takes the early return, with the same empty result.
std::vector<std::shared_ptr<IKvJsonValue>> KvDictionary::GetJsonArray(const std::string &key) const
{
    std::vector<std::shared_ptr<IKvJsonValue>> values;
    if (ValueType(key) != KvDictionaryValueArray)
        return values;
    for (const Json::Value &element : member(key))
        values.push_back(std::make_shared<KvJsonValue>(element));
    return values;
}

// HasValue() answers for missing keys and empty containers, which give 0 without reaching
// asFloat().
float KvDictionary::GetFloat(const std::string &key) const
{
    return HasValue(key) ? member(key).asFloat() : 0.0f;
}
double KvDictionary::GetDouble(const std::string &key) const
{
    return HasValue(key) ? member(key).asDouble() : 0.0;
}

// Only a general object is returned; a scalar, an array, a pair or a rectangle gives a null
// pointer.
std::shared_ptr<IKvJsonValue> KvDictionary::GetJsonValue(const std::string &key) const
{
    if (ValueType(key) != KvDictionaryValueDictionary)
        return nullptr;
    return std::make_shared<KvJsonValue>(member(key));
}

std::shared_ptr<IKvDictionary> KvDictionary::Clone() const
{
    return std::make_shared<KvDictionary>(m_root);
}
std::shared_ptr<IKvJsonValue> KvDictionary::ToJsonValue() const
{
    return std::make_shared<KvJsonValue>(m_root);
}
} // namespace Mirtavel
