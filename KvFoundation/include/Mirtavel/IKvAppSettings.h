#pragma once

#include <Mirtavel/IKvData.h>
#include <Mirtavel/IKvDictionary.h>
#include <Mirtavel/IKvJsonValue.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
// The process-wide JSON settings document, kept in "configure.kvcfg" in $XDG_CONFIG_HOME/<program name>.
// Only Save and the release at unload write the file; each write puts a complete new file in place, so a
// failed write leaves the previous one as it was. Not locked: callers stay on one thread.
class KVFOUNDATION_EXPORT IKvAppSettings
{
public:
    static std::shared_ptr<IKvAppSettings> Shared();

    // Setters take the value first and the key second.
    virtual bool HasKey(const std::string &key) const = 0;
    virtual void SetBool(bool value, const std::string &key) = 0;
    virtual bool GetBool(const std::string &key) const = 0;
    virtual void SetInt(int value, const std::string &key) = 0;
    virtual int GetInt(const std::string &key) const = 0;
    virtual void SetString(const std::string &value, const std::string &key) = 0;
    virtual std::string GetString(const std::string &key) const = 0;
    virtual void SetDouble(double value, const std::string &key) = 0;
    virtual double GetDouble(const std::string &key) const = 0;
    virtual void SetFloat(float value, const std::string &key) = 0;
    virtual float GetFloat(const std::string &key) const = 0;
    virtual void SetInt64(int64_t value, const std::string &key) = 0;
    virtual int64_t GetInt64(const std::string &key) const = 0;
    virtual void SetDictionary(std::shared_ptr<IKvDictionary> value, const std::string &key) = 0;
    virtual std::shared_ptr<IKvDictionary> GetDictionary(const std::string &key) const = 0;
    virtual void SetData(std::shared_ptr<IKvData> value, const std::string &key) = 0;
    virtual std::shared_ptr<const IKvData> GetData(const std::string &key) const = 0;
    virtual void Save() = 0;
    virtual void SetJsonValue(std::shared_ptr<IKvJsonValue> value) = 0;
    // The document itself, not a copy.
    virtual std::shared_ptr<IKvJsonValue> GetJsonValue() = 0;

protected:
    ~IKvAppSettings() = default;
};
} // namespace Mirtavel
