#pragma once

#include <Mirtavel/IKvBrowserState.h>
#include <Mirtavel/IKvData.h>
#include <Mirtavel/IKvJsonValue.h>

#include <cstdint>
#include <memory>

namespace Mirtavel
{
// A numbered request about one browser, passed between processes through the cookie stock. Immutable.
// A message without a time (timestamp 0 or less) counts as no message.
class KVFOUNDATION_EXPORT IKvCookieMessage
{
public:
    // Made now.
    static std::shared_ptr<const IKvCookieMessage> MallocCookieMessage(int messageID, KvDownloadBrowser browser);
    // From the 16-byte form (the first 16 bytes of a longer buffer); a shorter or empty buffer gives id 0,
    // browser None and no time.
    static std::shared_ptr<const IKvCookieMessage> MallocCookieMessage(std::shared_ptr<const IKvData> data);
    // From the JSON form; missing members read as 0; an empty pointer gives id 0, browser None, no time.
    static std::shared_ptr<const IKvCookieMessage> MallocCookieMessage(std::shared_ptr<const IKvJsonValue> json);

    virtual int32_t MessageID() const = 0;
    virtual KvDownloadBrowser Browser() const = 0;
    // Seconds since 1970-01-01 UTC.
    virtual int64_t Timestamp() const = 0;
    // Little-endian: timestamp (8 bytes), browser (4), id (4).
    virtual std::shared_ptr<IKvData> ToData() const = 0;
    // "m_timestamp", "m_browser", "m_msgID".
    virtual std::shared_ptr<IKvJsonValue> ToJson() const = 0;
    virtual bool IsValid() const = 0;

protected:
    ~IKvCookieMessage() = default;
};
} // namespace Mirtavel
