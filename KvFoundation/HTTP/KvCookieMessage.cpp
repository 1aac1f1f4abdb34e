#include "KvCookieMessage.h"

#include <ctime>

namespace Mirtavel
{
namespace
{
    // Little-endian whatever the machine, as the other side reads it.
    void putLE(unsigned char *at, uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            at[i] = static_cast<unsigned char>(value >> (8 * i));
    }

    uint64_t getLE(const unsigned char *at, int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t(at[i]) << (8 * i);
        return value;
    }
} // namespace

std::shared_ptr<const IKvCookieMessage> IKvCookieMessage::MallocCookieMessage(int messageID, KvDownloadBrowser browser)
{
    return std::make_shared<KvCookieMessage>(messageID, browser, static_cast<int64_t>(std::time(nullptr)));
}

std::shared_ptr<const IKvCookieMessage> IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvData> data)
{
    if (!data || data->Length() < KvCookieMessage::DataSize || !data->Bytes())
        return std::make_shared<KvCookieMessage>(0, KvDownloadBrowserNone, 0);
    const unsigned char *bytes = data->Bytes();
    return std::make_shared<KvCookieMessage>(static_cast<int32_t>(getLE(bytes + 12, 4)),
        static_cast<KvDownloadBrowser>(static_cast<int32_t>(getLE(bytes + 8, 4))),
        static_cast<int64_t>(getLE(bytes, 8)));
}

std::shared_ptr<const IKvCookieMessage> IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvJsonValue> json)
{
    if (!json)
        return std::make_shared<KvCookieMessage>(0, KvDownloadBrowserNone, 0);
    return std::make_shared<KvCookieMessage>(json->GetValueInt("m_msgID"),
        static_cast<KvDownloadBrowser>(json->GetValueInt("m_browser")), json->GetValueInt64("m_timestamp"));
}

std::shared_ptr<IKvData> KvCookieMessage::ToData() const
{
    auto data = IKvData::MallocData(DataSize);
    if (unsigned char *bytes = data->Bytes()) {
        putLE(bytes, static_cast<uint64_t>(m_timestamp), 8);
        putLE(bytes + 8, static_cast<uint32_t>(m_browser), 4);
        putLE(bytes + 12, static_cast<uint32_t>(m_messageID), 4);
    }
    return data;
}

std::shared_ptr<IKvJsonValue> KvCookieMessage::ToJson() const
{
    auto json = IKvJsonValue::JsonValueNull();
    json->SetInt64("m_timestamp", m_timestamp);
    json->SetInt("m_browser", m_browser);
    json->SetInt("m_msgID", m_messageID);
    return json;
}
} // namespace Mirtavel
