#pragma once

#include "LINUX/KvShareMemoryLinux.h"

#include <Mirtavel/IKvCookieStock.h>

#include <cstdint>
#include <memory>

namespace Mirtavel
{
// The process-wide stock of records exchanged with browser helpers through one shared block. Made while
// the library loads, in every process that links it: making it only opens the block.
//
// A record is a little-endian length L (the text's bytes plus a terminating zero) followed by the text.
// The message and the browser states have 2048 bytes each; the cookie text runs from 1 MiB to the end of
// the block. Any process of the user can write the block, so a length is never trusted beyond its
// record's room, and a record that would not fit in its room is refused rather than run into the next.
class KvCookieStock final : public IKvCookieStock
{
public:
    KvCookieStock();

    std::shared_ptr<const IKvError> PostCookieMessage(std::shared_ptr<const IKvCookieMessage> message) override;
    std::shared_ptr<const IKvCookieMessage> GetCookieMessage(std::shared_ptr<const IKvError> *error) override;
    std::shared_ptr<const IKvBrowserState> GetBrowserState(KvDownloadBrowser browser) override;
    std::shared_ptr<const IKvError> SetBrowserState(
        std::shared_ptr<const IKvBrowserState> state, KvDownloadBrowser browser) override;
    std::string GetCookieText() override;
    void SetCookieText(const std::string &text) override;

    // 20 MiB: the message and browser-state records, then the cookie text from 1 MiB on.
    static constexpr unsigned int BlockSize = 0x1400000;
    static constexpr uint32_t MessageOffset = 0;
    static constexpr uint32_t RecordRoom = 2048;
    static constexpr uint32_t CookieTextOffset = 0x100000;
    static constexpr uint32_t CookieTextRoom = BlockSize - CookieTextOffset;
    // A holder that died keeps the lock taken; nobody waits longer than this for it.
    static constexpr unsigned int LockBoundMs = 3000;

private:
    // Why a record was not reached: each operation says which, never a missing block for a busy lock.
    enum class Access { Done, NoBlock, LockTimedOut, Unusable };
    Access readRecord(uint32_t offset, uint32_t room, std::string *text);
    Access writeRecord(uint32_t offset, const std::string &text);
    Access clearRecord(uint32_t offset, uint32_t room);
    template <typename Work> Access locked(Work work);
    // The Base64 JSON text of a record, decoded and parsed; null when it is none.
    std::shared_ptr<IKvJsonValue> jsonRecord(uint32_t offset, Access *access);
    // The failure record of function for an access that was not done; noBlockText when there is no block.
    static std::shared_ptr<const IKvError> failure(Access access, const char *function, const char *noBlockText);

    // Empty when the block could not be had; every operation then answers as a stock without one.
    std::shared_ptr<KvShareMemoryLinux> m_shareMemory;
};
} // namespace Mirtavel
