#pragma once

#include <Mirtavel/IKvBrowserState.h>

namespace Mirtavel
{
class KvBrowserState final : public IKvBrowserState
{
public:
    KvBrowserState(KvDownloadBrowser browser, int64_t timestamp)
        : m_browser(browser)
        , m_timestamp(timestamp)
    {
    }

    KvDownloadBrowser Browser() const override { return m_browser; }
    bool IsEmpty() const override { return m_empty; }
    std::shared_ptr<const IKvError> Error() const override { return m_error; }
    bool IsCookieWrotten() const override { return m_cookieWritten; }
    int64_t Timestamp() const override { return m_timestamp; }
    bool IsValid() const override { return m_valid; }
    std::shared_ptr<IKvJsonValue> ToJson() const override;
    bool IsSettled() const override;
    bool IsPending() const override;
    bool BrowserIsRunning() const override { return BrowserWasStarted(m_browser); }

private:
    friend class IKvBrowserState; // the factories fill in the fields of a new state

    bool m_valid = true;
    bool m_cookieWritten = false;
    KvDownloadBrowser m_browser;
    std::shared_ptr<const IKvError> m_error;
    int64_t m_timestamp;
    bool m_empty = false;
};
} // namespace Mirtavel
