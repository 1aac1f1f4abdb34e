#pragma once

#include <Mirtavel/IKvData.h>
#include <Mirtavel/KvBaseServiceExport.h>

#include <memory>
#include <string>

namespace Mirtavel
{
// Keys of the record's JSON members; each key's text is its own name.
KVBASESERVICE_EXPORT extern const std::string KvProductNameKey;
KVBASESERVICE_EXPORT extern const std::string KvProductPrettyNameKey;
KVBASESERVICE_EXPORT extern const std::string KvProductUUIDKey;
KVBASESERVICE_EXPORT extern const std::string KvProductVersionKey;
KVBASESERVICE_EXPORT extern const std::string KvProductCopyrightKey;
KVBASESERVICE_EXPORT extern const std::string KvProductIconDataKey;
KVBASESERVICE_EXPORT extern const std::string KvProductCompanyNameKey;
KVBASESERVICE_EXPORT extern const std::string KvProductHomeURLKey;
KVBASESERVICE_EXPORT extern const std::string KvProductBuyURLKey;
KVBASESERVICE_EXPORT extern const std::string KvProductSupportURLKey;
KVBASESERVICE_EXPORT extern const std::string KvProductManualURLKey;
KVBASESERVICE_EXPORT extern const std::string KvProductFAQURLKey;
KVBASESERVICE_EXPORT extern const std::string KvProductDownloadURLKey;

// What the update service knows of the running product. A new record holds the product id, the running
// executable's base name and an empty version; every other text reads "" and the icon null until set.
// Setters store their value as given. Records are made and used on the application thread.
class KVBASESERVICE_EXPORT IKvProductMeta
{
public:
    static std::shared_ptr<IKvProductMeta> MallocProductMeta(const std::string &productId);

    // Components of a dotted version, first to fourth: a missing component is 0; a component is read as a
    // decimal number from its start (blanks and one sign first: "3rc1" is 3, " 7" is 7, "-2" is -2), one
    // without a leading digit is 0 and one beyond 32 bits is clamped.
    static int GetMajorVersion(const std::string &version);
    static int GetMinorVersion(const std::string &version);
    static int GetPatchVersion(const std::string &version);
    static int GetBuildVersion(const std::string &version);
    // The same, of the record's own version.
    int GetMajorVersion() const;
    int GetMinorVersion() const;
    int GetPatchVersion() const;
    int GetBuildVersion() const;

    virtual std::string GetName() const = 0;
    virtual std::string GetPrettyName() const = 0;
    virtual std::string GetUUID() const = 0;
    virtual std::string GetVersion() const = 0;
    virtual std::string GetCopyright() const = 0;
    virtual std::shared_ptr<const IKvData> GetIconData() const = 0;
    virtual std::string GetCompanyName() const = 0;
    virtual std::string GetHomeURL() const = 0;
    virtual std::string GetBuyURL() const = 0;
    virtual std::string GetSupportURL() const = 0;
    virtual std::string GetManualURL() const = 0;
    virtual std::string GetFAQURL() const = 0;
    virtual std::string GetDownloadURL() const = 0;
    virtual void SetName(const std::string &value) = 0;
    virtual void SetPrettyName(const std::string &value) = 0;
    virtual void SetUUID(const std::string &value) = 0;
    virtual void SetVersion(const std::string &value) = 0;
    virtual void SetCopyright(const std::string &value) = 0;
    virtual void SetIconData(const std::shared_ptr<const IKvData> &value) = 0;
    // The brand; it selects the update server family.
    virtual void SetCompanyName(const std::string &value) = 0;
    virtual void SetHomeURL(const std::string &value) = 0;
    virtual void SetBuyURL(const std::string &value) = 0;
    virtual void SetSupportURL(const std::string &value) = 0;
    virtual void SetManualURL(const std::string &value) = 0;
    virtual void SetFAQURL(const std::string &value) = 0;
    virtual void SetDownloadURL(const std::string &value) = 0;
    // A deep copy: later changes to either record never reach the other.
    virtual std::shared_ptr<IKvProductMeta> Clone() const = 0;

protected:
    ~IKvProductMeta() = default;
};
} // namespace Mirtavel
