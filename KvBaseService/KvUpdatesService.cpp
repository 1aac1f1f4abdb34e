// The update service: the request to the brand's endpoint, the reading of its reply, and the automatic check
// with its schedule. Everything runs on the application thread; answers come later from its event loop.
#include "KvUpdatesService.h"

#include "KvBaseServiceGlobals.h"
#include "KvBuildVersion.h"
#include "KvUpdateEndpoint.h"
#include "KvUpdatesServiceGUI.h"

#include <Mirtavel/IKvAppSettings.h>
#include <Mirtavel/IKvJsonReader.h>
#include <Mirtavel/IKvLogConfig.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdint>
#include <utility>

namespace Mirtavel
{
namespace
{
    constexpr int requestTimeout = 60; // seconds without a byte
    // A real answer is a few hundred bytes; a check with a busy window has no Cancel, so it always ends.
    constexpr int64_t maxReplySize = 1024 * 1024;
    constexpr int requestDeadline = 30; // seconds from the start
    constexpr int64_t secondsPerDay = 86400;

    int RequestDeadline()
    {
#ifdef KV_TEST_HOOKS
        // Tests wait a second, not thirty.
        if (const int seconds = qEnvironmentVariableIntValue("KV_TEST_UPDATE_DEADLINE"); seconds > 0)
            return seconds;
#endif
        return requestDeadline;
    }

