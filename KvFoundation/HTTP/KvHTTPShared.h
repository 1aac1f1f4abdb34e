#pragma once

// What the fetch and the download share: the query rule, the request, the choice of thread, the managers
// and the worker task.

#include <Mirtavel/IKvDictionary.h>
#include <Mirtavel/IKvThread.h>

#include <QNetworkRequest>

#include <functional>
#include <memory>
#include <string>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;

namespace Mirtavel::KvHTTP
{
// The URL, then "?" (or "&" when it already holds a "?") and "key=value" pairs in the dictionary's key
// order (byte order), joined by "&". Nothing is encoded.
std::string QueryURL(const std::string &url, const IKvDictionary &parameters);

// Removes every parameter, one by one through the key list.
void ClearParameters(IKvDictionary &parameters);

// A request on the URL read tolerantly; a time-out in seconds without a byte (none when 0 or less).
QNetworkRequest MakeRequest(const std::string &fullUrl, int timeoutSeconds);

// The failure of a finished reply in words. Qt ends a reply whose time-out ran out with its cancel code
// ("Operation canceled"); a request nobody cancelled is said to have timed out instead.
std::string ErrorText(const QNetworkReply &reply);

// True on the thread of the application object; false when there is none.
bool OnApplicationThread();

// A manager for requests on the application thread. Releasing it only schedules its deletion: a callback
// may release the object that owns the manager while a reply of that manager is still emitting finished.
std::shared_ptr<QNetworkAccessManager> MakeApplicationManager();

// Forgets the manager's idle connections after a reply, unless another of its replies still runs: clearing
// the cache stops the manager's network thread, and a request still on it would never be answered.
void ClearAccessCacheWhenIdle(QNetworkReply *finished);

// Starts routine on a new IKvThread. The task keeps the owner alive while it runs, makes an event loop and
// a network manager on the worker, runs the loop when routine returns true (a reply is coming; its handler
// quits the loop), and destroys the manager, and with it the reply, on the worker before it ends. Its
// reference to the owner is then dropped on another thread: the owner holds the worker, and a worker that
// released the last reference would wait for itself.
std::shared_ptr<IKvThread> StartWorker(
    std::weak_ptr<void> owner, std::function<bool(QEventLoop &, QNetworkAccessManager &)> routine);

// True inside the worker task of this owner (a callback on the worker starting the owner again).
bool InWorkerOf(const void *owner);

// Drops a reference on another thread, for a reference that must not be dropped where it is.
void ReleaseElsewhere(std::shared_ptr<void> object);
} // namespace Mirtavel::KvHTTP
