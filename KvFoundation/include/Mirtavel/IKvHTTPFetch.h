#pragma once

#include <Mirtavel/IKvData.h>
#include <Mirtavel/IKvError.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Mirtavel
{
// Any value other than HTTPFetchMethodGet sends a POST.
enum HTTPFetchMethod : int32_t { HTTPFetchMethodGet = 0, HTTPFetchMethodPost = 1 };

// One HTTP request over Qt Network, answered through one callback per start.
//
// Threads: started on the application object's thread, the request runs on the application's event loop and
// the callback comes later on that thread; the callback may release the object. Started on any other thread,
// it runs on a worker of IKvThread with an event loop of its own and the callback comes on that worker; the
// object then must outlive the request, and one object is started from one thread only. An object released
// while a request is in flight abandons it: that callback never comes.
//
// timeout: seconds without a byte received before the request fails (0 or less: no limit).
//
// The body is asked for as it is ("Accept-Encoding: identity"), so a body cut before its declared length
// fails. One the server encodes anyway (gzip, deflate) is decoded and fails unless its stream ends (an empty
// one never does), or when, past 10 MiB decoded, it has grown to more than 40 times the encoded bytes read
// ("The body decodes to more than 40 times its encoded size"); another encoding fails ("The reply is encoded
// as %s, which is not read").
class KVFOUNDATION_EXPORT IKvHTTPFetch
{
public:
    // data is the whole reply body (an empty body gives an empty buffer) and error the success record; on any
    // failure data is null and error has code -1, title "Error" and Qt's error text.
    using Callback = std::function<void(std::shared_ptr<const IKvData>, std::shared_ptr<const IKvError>)>;

    static std::shared_ptr<IKvHTTPFetch> MallocHTTPFetch(const std::string &url, HTTPFetchMethod method);
    // For an answer that is small by nature, from a server that may not be: a body that announces or brings
    // more than maxReplySize bytes fails the request at once ("The reply is larger than N bytes"), and a
    // request still unanswered maxSeconds after its start fails ("No answer within N seconds"). Either bound
    // is off when 0 or less; the time-out of Start still applies.
    static std::shared_ptr<IKvHTTPFetch> MallocBoundedHTTPFetch(
        const std::string &url, HTTPFetchMethod method, int64_t maxReplySize, int maxSeconds);
    // One request on an object of its own, released after its reply and before callback is called.
    static std::shared_ptr<const IKvError> DetachHTTPFetch(
        const std::string &url, Callback callback, HTTPFetchMethod method, int timeout);

    virtual std::string URL() const = 0;
    // The URL with the parameters in byte order of their keys, after "?" (or "&" when the URL already holds
    // a "?"), as "key=value" joined by "&". Nothing is percent-encoded: keys and values go in as they are.
    virtual std::string FullURL() const = 0;
    virtual void AddParameter(const std::string &key, const std::string &value) = 0;
    virtual void RemoveParameter(const std::string &key) = 0;
    virtual void ClearParameters() = 0;
    virtual void SetBody(std::shared_ptr<const IKvData> body) = 0;
    virtual std::shared_ptr<const IKvData> Body() const = 0;
    // Always the success record at once; the outcome reaches only the callback.
    virtual std::shared_ptr<const IKvError> Start(Callback callback, int timeout) = 0;

protected:
    ~IKvHTTPFetch() = default;
};
} // namespace Mirtavel
