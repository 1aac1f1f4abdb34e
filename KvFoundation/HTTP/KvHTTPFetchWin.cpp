// One HTTP request over Qt Network. On the application thread the request is issued and the call returns;
// the reply's finished handler runs later from the application's loop. Off it, an IKvThread task makes a
// private loop and manager and runs the same routine (KvHTTPShared.h). The handler holds the object only
// weakly: an object released before its reply abandons the request, and a callback may release the object
// that called it.
#include "KvHTTPFetchWin.h"

#include "KvBodyDecoder.h"
#include "KvErrorAt.h"
#include "KvHTTPShared.h"

#include <Mirtavel/IKvLogConfig.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <climits>

namespace Mirtavel
{
namespace
{
    // Why a bounded reply was aborted: its finished handler reports this in place of the cancel.
    constexpr char tooLargeProperty[] = "kvReplyTooLarge";
    constexpr char deadlineProperty[] = "kvReplyDeadline";

    // A body the server encoded though it was asked for it as it is (Qt, asked to decompress, would drop the
    // declared length by which it knows a cut body): decoded here, and whole only when its stream ends. What
    // it decodes to is bounded by most and by the decoder's own rule for bombs. Null with *bytes decoded,
    // else the failure.
    std::shared_ptr<const IKvError> decodeBody(const QNetworkReply &reply, qint64 most, QByteArray *bytes)
    {
        const std::string encoding = KvBodyDecoder::EncodingOf(reply);
        if (encoding.empty())
            return nullptr;
        const auto decoder = KvBodyDecoder::ForEncoding(encoding);
        if (!decoder)
            return KV_ERROR_AT("ReplyFinished", KvErrFailure, "Error", "The reply is encoded as %s, which is not read",
                encoding.c_str());
        decoder->Bound(uint64_t(most), "The reply is larger than " + std::to_string(most) + " bytes");
        QByteArray decoded;
        std::string damage;
        const int error = decoder->Feed(
            bytes->constData(), size_t(bytes->size()),
            [&decoded](const char *piece, size_t length) {
                decoded.append(piece, qsizetype(length));
                return 0;
            },
            &damage);
        if (error != 0)
            return KV_ERROR_AT("ReplyFinished", KvErrFailure, "Error", "%s", damage.c_str());
        if (!decoder->Ended())
            return KV_ERROR_AT("ReplyFinished", KvErrFailure, "Error", "%s",
                "The reply was cut short: its encoding ends before its stream does");
        *bytes = std::move(decoded);
        return nullptr;
    }
} // namespace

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

std::shared_ptr<IKvHTTPFetch> IKvHTTPFetch::MallocBoundedHTTPFetch(
    const std::string &url, HTTPFetchMethod method, int64_t maxReplySize, int maxSeconds)
{
    return std::make_shared<KvHTTPFetchWin>(url, method, maxReplySize, maxSeconds);
}

KvHTTPFetchWin::KvHTTPFetchWin(std::string url, HTTPFetchMethod method, int64_t maxReplySize, int maxSeconds)
    : m_method(method)
    , m_maxReplySize(maxReplySize)
    , m_maxSeconds(maxSeconds)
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
    QNetworkRequest request = KvHTTP::MakeRequest(fullUrl, timeout);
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
    const auto taken = m_maxReplySize > 0 ? std::make_shared<QByteArray>() : nullptr;
    QObject::connect(reply, &QNetworkReply::finished,
        [weak, reply, taken, callback, loop] { ReplyFinished(weak, reply, taken, callback, loop); });
    Bound(reply, taken);
}

void KvHTTPFetchWin::Bound(QNetworkReply *reply, const std::shared_ptr<QByteArray> &taken) const
{
    if (m_maxReplySize > 0) {
        const qint64 most = m_maxReplySize;
        // Qt's buffer is bounded too, and a full one is filled again only once it is read: the body is taken
        // as it comes, so Qt reads on and a reply past the bound is seen however its bytes arrive.
        reply->setReadBufferSize(most < LLONG_MAX ? most + 1 : most);
        const auto check = [reply, most, taken] {
            if (reply->isFinished() || reply->property(tooLargeProperty).isValid())
                return;
            taken->append(reply->readAll());
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (taken->size() > most || (announced.isValid() && announced.toLongLong() > most)) {
                reply->setProperty(tooLargeProperty, most);
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, check);
        QObject::connect(reply, &QNetworkReply::readyRead, check);
    }
    if (m_maxSeconds > 0) {
        // The reply owns the timer, so it goes with the reply and fires on the reply's thread.
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        const int seconds = m_maxSeconds;
        QObject::connect(deadline, &QTimer::timeout, reply, [reply, seconds] {
            if (reply->isFinished())
                return;
            reply->setProperty(deadlineProperty, seconds);
            reply->abort();
        });
        deadline->start(std::chrono::seconds(seconds));
    }
}

void KvHTTPFetchWin::ReplyFinished(const std::weak_ptr<KvHTTPFetchWin> &object, QNetworkReply *reply,
    const std::shared_ptr<QByteArray> &taken, const Callback &callback, QEventLoop *loop)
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
    if (const QVariant most = reply->property(tooLargeProperty); most.isValid()) {
        error = KV_ERROR(KvErrFailure, "Error", "The reply is larger than %lld bytes", most.toLongLong());
    } else if (const QVariant seconds = reply->property(deadlineProperty); seconds.isValid()) {
        error = KV_ERROR(KvErrFailure, "Error", "No answer within %d seconds", seconds.toInt());
    } else if (reply->error() != QNetworkReply::NoError) {
        error = KV_ERROR(KvErrFailure, "Error", "%s", KvHTTP::ErrorText(*reply).c_str());
    } else {
        QByteArray bytes = reply->readAll();
        if (taken)
            bytes = std::move(taken->append(bytes));
        qint64 most = qint64(IKvData::KvMaxDataSize) - 1;
        if (const auto self = object.lock(); self && self->m_maxReplySize > 0)
            most = self->m_maxReplySize;
        // Qt may end a body cut before its declared length with success, when it sees the closed socket first.
        bool declared = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
        if (declared && qint64(bytes.size()) < length) {
            error = KV_ERROR(KvErrFailure, "Error", "The reply was cut short: %lld of %lld bytes",
                static_cast<long long>(bytes.size()), static_cast<long long>(length));
        } else if (auto failure = decodeBody(*reply, most, &bytes)) {
            error = std::move(failure);
        } else if (quint64(bytes.size()) >= IKvData::KvMaxDataSize) {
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
