/*
 * Keeps a product's descriptive properties in one JSON value: each setter writes the member under
 * its key and the matching getter reads it back, texts through Text and the icon as data. The
 * version is stored as plain text and taken apart by VersionComponent only when a component is
 * asked for. The keys are globals of KvBaseServiceGlobals.cpp, so a record made by another source
 * file's static initializer could find them not yet constructed.
 */
#pragma once

#include <Mirtavel/IKvJsonValue.h>
#include <Mirtavel/IKvProductMeta.h>

namespace Mirtavel
{
// Every property is a member of one JSON object, so a record is copied whole.
class KvProductMeta final : public IKvProductMeta
{
public:
    // m_json has to be set before the body runs, since the body calls setters that write to it.
    // The version starts as empty text, whose components read as 0.
    explicit KvProductMeta(const std::string &productId);

    std::string GetName() const override { return Text(KvProductNameKey); }
    std::string GetPrettyName() const override { return Text(KvProductPrettyNameKey); }
    std::string GetUUID() const override { return Text(KvProductUUIDKey); }
    std::string GetVersion() const override { return Text(KvProductVersionKey); }
    std::string GetCopyright() const override { return Text(KvProductCopyrightKey); }
    std::shared_ptr<const IKvData> GetIconData() const override { return m_json->GetData(KvProductIconDataKey); }
    std::string GetCompanyName() const override { return Text(KvProductCompanyNameKey); }
    std::string GetHomeURL() const override { return Text(KvProductHomeURLKey); }
    std::string GetBuyURL() const override { return Text(KvProductBuyURLKey); }
    std::string GetSupportURL() const override { return Text(KvProductSupportURLKey); }
    std::string GetManualURL() const override { return Text(KvProductManualURLKey); }
    std::string GetFAQURL() const override { return Text(KvProductFAQURLKey); }
    std::string GetDownloadURL() const override { return Text(KvProductDownloadURLKey); }
    // The JSON value takes the key first, while the app settings' SetString takes the value first;
    // both are strings, so a swap still compiles.
    void SetName(const std::string &value) override { m_json->SetString(KvProductNameKey, value); }
    void SetPrettyName(const std::string &value) override { m_json->SetString(KvProductPrettyNameKey, value); }
    void SetUUID(const std::string &value) override { m_json->SetString(KvProductUUIDKey, value); }
    // Takes any text unchecked: "2.10" later reads as major 2, minor 10, patch 0 and build 0.
    void SetVersion(const std::string &value) override { m_json->SetString(KvProductVersionKey, value); }
    void SetCopyright(const std::string &value) override { m_json->SetString(KvProductCopyrightKey, value); }
    void SetIconData(const std::shared_ptr<const IKvData> &value) override;
    void SetCompanyName(const std::string &value) override { m_json->SetString(KvProductCompanyNameKey, value); }
    void SetHomeURL(const std::string &value) override { m_json->SetString(KvProductHomeURLKey, value); }
    void SetBuyURL(const std::string &value) override { m_json->SetString(KvProductBuyURLKey, value); }
    void SetSupportURL(const std::string &value) override { m_json->SetString(KvProductSupportURLKey, value); }
    void SetManualURL(const std::string &value) override { m_json->SetString(KvProductManualURLKey, value); }
    void SetFAQURL(const std::string &value) override { m_json->SetString(KvProductFAQURLKey, value); }
    void SetDownloadURL(const std::string &value) override { m_json->SetString(KvProductDownloadURLKey, value); }
    // The new record's JSON value is replaced by a clone of this one, so what its constructor set,
    // such as the name, doesn't survive.
    std::shared_ptr<IKvProductMeta> Clone() const override;

    // The component at position (0 major ... 3 build) of a dotted version.
    static int VersionComponent(const std::string &version, size_t position);

private:
    std::string Text(const std::string &key) const { return m_json->GetValueString(key); }

    std::shared_ptr<IKvJsonValue> m_json;
};
} // namespace Mirtavel
