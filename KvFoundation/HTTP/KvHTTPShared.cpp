/*
 * Builds requests and supplies the threads and managers they run on. A caller asks
 * OnApplicationThread first: there it keeps a manager from MakeApplicationManager, and the
 * application's loop delivers the reply. Elsewhere StartWorker runs the caller's routine against a
 * loop and manager that live inside the task. The task notes its owner in a thread-local pointer,
 * which InWorkerOf reads, so that an owner started again from its own callback does not wait for
 * itself.
 */
#include "KvHTTPShared.h"

#include <Mirtavel/IKvLogConfig.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QUrl>

#include <climits>
#include <thread>

namespace Mirtavel::KvHTTP
{
namespace
{
    // Compared only as an address. InWorkerOf must get the pointer in the type StartWorker's weak
    // pointer was made from, since a base's address may differ.
    thread_local const void *runningOwner = nullptr;
} // namespace

std::string QueryURL(const std::string &url, const IKvDictionary &parameters)
{
    std::string out = url;
    // With b=2 and c=3, "a" gives "a?b=2&c=3" and "a?x=1" gives "a?x=1&b=2&c=3".
    bool first = url.find('?') == std::string::npos;
    for (const std::string &key : parameters.Keys()) {
        out += first ? '?' : '&';
        first = false;
        out += key;
        out += '=';
        out += parameters.GetString(key);
    }
    return out;
}

void ClearParameters(IKvDictionary &parameters)
{
    for (const std::string &key : parameters.Keys())
        parameters.Remove(key);
}

QNetworkRequest MakeRequest(const std::string &fullUrl, int timeoutSeconds)
{
    QNetworkRequest request(QUrl(QString::fromStdString(fullUrl), QUrl::TolerantMode));
    // Qt takes an int of milliseconds: 30 becomes 30000, and from 2147483 seconds on INT_MAX
    // stands in, so the product cannot overflow.
    if (timeoutSeconds > 0)
        request.setTransferTimeout(timeoutSeconds >= INT_MAX / 1000 ? INT_MAX : timeoutSeconds * 1000);
    // The body as it is: Qt drops the declared length of a body it decodes, and a cut one would pass as whole.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

std::string ErrorText(const QNetworkReply &reply)
{
    // An abort for a size or deadline bound carries the same cancel code, so ReplyFinished looks
    // for those marks before it asks here.
    const int timeoutMs = reply.request().transferTimeout();
    if (reply.error() == QNetworkReply::OperationCanceledError && timeoutMs > 0)
        return "No data received within " + std::to_string(timeoutMs / 1000) + " s: the request timed out";
    return reply.errorString().toStdString();
}

bool OnApplicationThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

std::shared_ptr<QNetworkAccessManager> MakeApplicationManager()
{
    return std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager, [](QNetworkAccessManager *manager) {
        // Without the application (released at exit) no deferred deletion would ever run.
        if (QCoreApplication::instance())
            manager->deleteLater();
        else
            delete manager;
    });
}

void ClearAccessCacheWhenIdle(QNetworkReply *finished)
{
    QNetworkAccessManager *manager = finished->manager();
    if (!manager)
        return;
    const auto replies = manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (const QNetworkReply *reply : replies) {
        if (reply != finished && reply->isRunning())
            return;
    }
    manager->clearAccessCache();
}

std::shared_ptr<IKvThread> StartWorker(
    std::weak_ptr<void> owner, std::function<bool(QEventLoop &, QNetworkAccessManager &)> routine)
{
    auto worker = IKvThread::MallocThread([owner = std::move(owner), routine = std::move(routine)] {
        // A routine may use its owner through a bare pointer, as KvHTTPFetchWin::Start does,
        // because self holds it until the routine and the loop are done.
        std::shared_ptr<void> self = owner.lock();
        if (!self)
            return; // released before its task began
        runningOwner = self.get();
        try {
            QEventLoop loop;
            auto manager = std::make_unique<QNetworkAccessManager>();
            if (routine(loop, *manager))
                loop.exec();
            // Goes while self is still held: an owner reference freed along with the reply's
            // handler is then not the last one.
            manager.reset();
        } catch (const std::exception &error) {
            IKvLogConfig::Warning("HTTP worker failed: %s", error.what());
        }
        // Reached after a caught exception too, so the mark is cleared and the reference handed
        // over either way.
        runningOwner = nullptr;
        ReleaseElsewhere(std::move(self));
    });
    worker->Start();
    return worker;
}

bool InWorkerOf(const void *owner)
{
    // Outside a task runningOwner is null, so a null owner would match without the first test.
    return owner && runningOwner == owner;
}

void ReleaseElsewhere(std::shared_ptr<void> object)
{
    // On the heap, so a thread that cannot be made leaves the reference held instead of dropping it here.
    auto *holder = new std::shared_ptr<void>(std::move(object));
    try {
        std::thread([holder] { delete holder; }).detach();
    } catch (const std::system_error &error) {
        IKvLogConfig::Warning("No thread to release an HTTP object: %s", error.what());
    }
}
} // namespace Mirtavel::KvHTTP
