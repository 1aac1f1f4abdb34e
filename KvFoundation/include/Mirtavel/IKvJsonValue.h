#pragma once

#include <Mirtavel/IKvData.h>
#include <Mirtavel/IKvError.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Mirtavel
{
// One JSON document or sub-document. Every read that hands out a value hands out a deep copy, and every
// setter stores a copy. Binary data is kept as base64 text followed by the character 0x7F.
class KVFOUNDATION_EXPORT IKvJsonValue
{
public:
    static std::shared_ptr<IKvJsonValue> JsonValueNull();
    static std::shared_ptr<IKvJsonValue> JsonValueInt(int value);
    static std::shared_ptr<IKvJsonValue> JsonValueUInt(unsigned int value);
    static std::shared_ptr<IKvJsonValue> JsonValueInt64(int64_t value);
    static std::shared_ptr<IKvJsonValue> JsonValueUInt64(uint64_t value);
    static std::shared_ptr<IKvJsonValue> JsonValueDouble(double value);
    static std::shared_ptr<IKvJsonValue> JsonValueBool(bool value);
    static std::shared_ptr<IKvJsonValue> JsonValueString(const std::string &value);
    // Null when the buffer holds no bytes: empty data is never stored.
    static std::shared_ptr<IKvJsonValue> JsonValueData(std::shared_ptr<IKvData> value);

    // Has a body of its own built on the other slots, so any implementation gets it.
    virtual std::shared_ptr<const IKvJsonValue> GetArrayObject(std::string key, int index) const;
    virtual std::shared_ptr<IKvJsonValue> Clone() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsNull() const = 0;
    virtual bool IsBool() const = 0;
    virtual bool IsInt() const = 0;
    virtual bool IsInt64() const = 0;
    virtual bool IsUInt() const = 0;
    virtual bool IsUInt64() const = 0;
    virtual bool IsIntegral() const = 0;
    virtual bool IsDouble() const = 0;
    virtual bool IsNumeric() const = 0;
    virtual bool IsString() const = 0;
    virtual bool IsArray() const = 0;
    virtual bool IsData() const = 0;
    virtual bool IsObject() const = 0;
    virtual unsigned int Size() const = 0;
    virtual std::string AsString() const = 0;
    virtual std::shared_ptr<IKvData> AsData() const = 0;
    // jsoncpp's conversions: they throw Json::LogicError (a std::exception) where it does.
    virtual int AsInt() const = 0;
    virtual unsigned int AsUInt() const = 0;
    virtual int64_t AsInt64() const = 0;
    virtual uint64_t AsUInt64() const = 0;
    virtual float AsFloat() const = 0;
    virtual double AsDouble() const = 0;
    virtual bool AsBool() const = 0;
    // A member holding null, [] or {} counts as absent.
    virtual bool HasKey(const std::string &key) const = 0;
    virtual std::vector<std::string> GetMemberNames() const = 0;
    virtual std::vector<std::shared_ptr<IKvJsonValue>> GetMemberValues() const = 0;
    // Never null: a value holding null when index is out of range.
    virtual std::shared_ptr<const IKvJsonValue> GetElement(int index) const = 0;
    // Null when missing or null.
    virtual std::shared_ptr<const IKvJsonValue> GetMember(const std::string &key) const = 0;
    virtual bool Append(std::shared_ptr<IKvJsonValue> value) = 0;
    virtual bool Append(const IKvJsonValue *value) = 0;
    virtual bool Insert(std::shared_ptr<IKvJsonValue> value, unsigned int index) = 0;
    virtual bool Insert(const IKvJsonValue *value, unsigned int index) = 0;
    virtual void SetData(const std::string &key, std::shared_ptr<IKvData> value) = 0;
    virtual void SetArray(const std::string &key, const std::vector<std::shared_ptr<IKvJsonValue>> &values) = 0;
    virtual void SetArray(const std::string &key, const std::vector<IKvJsonValue *> &values) = 0;
    virtual void SetJsonValue(const std::string &key, const std::shared_ptr<IKvJsonValue> &value) = 0;
    virtual void SetJsonValue(const std::string &key, const IKvJsonValue *value) = 0;
    virtual void SetString(const std::string &key, const char *value) = 0;
    virtual void SetString(const std::string &key, const std::string &value) = 0;
    virtual void SetUInt64(const std::string &key, uint64_t value) = 0;
    virtual void SetInt64(const std::string &key, int64_t value) = 0;
    virtual void SetFloat(const std::string &key, float value) = 0;
    virtual void SetDouble(const std::string &key, double value) = 0;
    virtual void SetUInt(const std::string &key, unsigned int value) = 0;
    virtual void SetInt(const std::string &key, int value) = 0;
    virtual void SetBool(const std::string &key, bool value) = 0;
    virtual std::string ToJsonString() const = 0;
    virtual std::shared_ptr<const IKvError> WriteJsonFile(const std::string &path) const = 0;

    // Typed readers: an empty key reads this value itself; a kind that does not fit gives 0, "", false
    // or null, never an exception.
    std::string GetValueString(const std::string &key) const;
    int GetValueInt(const std::string &key) const;
    unsigned int GetValueUInt(const std::string &key) const;
    int64_t GetValueInt64(const std::string &key) const;
    uint64_t GetValueUInt64(const std::string &key) const;
    double GetValueDouble(const std::string &key) const;
    float GetValueFloat(const std::string &key) const;
    bool GetValueBool(const std::string &key) const;
    std::shared_ptr<const IKvData> GetData(const std::string &key) const;
    // 0 also for an array whose single element is empty.
    int GetArrayCount(const std::string &key) const;
    std::shared_ptr<const IKvJsonValue> operator[](const char *key) const;
    bool HasKey(const char *key) const;

protected:
    ~IKvJsonValue() = default;
};
} // namespace Mirtavel
