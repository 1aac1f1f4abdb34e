#pragma once

#include <Mirtavel/IKvHTTPFetch.h>
#include <Mirtavel/IKvUpdatesService.h>

#include <cstdint>
#include <vector>

namespace Mirtavel
{
class KvUpdatesService final : public IKvUpdatesService
{
public:
    KvUpdatesService() = default;
    KvUpdatesService(const KvUpdatesService &) = delete;
    KvUpdatesService &operator=(const KvUpdatesService &) = delete;

    void SetProductMeta(std::shared_ptr<IKvProductMeta> productMeta, bool checkIfNeed) override;
    std::shared_ptr<IKvProductMeta> GetProductMeta() const override { return m_productMeta; }
    std::shared_ptr<const IKvError> GetLatestVersion(VersionCallback callback) override;
    bool GetAutoUpdateEnable() const override;
    void SetAutoUpdateEnable(bool enable) override;
    int GetAutoUpdatePeriod() const override;
    void SetAutoUpdatePeriod(int days) override;
    void BeginUpdatesWnd(std::shared_ptr<const IKvBuildVersion> version) override;
    void SetInstallHandler(InstallHandler handler) override { m_installHandler = std::move(handler); }

    // For the update flow, which asks it before an installer starts.
    const InstallHandler &GetInstallHandler() const { return m_installHandler; }
    // GetLatestVersion for a check someone waits for on screen: should a later request replace this one, the
    // callback gets that request's answer instead of none.
    std::shared_ptr<const IKvError> GetLatestVersionFollowing(VersionCallback callback);

    // The record a reply stands for: null unless the body is JSON whose integer "code" is 201 (up to date:
    // the product's own version) or 400 (a newer version described by the reply).
    static std::shared_ptr<const IKvBuildVersion> ReadReply(const std::shared_ptr<const IKvData> &data,
        const std::shared_ptr<const IKvError> &error, const std::string &productVersion);

private:
    // Null once the request is on its way, else why it is not.
    const char *Request(VersionCallback callback, bool following);
    void Answer(uint64_t number, const std::shared_ptr<const IKvBuildVersion> &record, const VersionCallback &callback);
    void AutoCheck();
    void AutoCheckAnswered(const std::shared_ptr<const IKvBuildVersion> &version);

    std::shared_ptr<IKvProductMeta> m_productMeta;
    InstallHandler m_installHandler;
    std::shared_ptr<IKvHTTPFetch> m_currentRequest;
    // Counts requests: the answer of a request that a later one replaced never arrives.
    uint64_t m_requestNumber = 0;
    // The callbacks of following checks not answered yet; each request takes them over from the one it
    // replaces.
    std::vector<VersionCallback> m_following;
};
} // namespace Mirtavel
