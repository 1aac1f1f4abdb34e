#include "KvCookieStock.h"

#include "KvGlobals.h"
#include "LINUX/KvBrowserLinux.h"

#include <Mirtavel/IKvBase64Codec.h>
#include <Mirtavel/IKvJsonReader.h>
#include <Mirtavel/IKvLogConfig.h>

#include <algorithm>
#include <cstring>

namespace Mirtavel
{
namespace
{
    // Vivaldi, chromium, None and every value outside the table share the last record.
    uint32_t stateOffset(KvDownloadBrowser browser)
    {
        switch (browser) {
        case KvDownloadBrowserChrome:
            return 2048;
        case KvDownloadBrowserEdge:
            return 4096;
        case KvDownloadBrowserFirefox:
            return 6144;
        case KvDownloadBrowserBrave:
            return 8192;
        case KvDownloadBrowserSafari:
            return 10240;
        case KvDownloadBrowserOpera:
            return 12288;
        default:
            return 14336;
        }
    }

    // The length word, the text and its terminating zero.
    bool fits(size_t textLength, uint32_t room)
    {
        return textLength <= room && room - textLength >= 5;
    }

    std::shared_ptr<const IKvError> noBlock(const char *function, const char *text)
    {
        return IKvError::MallocError(__FILE__, __LINE__, function, -1, "Error", "%s", text);
    }
} // namespace

KvCookieStock::KvCookieStock()
{
    auto block = std::make_shared<KvShareMemoryLinux>(KvGlobals::ShareMemoryName(), BlockSize);
    if (block->Size() != 0)
        m_shareMemory = std::move(block);
}

std::shared_ptr<IKvCookieStock> IKvCookieStock::SharedCookieStock()
{
    return KvGlobals::CookieStock();
}

KvDownloadBrowser IKvCookieStock::AnyBrowserWasStarted()
{
    static constexpr KvDownloadBrowser order[] = { KvDownloadBrowserChrome, KvDownloadBrowserEdge,
        KvDownloadBrowserSafari, KvDownloadBrowserFirefox, KvDownloadBrowserBrave };
    return KvFirstRunningBrowser(order, 5);
}

template <typename Work> KvCookieStock::Access KvCookieStock::locked(Work work)
{
    if (!m_shareMemory)
        return Access::NoBlock;
    // An unusable block is logged once, by the block; from then on this stock answers as one without it.
    if (!m_shareMemory->Usable())
        return Access::Unusable;
    if (!m_shareMemory->LockWithin(LockBoundMs)) {
        if (!m_shareMemory->Usable())
            return Access::Unusable;
        IKvLogConfig::Warning("KvCookieStock::the block's lock was not had within %u ms", LockBoundMs);
        return Access::LockTimedOut;
    }
    work(*m_shareMemory);
    m_shareMemory->Unlock();
    return Access::Done;
}

std::shared_ptr<const IKvError> KvCookieStock::failure(Access access, const char *function, const char *noBlockText)
{
    switch (access) {
    case Access::Done:
        break;
    case Access::LockTimedOut:
        return IKvError::MallocError(__FILE__, __LINE__, function, -1, "Error",
            "KvCookieStock::the block's lock was not had within %u ms", LockBoundMs);
    case Access::Unusable:
        return IKvError::MallocError(
            __FILE__, __LINE__, function, -1, "Error", "%s", "KvCookieStock::the block was damaged by another process");
    case Access::NoBlock:
        return noBlock(function, noBlockText);
    }
    return nullptr;
}

KvCookieStock::Access KvCookieStock::readRecord(uint32_t offset, uint32_t room, std::string *text)
{
    text->clear();
    return locked([&](KvShareMemoryLinux &block) {
        block.Seek(offset);
        unsigned char word[4] = {};
        if (block.Read(word, 4) != 4)
            return;
        const uint32_t length
            = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 | uint32_t(word[3]) << 24;
        // Whatever the length claims, nothing past the record's own room is read.
        text->resize(std::min(length, room - 4));
        text->resize(block.Read(text->data(), static_cast<unsigned int>(text->size())));
        const size_t zero = text->find('\0');
        if (zero != std::string::npos)
            text->resize(zero);
    });
}

KvCookieStock::Access KvCookieStock::writeRecord(uint32_t offset, const std::string &text)
{
    const uint32_t length = static_cast<uint32_t>(text.size() + 1);
    const unsigned char word[4] = { static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24) };
    return locked([&](KvShareMemoryLinux &block) {
        block.Seek(offset);
        block.Write(word, 4);
        block.Write(text.c_str(), length);
    });
}

