/*
 * Gives typed access to the members of a JSON object: a value goes in through the setter for its
 * kind, ValueType tells which kind a key holds, and the matching getter reads it back. A
 * dictionary comes from a factory, with or without an existing JSON value, and ToJsonValue leads
 * back to JSON. Pairs and rectangles cross the interface as small structs of floats.
 */
#pragma once

#include <Mirtavel/IKvJsonValue.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Mirtavel
{
struct KvFloatPair {
    float first = 0;
    float second = 0;
};

struct KvFloatRect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
};

// Codes of IKvDictionary::ValueType.
enum KvDictionaryValueType : int {
    // Zero is a real kind, so a ValueType result must be compared with an enumerator; used as a
    // truth value, an integer member would read as false.
    KvDictionaryValueInt = 0,
    KvDictionaryValueInt64 = 1,
    KvDictionaryValueBool = 2,
    KvDictionaryValueString = 3,
    KvDictionaryValueFloat = 4, // never produced: a float is stored as a real
    KvDictionaryValueDouble = 5,
    KvDictionaryValuePair = 6,
    KvDictionaryValueRect = 7,
    KvDictionaryValueArray = 8,
    KvDictionaryValueDictionary = 9,
    KvDictionaryValueNone = 10,
};

// String-keyed typed values in one JSON object. Keys() lists names in byte order, which is what makes
// query strings built from it come out sorted. Numeric getters raise jsoncpp's logic error on members of
// another kind, as the JSON value's conversions do.
class KVFOUNDATION_EXPORT IKvDictionary
{
public:
    static std::shared_ptr<IKvDictionary> MallocDictionary();
    static std::shared_ptr<IKvDictionary> MallocDictionary(std::shared_ptr<const IKvJsonValue> value);

    virtual bool HasValue(const std::string &key) const = 0;
    virtual int ValueType(const std::string &key) const = 0;
    // Byte order puts "10" before "9" and "Z" before "a". The vector is the caller's own, so
    // Remove may be called while looping over it.
    virtual std::vector<std::string> Keys() const = 0;
    virtual void Remove(const std::string &key) = 0;
    virtual void SetJsonValue(const std::string &key, const std::shared_ptr<IKvJsonValue> &value) = 0;
    virtual void SetJsonArray(const std::string &key, const std::vector<std::shared_ptr<IKvJsonValue>> &values) = 0;
    virtual void SetCString(const std::string &key, const char *value) = 0;
    virtual void SetString(const std::string &key, const std::string &value) = 0;
    virtual void SetPair(const std::string &key, const KvFloatPair &value) = 0;
    virtual void SetRect(const std::string &key, const KvFloatRect &value) = 0;
    virtual void SetDouble(const std::string &key, double value) = 0;
    // Widening to a real keeps the float's rounding: 0.1f is held as about 0.100000001, and
    // ValueType then gives KvDictionaryValueDouble.
    virtual void SetFloat(const std::string &key, float value) = 0;
    virtual void SetBool(const std::string &key, bool value) = 0;
    virtual void SetInt64(const std::string &key, int64_t value) = 0;
    virtual void SetInt(const std::string &key, int32_t value) = 0;
    virtual int32_t GetInt(const std::string &key) const = 0;
    virtual int64_t GetInt64(const std::string &key) const = 0;
    virtual bool GetBool(const std::string &key) const = 0;
    virtual std::string GetString(const std::string &key) const = 0;
    virtual KvFloatPair GetPair(const std::string &key) const = 0;
    virtual KvFloatRect GetRect(const std::string &key) const = 0;
    virtual std::vector<std::shared_ptr<IKvJsonValue>> GetJsonArray(const std::string &key) const = 0;
    // A float has 24 significant bits, so a stored 16777217 comes back as 16777216.
    virtual float GetFloat(const std::string &key) const = 0;
    virtual double GetDouble(const std::string &key) const = 0;
    virtual std::shared_ptr<IKvJsonValue> GetJsonValue(const std::string &key) const = 0;
    virtual std::shared_ptr<IKvDictionary> Clone() const = 0;
    virtual std::shared_ptr<IKvJsonValue> ToJsonValue() const = 0;

protected:
    // Protected and not virtual, so callers cannot delete through this interface; the last
    // shared_ptr destroys the object.
    ~IKvDictionary() = default;
};
} // namespace Mirtavel
