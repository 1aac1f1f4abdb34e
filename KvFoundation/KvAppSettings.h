/*
 * Keeps settings in one JSON document that is loaded from a file at construction. The getters and
 * setters work on that document in memory, so a changed value reaches the disk only with Save or
 * when the store is destroyed.
 */
#pragma once

#include <Mirtavel/IKvAppSettings.h>

namespace Mirtavel
{
class KvAppSettings final : public IKvAppSettings
{
public:
    KvAppSettings();
    // The destructor writes the file, so a copy would write it a second time.
    KvAppSettings(const KvAppSettings &) = delete;
    KvAppSettings &operator=(const KvAppSettings &) = delete;
    // Writes the document once more: the store is released when the library unloads.
    ~KvAppSettings();

    bool HasKey(const std::string &key) const override { return m_document->HasKey(key); }
    void SetBool(bool value, const std::string &key) override { m_document->SetBool(key, value); }
    bool GetBool(const std::string &key) const override { return m_document->GetValueBool(key); }
    void SetInt(int value, const std::string &key) override { m_document->SetInt(key, value); }
    int GetInt(const std::string &key) const override { return m_document->GetValueInt(key); }
    void SetString(const std::string &value, const std::string &key) override { m_document->SetString(key, value); }
    std::string GetString(const std::string &key) const override { return m_document->GetValueString(key); }
    // A non-finite number has no JSON form: it leaves the member as it was, so the file stays readable.
    void SetDouble(double value, const std::string &key) override;
    double GetDouble(const std::string &key) const override { return m_document->GetValueDouble(key); }
    void SetFloat(float value, const std::string &key) override;
    float GetFloat(const std::string &key) const override { return m_document->GetValueFloat(key); }
    void SetInt64(int64_t value, const std::string &key) override { m_document->SetInt64(key, value); }
    int64_t GetInt64(const std::string &key) const override { return m_document->GetValueInt64(key); }
    // A null dictionary changes nothing; it does not remove the member.
    void SetDictionary(std::shared_ptr<IKvDictionary> value, const std::string &key) override;
    // Null when the key has no member.
    std::shared_ptr<IKvDictionary> GetDictionary(const std::string &key) const override;
    void SetData(std::shared_ptr<IKvData> value, const std::string &key) override { m_document->SetData(key, value); }
    std::shared_ptr<const IKvData> GetData(const std::string &key) const override { return m_document->GetData(key); }
    void Save() override;
    // Swaps in a clone, so later changes to value do not reach the store; null is ignored. A
    // document handed out earlier by GetJsonValue is then no longer the one saved.
    void SetJsonValue(std::shared_ptr<IKvJsonValue> value) override;
    // Hands out the live document: what a caller changes in it goes into the next save.
    std::shared_ptr<IKvJsonValue> GetJsonValue() override { return m_document; }

    // "<config home>/<program name>/configure.kvcfg"; creates the folder when it is missing.
    static std::string SettingsFilePath();

private:
    // The constructor falls back to a JSON null value, not a null pointer, so the accessors use it
    // unchecked.
    std::shared_ptr<IKvJsonValue> m_document;
};
} // namespace Mirtavel