KvCookieStock::Access KvCookieStock::clearRecord(uint32_t offset, uint32_t room)
{
    const std::string zeros(room, '\0');
    return locked([&](KvShareMemoryLinux &block) {
        block.Seek(offset);
        block.Write(zeros.data(), room);
    });
}

std::shared_ptr<IKvJsonValue> KvCookieStock::jsonRecord(uint32_t offset, Access *access)
{
    std::string text;
    *access = readRecord(offset, RecordRoom, &text);
    if (text.empty())
        return nullptr;
    return IKvJsonReader::ReadJsonString(IKvBase64Codec::Decode(text), nullptr);
}

std::shared_ptr<const IKvError> KvCookieStock::PostCookieMessage(std::shared_ptr<const IKvCookieMessage> message)
{
    static const char *const unreachable = "KvCookieStock::1shareMemory is null";
    if (!m_shareMemory)
        return noBlock(__func__, unreachable);
    if (!message)
        return noBlock(__func__, "KvCookieStock::message  is null");
    const std::string text = IKvBase64Codec::Encode(message->ToJson()->ToJsonString());
    if (!fits(text.size(), RecordRoom))
        return KV_ERROR(-1, "Error", "KvCookieStock::a message of %zu bytes does not fit in its record of %u bytes",
            text.size(), RecordRoom);
    return failure(writeRecord(MessageOffset, text), __func__, unreachable);
}

std::shared_ptr<const IKvCookieMessage> KvCookieStock::GetCookieMessage(std::shared_ptr<const IKvError> *error)
{
    Access access = Access::NoBlock;
    if (m_shareMemory) {
        if (auto json = jsonRecord(MessageOffset, &access)) {
            auto message = IKvCookieMessage::MallocCookieMessage(std::shared_ptr<const IKvJsonValue>(json));
            if (message->IsValid())
                return message;
        }
    }
    if (error)
        *error = access == Access::Done ? noBlock(__func__, "KvCookieStock::Empty Message")
                                        : failure(access, __func__, "KvCookieStock::2shareMemory is null");
    return nullptr;
}

std::shared_ptr<const IKvBrowserState> KvCookieStock::GetBrowserState(KvDownloadBrowser browser)
{
    Access access = Access::NoBlock;
    if (m_shareMemory) {
        if (auto json = jsonRecord(stateOffset(browser), &access)) {
            auto state = IKvBrowserState::MallocBrowserState(std::shared_ptr<const IKvJsonValue>(json));
            if (state->IsValid())
                return state;
        }
    }
    return IKvBrowserState::MallocBrowserState(browser);
}

std::shared_ptr<const IKvError> KvCookieStock::SetBrowserState(
    std::shared_ptr<const IKvBrowserState> state, KvDownloadBrowser browser)
{
    static const char *const unreachable = "KvCookieStock::3shareMemory is null";
    if (!m_shareMemory)
        return noBlock(__func__, unreachable);
    const uint32_t offset = stateOffset(browser);
    if (!state)
        return failure(clearRecord(offset, RecordRoom), __func__, unreachable);
    // A long error text would otherwise run into the next browser's record.
    const std::string text = IKvBase64Codec::Encode(state->ToJson()->ToJsonString());
    if (!fits(text.size(), RecordRoom))
        return KV_ERROR(-1, "Error",
            "KvCookieStock::a browser state of %zu bytes does not fit in its record of %u bytes", text.size(),
            RecordRoom);
    return failure(writeRecord(offset, text), __func__, unreachable);
}

std::string KvCookieStock::GetCookieText()
{
    std::string text;
    readRecord(CookieTextOffset, CookieTextRoom, &text);
    return text;
}

void KvCookieStock::SetCookieText(const std::string &text)
{
    if (!m_shareMemory)
        return;
    if (!fits(text.size(), CookieTextRoom)) {
        // The sizes only: the text is a secret.
        IKvLogConfig::Warning("KvCookieStock::a cookie text of %zu bytes does not fit in its record of %u bytes",
            text.size(), CookieTextRoom);
        return;
    }
    writeRecord(CookieTextOffset, text);
}
} // namespace Mirtavel
