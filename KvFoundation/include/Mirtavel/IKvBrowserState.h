#pragma once

#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvJsonValue.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
// The browsers the library knows. None is the answer of every lookup that finds no browser; a value
// outside the table is named as None.
enum KvDownloadBrowser : int32_t {
    KvDownloadBrowserChrome = 0,
    KvDownloadBrowserEdge = 1,
    KvDownloadBrowserSafari = 2,
    KvDownloadBrowserFirefox = 3,
    KvDownloadBrowserBrave = 4,
    KvDownloadBrowserOpera = 5,
    KvDownloadBrowserVivaldi = 6,
    KvDownloadBrowserChromium = 7,
    KvDownloadBrowserNone = 8,
};

// What a browser helper reported for one browser: whether the cookies were written, when, and the
// failure if any. Immutable, so it may be shared between threads.
class KVFOUNDATION_EXPORT IKvBrowserState
{
public:
    static std::shared_ptr<const IKvBrowserState> MallocBrowserState(bool cookieWritten, KvDownloadBrowser browser);
    static std::shared_ptr<const IKvBrowserState> MallocBrowserState(
        std::shared_ptr<const IKvError> error, KvDownloadBrowser browser);
    // A placeholder for a browser without a stored state: IsEmpty.
    static std::shared_ptr<const IKvBrowserState> MallocBrowserState(KvDownloadBrowser browser);
    // The ToJson form. Without a time ("m_timestamp" 0) it is empty and not valid; an empty pointer gives
    // a valid state of browser None.
    static std::shared_ptr<const IKvBrowserState> MallocBrowserState(std::shared_ptr<const IKvJsonValue> json);

    // The name the browser's executable has on Windows ("chrome.exe"), and its parameter word ("chrome").
    static std::string BrowserName(KvDownloadBrowser browser);
    static std::string BrowserParamName(KvDownloadBrowser browser);
    // By the first of the words brave, chrome, Chrome, Google, chromium, edge, firefox, opera, safari,
    // vivaldi found in the name (letter case counts).
    static KvDownloadBrowser BrowserFromName(const std::string &name);
    // Whether a process of the browser runs; never for Safari, None or a value outside the table.
    static bool BrowserWasStarted(KvDownloadBrowser browser);
    // The user's browser for https (else http) links; None when none is set.
    static KvDownloadBrowser DefaultBrowser();
    // Ends every process of the browser; a success record also when none runs. Safari, None and values
    // outside the table end nothing.
    static std::shared_ptr<const IKvError> CloseBrowser(KvDownloadBrowser browser);
    // Always the end-of-stream record: installation is not examined.
    static std::shared_ptr<const IKvError> BrowserHasInstalled(KvDownloadBrowser browser);

    virtual KvDownloadBrowser Browser() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual std::shared_ptr<const IKvError> Error() const = 0;
    virtual bool IsCookieWrotten() const = 0;
    // Seconds since 1970-01-01 UTC when the state was made.
    virtual int64_t Timestamp() const = 0;
    virtual bool IsValid() const = 0;
    // "m_cookieWrotten", "m_browser", "m_timestamp", and "m_err" when there is an error.
    virtual std::shared_ptr<IKvJsonValue> ToJson() const = 0;
    // Always true, once BrowserIsRunning has looked at the processes.
    virtual bool IsSettled() const = 0;
    virtual bool IsPending() const = 0;
    virtual bool BrowserIsRunning() const = 0;

protected:
    ~IKvBrowserState() = default;
};
} // namespace Mirtavel
