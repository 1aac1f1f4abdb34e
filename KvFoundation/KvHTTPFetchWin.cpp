// One HTTP request over Qt Network. On the application thread the request is issued and the call returns;
// the reply's finished handler runs later from the application's loop. Off it, an IKvThread task makes a
// private loop and manager and runs the same routine (KvHTTPShared.h). The handler holds the object only
// weakly: an object released before its reply abandons the request, and a callback may release the object
// that called it.
#include "KvHTTPFetchWin.h"

#include "KvHTTPShared.h"

#include <Mirtavel/IKvLogConfig.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace Mirtavel
{
std::shared_ptr<IKvHTTPFetch> IKvHTTPFetch::MallocHTTPFetch(const std::string &url, HTTPFetchMethod method)
{
    return std::make_shared<KvHTTPFetchWin>(url, method);
}

std::shared_ptr<const IKvError> IKvHTTPFetch::DetachHTTPFetch(
    const std::string &url, Callback callback, HTTPFetchMethod method, int timeout)
{
    auto fetch = std::make_shared<KvHTTPFetchWin>(url, method);
    // The wrapper owns the object until the reply: the cycle through the object's handler ends there.
    auto owner = std::make_shared<std::shared_ptr<KvHTTPFetchWin>>(fetch);
    return fetch->Start(
        [owner, callback = std::move(callback)](
            std::shared_ptr<const IKvData> data, std::shared_ptr<const IKvError> error) {
            owner->reset();
            if (callback)
                callback(std::move(data), std::move(error));
        },
        timeout);
}

KvHTTPFetchWin::KvHTTPFetchWin(std::string url, HTTPFetchMethod method)
    : m_method(method)
    , m_url(std::move(url))
    , m_parameters(IKvDictionary::MallocDictionary())
{
}

KvHTTPFetchWin::~KvHTTPFetchWin() = default;

std::shared_ptr<const IKvError> KvHTTPFetchWin::Start(Callback callback, int timeout)
{
    // The request is what the object holds now, whatever changes before a worker gets to it.
    const std::string fullUrl = FullURL();
    const std::shared_ptr<const IKvData> body = m_body;
    if (KvHTTP::OnApplicationThread()) {
        if (!m_manager)
            m_manager = KvHTTP::MakeApplicationManager();
        Request(fullUrl, body, callback, timeout, *m_manager, nullptr);
        return KV_SUCCEED();
    }
    // A worker replaced from inside its own task cannot be waited for there.
    if (m_worker && KvHTTP::InWorkerOf(this))
        KvHTTP::ReleaseElsewhere(std::move(m_worker));
    m_worker.reset(); // waits for an earlier request of this object to end
    m_worker = KvHTTP::StartWorker(weak_from_this(),
        [this, fullUrl, body, callback = std::move(callback), timeout](
            QEventLoop &loop, QNetworkAccessManager &manager) {
            Request(fullUrl, body, callback, timeout, manager, &loop);
            return true;
        });
    return KV_SUCCEED();
}

void KvHTTPFetchWin::Request(const std::string &fullUrl, const std::shared_ptr<const IKvData> &body,
    const Callback &callback, int timeout, QNetworkAccessManager &manager, QEventLoop *loop)
{
    const QNetworkRequest request = KvHTTP::MakeRequest(fullUrl, timeout);
    QNetworkReply *reply;
    if (m_method == HTTPFetchMethodGet) {
        reply = manager.get(request);
    } else {
        const QByteArray bytes = body && body->Length()
            ? QByteArray(reinterpret_cast<const char *>(body->Bytes()), qsizetype(body->Length()))
            : QByteArray();
        reply = manager.post(request, bytes);
    }
    std::weak_ptr<KvHTTPFetchWin> weak = weak_from_this();
    QObject::connect(
        reply, &QNetworkReply::finished, [weak, reply, callback, loop] { ReplyFinished(weak, reply, callback, loop); });
}

void KvHTTPFetchWin::ReplyFinished(
    const std::weak_ptr<KvHTTPFetchWin> &object, QNetworkReply *reply, const Callback &callback, QEventLoop *loop)
{
    if (loop)
        loop->quit();
    if (object.expired()) {
        // Abandoned: the object went before its reply. A worker's reply goes with its manager.
        if (!loop)
            reply->deleteLater();
        return;
    }
    std::shared_ptr<const IKvData> data;
    std::shared_ptr<const IKvError> error;
    if (reply->error() != QNetworkReply::NoError) {
        error = KV_ERROR(KvErrFailure, "Error", "%s", KvHTTP::ErrorText(*reply).c_str());
    } else {
        const QByteArray bytes = reply->readAll();
        if (quint64(bytes.size()) >= IKvData::KvMaxDataSize) {
            error = KV_ERROR(KvErrFailure, "Error", "The reply (%lld bytes) does not fit in one buffer",
                static_cast<long long>(bytes.size()));
        } else {
            data = IKvData::MallocData(
                reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned int>(bytes.size()));
            error = KV_SUCCEED();
        }
    }
    if (!loop) {
        reply->deleteLater();
        KvHTTP::ClearAccessCacheWhenIdle(reply);
    }
    // Nothing of the object is touched from here on: the callback may release it.
    if (callback)
        callback(std::move(data), std::move(error));
}
} // namespace Mirtavel
