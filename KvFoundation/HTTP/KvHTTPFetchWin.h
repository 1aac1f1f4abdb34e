#pragma once

// The name is the design's; Qt Network makes the class the same on every platform.

#include "KvHTTPShared.h"

#include <Mirtavel/IKvDictionary.h>
#include <Mirtavel/IKvHTTPFetch.h>
#include <Mirtavel/IKvThread.h>

#include <memory>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

namespace Mirtavel
{
class KvHTTPFetchWin final : public IKvHTTPFetch, public std::enable_shared_from_this<KvHTTPFetchWin>
{
public:
    // Bounds of 0 or less are off (IKvHTTPFetch::MallocBoundedHTTPFetch).
    KvHTTPFetchWin(std::string url, HTTPFetchMethod method, int64_t maxReplySize = 0, int maxSeconds = 0);
    KvHTTPFetchWin(const KvHTTPFetchWin &) = delete;
    KvHTTPFetchWin &operator=(const KvHTTPFetchWin &) = delete;
    ~KvHTTPFetchWin();

    std::string URL() const override { return m_url; }
    std::string FullURL() const override { return KvHTTP::QueryURL(m_url, *m_parameters); }
    void AddParameter(const std::string &key, const std::string &value) override
    {
        m_parameters->SetString(key, value);
    }
    void RemoveParameter(const std::string &key) override { m_parameters->Remove(key); }
    void ClearParameters() override { KvHTTP::ClearParameters(*m_parameters); }
    void SetBody(std::shared_ptr<const IKvData> body) override { m_body = std::move(body); }
    std::shared_ptr<const IKvData> Body() const override { return m_body; }
    std::shared_ptr<const IKvError> Start(Callback callback, int timeout) override;

private:
    // Issues the request on manager; loop is the worker's private loop, null on the application thread.
    void Request(const std::string &fullUrl, const std::shared_ptr<const IKvData> &body, const Callback &callback,
        int timeout, QNetworkAccessManager &manager, QEventLoop *loop);
    // taken: what a bounded reply handed over before it finished (null when unbounded).
    static void ReplyFinished(const std::weak_ptr<KvHTTPFetchWin> &object, QNetworkReply *reply,
        const std::shared_ptr<QByteArray> &taken, const Callback &callback, QEventLoop *loop);
    // Holds the reply to the object's bounds: past one it is aborted, marked with the reason. A size bound
    // takes the body into taken as it comes.
    void Bound(QNetworkReply *reply, const std::shared_ptr<QByteArray> &taken) const;

    HTTPFetchMethod m_method;
    int64_t m_maxReplySize;
    int m_maxSeconds;
    std::string m_url;
    std::shared_ptr<IKvDictionary> m_parameters;
    std::shared_ptr<const IKvData> m_body;
    // The event loop of a start off the application thread belongs to its worker and lives in its task.
    std::shared_ptr<IKvThread> m_worker;
    // Made by the first start on the application thread; a worker makes a manager of its own.
    std::shared_ptr<QNetworkAccessManager> m_manager;
};
} // namespace Mirtavel