    // now - then, held to the int64 range: a stored time may be anything.
    int64_t SaturatedDistance(int64_t now, int64_t then)
    {
        int64_t difference = 0;
        if (__builtin_sub_overflow(now, then, &difference))
            return INT64_MAX;
        return difference == INT64_MIN ? INT64_MAX : (difference < 0 ? -difference : difference);
    }
} // namespace

std::shared_ptr<IKvUpdatesService> IKvUpdatesService::Shared()
{
    std::shared_ptr<KvUpdatesService> &holder = KvBaseServiceGlobals::UpdatesServiceHolder();
    if (!holder)
        holder = std::make_shared<KvUpdatesService>();
    // From now on the language the program hands the localization manager reaches the update windows.
    KvUpdatesServiceGUI::RegisterServiceTranslations();
    return holder;
}

void KvUpdatesService::SetProductMeta(std::shared_ptr<IKvProductMeta> productMeta, bool checkIfNeed)
{
    m_productMeta = std::move(productMeta);
    if (checkIfNeed)
        AutoCheck();
}

std::shared_ptr<const IKvError> KvUpdatesService::GetLatestVersion(VersionCallback callback)
{
    if (const char *why = Request(std::move(callback), false))
        return KV_ERROR(KvErrFailure, "Error", "%s", why);
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvUpdatesService::GetLatestVersionFollowing(VersionCallback callback)
{
    if (const char *why = Request(std::move(callback), true))
        return KV_ERROR(KvErrFailure, "Error", "%s", why);
    return KV_SUCCEED();
}

const char *KvUpdatesService::Request(VersionCallback callback, bool following)
{
    if (!m_productMeta)
        return "No product metadata: the product has not been handed over";
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return "No application event loop to answer through";

    // A new request abandons the one before: its answer never comes, but those who follow now wait for this one.
    const uint64_t number = ++m_requestNumber;
    m_currentRequest.reset();
    if (following && callback) {
        m_following.push_back(std::move(callback));
        callback = nullptr;
    }
    const std::string version = m_productMeta->GetVersion();
    const std::string endpoint = KvUpdateEndpoint(m_productMeta->GetCompanyName());
    if (endpoint.empty()) {
        // Nobody set up a server for this brand: nothing is contacted, and the answer is "none".
        QMetaObject::invokeMethod(
            application, [this, number, callback = std::move(callback)] { Answer(number, nullptr, callback); },
            Qt::QueuedConnection);
        return nullptr;
    }
    m_currentRequest
        = IKvHTTPFetch::MallocBoundedHTTPFetch(endpoint, HTTPFetchMethodGet, maxReplySize, RequestDeadline());
    m_currentRequest->AddParameter("product_id", m_productMeta->GetUUID());
    m_currentRequest->AddParameter("version", version);
    m_currentRequest->AddParameter("device_id", KvDeviceId());
    // The service outlives its requests: they go with it, and with them their handlers.
    m_currentRequest->Start(
        [this, number, version, callback = std::move(callback)](
            std::shared_ptr<const IKvData> data, std::shared_ptr<const IKvError> error) {
            if (error && !error->Succeed())
                IKvLogConfig::Printf(error);
            Answer(number, ReadReply(data, error, version), callback);
        },
        requestTimeout);
    return nullptr;
}

void KvUpdatesService::Answer(
    uint64_t number, const std::shared_ptr<const IKvBuildVersion> &record, const VersionCallback &callback)
{
    if (number != m_requestNumber)
        return;
    // Taken first: a callback may ask again, and its new check must not be answered by this record.
    const std::vector<VersionCallback> following = std::exchange(m_following, {});
    if (callback)
        callback(record);
    for (const VersionCallback &waiting : following)
        waiting(record);
}

std::shared_ptr<const IKvBuildVersion> KvUpdatesService::ReadReply(const std::shared_ptr<const IKvData> &data,
    const std::shared_ptr<const IKvError> &error, const std::string &productVersion)
{
    if (!error || !error->Succeed() || !data)
        return nullptr;
    std::shared_ptr<const IKvError> parseError;
    const auto json = IKvJsonReader::ReadJsonString(data->ToString(), &parseError);
    if (!json)
        return nullptr;
    switch (json->GetValueInt("code")) {
    case 201:
        return std::make_shared<KvBuildVersion>(productVersion, std::string(), std::string(), nullptr);
    case 400: {
        std::shared_ptr<const IKvDateTime> publishTime;
        if (json->HasKey("publish_time"))
            publishTime = IKvDateTime::DataTimeFromFormatString(json->GetValueString("publish_time"), std::string());
        return std::make_shared<KvBuildVersion>(json->GetValueString("version"), json->GetValueString("update_content"),
            json->GetValueString("download_url"), publishTime);
    }
    default:
        return nullptr;
    }
}

bool KvUpdatesService::GetAutoUpdateEnable() const
{
    const auto settings = IKvAppSettings::Shared();
    return !settings->HasKey(KvAutoUpdateEnableKey) || settings->GetBool(KvAutoUpdateEnableKey);
}

void KvUpdatesService::SetAutoUpdateEnable(bool enable)
{
    IKvAppSettings::Shared()->SetBool(enable, KvAutoUpdateEnableKey);
}

int KvUpdatesService::GetAutoUpdatePeriod() const
{
    const auto settings = IKvAppSettings::Shared();
    return settings->HasKey(KvAutoUpdatePeriodKey) ? settings->GetInt(KvAutoUpdatePeriodKey) : 1;
}

void KvUpdatesService::SetAutoUpdatePeriod(int days)
{
    IKvAppSettings::Shared()->SetInt(days, KvAutoUpdatePeriodKey);
}

void KvUpdatesService::BeginUpdatesWnd(std::shared_ptr<const IKvBuildVersion> version)
{
    KvUpdatesServiceGUI::Shared()->BeginUpdatesWnd(std::move(version));
}

void KvUpdatesService::AutoCheck()
{
    IKvLogConfig::Printf(
        "KvUpdatesService: Current Version:%s", m_productMeta ? m_productMeta->GetVersion().c_str() : "");
    if (!GetAutoUpdateEnable()) {
        IKvLogConfig::Printf("KvUpdatesService::Don't open auto check update");
        return;
    }
    const auto settings = IKvAppSettings::Shared();
    if (settings->HasKey(KvLastCheckUpdateDateKey)) {
        const int64_t last = settings->GetInt64(KvLastCheckUpdateDateKey);
        // Either way round: a clock set back makes the last check lie ahead, which counts as long ago.
        const int64_t days = SaturatedDistance(IKvDateTime::Now()->TimeStamp(), last) / secondsPerDay;
        if (days < GetAutoUpdatePeriod()) {
            IKvLogConfig::Printf("KvUpdatesService:Auto check update time has not arrived!");
            return;
        }
    }
    IKvLogConfig::Printf("KvUpdatesService: Auto check update start.....");
    GetLatestVersion([this](std::shared_ptr<const IKvBuildVersion> version) { AutoCheckAnswered(version); });
}

void KvUpdatesService::AutoCheckAnswered(const std::shared_ptr<const IKvBuildVersion> &version)
{
    if (!version) {
        // No time stored: the next hand-over asks again.
        IKvLogConfig::Printf("KvUpdatesService: Net work Access Faild! Don't Get The latest version");
        IKvLogConfig::Printf("KvUpdatesService: Auto check update end!");
        return;
    }
    const auto settings = IKvAppSettings::Shared();
    settings->SetInt64(IKvDateTime::Now()->TimeStamp(), KvLastCheckUpdateDateKey);
    settings->Save();
    const std::string current = m_productMeta ? m_productMeta->GetVersion() : std::string();
    if (version->IsUpdateToDate(current)) {
        IKvLogConfig::Printf("KvUpdatesService: Current Version is newest!");
    } else {
        IKvLogConfig::Printf("KvUpdatesService: Has new version:%s", version->GetVersion().c_str());
        if (version->IsSkipped())
            IKvLogConfig::Printf("KvUpdatesService: IS skip this new version!");
        else
            BeginUpdatesWnd(version);
    }
    IKvLogConfig::Printf("KvUpdatesService: Auto check update end!");
}
} // namespace Mirtavel
