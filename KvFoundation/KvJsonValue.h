/*
 * Wraps one Json::Value behind the IKvJsonValue interface. Type questions and number conversions
 * go straight to jsoncpp, so its rules apply unchanged. The typed setters build a Json::Value and
 * hand it to the private set, while the overloads that take a single smart pointer pass the raw
 * pointer to their sibling. The static helpers work on a bare Json::Value and need no wrapper.
 */
#pragma once

#include <Mirtavel/IKvJsonValue.h>

#include <json/value.h>

namespace Mirtavel
{
// Since the class is final, a successful cast in Own yields exactly this type, and Root can then
// be read without going through the interface.
class KvJsonValue final : public IKvJsonValue
{
public:
    // Starts as JSON null, so IsNull and IsEmpty both hold until the first setter turns the value
    // into an object.
    KvJsonValue() = default;
    // Takes over the tree without copying it; the caller must not rely on what is left in its own
    // value.
    explicit KvJsonValue(Json::Value &&root)
        : m_root(std::move(root))
    {
    }
    // Copies the whole tree, so later changes to the caller's value do not show here.
    explicit KvJsonValue(const Json::Value &root)
        : m_root(root)
    {
    }

    // The reference points into this object: it must not outlive the wrapper, and later setters
    // change what it shows.
    const Json::Value &Root() const { return m_root; }
    // The library's own values, or null for any other implementation of the interface.
    static const KvJsonValue *Own(const IKvJsonValue *value) { return dynamic_cast<const KvJsonValue *>(value); }

    std::shared_ptr<const IKvJsonValue> GetArrayObject(std::string key, int index) const override;
    std::shared_ptr<IKvJsonValue> Clone() const override;
    // True for null, [] and {}, but false for scalars, even for "" and 0.
    bool IsEmpty() const override { return m_root.empty(); }
    bool IsNull() const override { return m_root.isNull(); }
    bool IsBool() const override { return m_root.isBool(); }
    // jsoncpp judges the number, not how it is stored: 3.0 counts as an int, while 3000000000 does
    // not but passes IsUInt and IsInt64.
    bool IsInt() const override { return m_root.isInt(); }
    bool IsInt64() const override { return m_root.isInt64(); }
    bool IsUInt() const override { return m_root.isUInt(); }
    bool IsUInt64() const override { return m_root.isUInt64(); }
    bool IsIntegral() const override { return m_root.isIntegral(); }
    // Integers pass too, so this cannot tell 3 from 3.5; ask IsIntegral for that.
    bool IsDouble() const override { return m_root.isDouble(); }
    bool IsNumeric() const override { return m_root.isNumeric(); }
    bool IsString() const override;
    bool IsArray() const override { return m_root.isArray(); }
    bool IsData() const override;
    bool IsObject() const override { return m_root.isObject(); }
    unsigned int Size() const override;
    std::string AsString() const override;
    std::shared_ptr<IKvData> AsData() const override;
    // Null gives 0 and a fraction is cut off, so 3.9 gives 3. Strings, arrays, objects and numbers
    // out of range are errors in jsoncpp, so check with IsInt first.
    int AsInt() const override { return m_root.asInt(); }
    unsigned int AsUInt() const override { return m_root.asUInt(); }
    int64_t AsInt64() const override { return m_root.asInt64(); }
    uint64_t AsUInt64() const override { return m_root.asUInt64(); }
    float AsFloat() const override { return m_root.asFloat(); }
    double AsDouble() const override { return m_root.asDouble(); }
    bool AsBool() const override { return m_root.asBool(); }
    bool HasKey(const std::string &key) const override;
    std::vector<std::string> GetMemberNames() const override;
    std::vector<std::shared_ptr<IKvJsonValue>> GetMemberValues() const override;
    std::shared_ptr<const IKvJsonValue> GetElement(int index) const override;
    std::shared_ptr<const IKvJsonValue> GetMember(const std::string &key) const override;
    // The pointer is only borrowed for the call; an empty one reaches the raw overload as null.
    bool Append(std::shared_ptr<IKvJsonValue> value) override { return Append(value.get()); }
    bool Append(const IKvJsonValue *value) override;
    bool Insert(std::shared_ptr<IKvJsonValue> value, unsigned int index) override { return Insert(value.get(), index); }
    bool Insert(const IKvJsonValue *value, unsigned int index) override;
    void SetData(const std::string &key, std::shared_ptr<IKvData> value) override;
    void SetArray(const std::string &key, const std::vector<std::shared_ptr<IKvJsonValue>> &values) override;
    void SetArray(const std::string &key, const std::vector<IKvJsonValue *> &values) override;
    void SetJsonValue(const std::string &key, const std::shared_ptr<IKvJsonValue> &value) override
    {
        SetJsonValue(key, value.get());
    }
    void SetJsonValue(const std::string &key, const IKvJsonValue *value) override;
    // The text must not be null and ends at its first zero byte; the std::string overload keeps
    // the full length.
    void SetString(const std::string &key, const char *value) override { set(key, Json::Value(value)); }
    void SetString(const std::string &key, const std::string &value) override { set(key, Json::Value(value)); }
    // The cast names the exact jsoncpp type; where uint64_t is a different 64-bit type, the
    // constructor call would be ambiguous without it.
    void SetUInt64(const std::string &key, uint64_t value) override { set(key, Json::Value(Json::UInt64(value))); }
    void SetInt64(const std::string &key, int64_t value) override { set(key, Json::Value(Json::Int64(value))); }
    // Widening is exact but keeps the float's rounding: 0.1f is stored as about 0.10000000149, not
    // 0.1.
    void SetFloat(const std::string &key, float value) override { set(key, Json::Value(double(value))); }
    void SetDouble(const std::string &key, double value) override { set(key, Json::Value(value)); }
    void SetUInt(const std::string &key, unsigned int value) override { set(key, Json::Value(value)); }
    void SetInt(const std::string &key, int value) override { set(key, Json::Value(value)); }
    void SetBool(const std::string &key, bool value) override { set(key, Json::Value(value)); }
    std::string ToJsonString() const override;
    std::shared_ptr<const IKvError> WriteJsonFile(const std::string &path) const override;

    // Shared with the dictionary and the settings store.
    static bool IsDataString(const Json::Value &value);
    static std::string EncodeData(const IKvData &data);
    static std::string WriteString(const Json::Value &root);
    // The member, or null when this is no object or lacks it; never inserts.
    static const Json::Value *FindMember(const Json::Value &root, const std::string &key);

private:
    // Setters change only an object or null (which becomes an object).
    void set(const std::string &key, Json::Value &&value);

    Json::Value m_root;
};
} // namespace Mirtavel
