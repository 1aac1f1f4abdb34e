#pragma once

#include <Mirtavel/IKvCookieMessage.h>

namespace Mirtavel
{
class KvCookieMessage final : public IKvCookieMessage
{
public:
    KvCookieMessage(int32_t messageID, KvDownloadBrowser browser, int64_t timestamp)
        : m_messageID(messageID)
        , m_browser(browser)
        , m_timestamp(timestamp)
    {
    }

    int32_t MessageID() const override { return m_messageID; }
    KvDownloadBrowser Browser() const override { return m_browser; }
    int64_t Timestamp() const override { return m_timestamp; }
    std::shared_ptr<IKvData> ToData() const override;
    std::shared_ptr<IKvJsonValue> ToJson() const override;
    bool IsValid() const override { return m_timestamp > 0; }

    static constexpr unsigned int DataSize = 16;

private:
    int32_t m_messageID;
    KvDownloadBrowser m_browser;
    int64_t m_timestamp;
};
} // namespace Mirtavel
