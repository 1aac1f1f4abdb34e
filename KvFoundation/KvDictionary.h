/*
 * Declares a dictionary that keeps its entries in one jsoncpp value held by the object itself.
 * Setters turn their argument into a Json::Value and pass it to set(), which replaces an earlier
 * value under the same key. Reads go through the const member(), so asking for an unknown key does
 * not create it.
 */
#pragma once

#include <Mirtavel/IKvDictionary.h>

#include <json/value.h>

namespace Mirtavel
{
class KvDictionary final : public IKvDictionary
{
public:
    KvDictionary() = default;
    // Copies root whatever its kind; Keys() reports no names unless it is an object.
    explicit KvDictionary(const Json::Value &root)
        : m_root(root)
    {
    }

    bool HasValue(const std::string &key) const override;
    int ValueType(const std::string &key) const override;
    std::vector<std::string> Keys() const override;
    void Remove(const std::string &key) override;
    void SetJsonValue(const std::string &key, const std::shared_ptr<IKvJsonValue> &value) override;
    void SetJsonArray(const std::string &key, const std::vector<std::shared_ptr<IKvJsonValue>> &values) override;
    // The text ends at the first zero byte, whereas SetString() also keeps embedded ones.
    void SetCString(const std::string &key, const char *value) override { set(key, Json::Value(value)); }
    void SetString(const std::string &key, const std::string &value) override { set(key, Json::Value(value)); }
    void SetPair(const std::string &key, const KvFloatPair &value) override;
    void SetRect(const std::string &key, const KvFloatRect &value) override;
    void SetDouble(const std::string &key, double value) override { set(key, Json::Value(value)); }
    // Widening to double is exact, so GetFloat() gives back the same float, though 0.1f is held as
    // about 0.100000001.
    void SetFloat(const std::string &key, float value) override { set(key, Json::Value(double(value))); }
    void SetBool(const std::string &key, bool value) override { set(key, Json::Value(value)); }
    // Converting to jsoncpp's own 64-bit type picks the overload, whichever built-in type int64_t
    // is.
    void SetInt64(const std::string &key, int64_t value) override { set(key, Json::Value(Json::Int64(value))); }
    void SetInt(const std::string &key, int32_t value) override { set(key, Json::Value(value)); }
    int32_t GetInt(const std::string &key) const override;
    int64_t GetInt64(const std::string &key) const override;
    bool GetBool(const std::string &key) const override;
    std::string GetString(const std::string &key) const override;
    KvFloatPair GetPair(const std::string &key) const override;
    KvFloatRect GetRect(const std::string &key) const override;
    std::vector<std::shared_ptr<IKvJsonValue>> GetJsonArray(const std::string &key) const override;
    float GetFloat(const std::string &key) const override;
    double GetDouble(const std::string &key) const override;
    std::shared_ptr<IKvJsonValue> GetJsonValue(const std::string &key) const override;
    std::shared_ptr<IKvDictionary> Clone() const override;
    std::shared_ptr<IKvJsonValue> ToJsonValue() const override;

private:
    // jsoncpp's own rules: a null root becomes an object; any other kind raises its logic error.
    void set(const std::string &key, Json::Value &&value) { m_root[key] = std::move(value); }
    // The reference points into m_root when the key exists, so do not hold it across set() or
    // Remove().
    const Json::Value &member(const std::string &key) const;

    // Null until the first set(), unless the constructor was given a root.
    Json::Value m_root;
};
} // namespace Mirtavel
