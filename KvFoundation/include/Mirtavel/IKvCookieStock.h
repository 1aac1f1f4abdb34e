#pragma once

#include <Mirtavel/IKvBrowserState.h>
#include <Mirtavel/IKvCookieMessage.h>
#include <Mirtavel/IKvError.h>

#include <memory>
#include <string>

namespace Mirtavel
{
// Records exchanged between the processes of one user (an application and a browser helper) through
// one shared block: the latest cookie message, one browser state per browser (vivaldi, chromium and
// every other value share one) and one free-form cookie text. Each record is read or written under the
// block's lock; a record that would not fit in its room is refused, and bytes written by another process
// are never trusted beyond the record's room. Without the block (it was refused at load) or when its
// lock cannot be had within a few seconds (a holder died with it), every operation answers as a stock
// without a block. Safe to call from any thread.
class KVFOUNDATION_EXPORT IKvCookieStock
{
public:
    static std::shared_ptr<IKvCookieStock> SharedCookieStock();
    // The first of chrome, edge, safari, firefox, brave that runs; None when none does.
    static KvDownloadBrowser AnyBrowserWasStarted();
    // The browser helper cannot be registered here: always the "IO Error" record.
    static std::shared_ptr<const IKvError> RegisterBrowserHelper(KvDownloadBrowser browser);
    static std::shared_ptr<const IKvError> RegisterInstalledBrowserHelper();
    static std::shared_ptr<const IKvError> UnRegisterBrowserHelper(KvDownloadBrowser browser);
    static bool BrowserHelperHasRegistered(KvDownloadBrowser browser);

    // An empty pointer when posted; a record (code -1) without a block, for an empty message, or for one
    // that does not fit in its record.
    virtual std::shared_ptr<const IKvError> PostCookieMessage(std::shared_ptr<const IKvCookieMessage> message) = 0;
    // The latest message, which stays until the next post; empty, with a record in *error when error is
    // not null, when there is none.
    virtual std::shared_ptr<const IKvCookieMessage> GetCookieMessage(std::shared_ptr<const IKvError> *error) = 0;
    // Never empty: the stored state (whose browser is the one it was made for), else a placeholder.
    virtual std::shared_ptr<const IKvBrowserState> GetBrowserState(KvDownloadBrowser browser) = 0;
    // Stores the state in the record of browser (an empty state empties it). An empty pointer when done;
    // a record (code -1) without a block, or for a state that does not fit in its record.
    virtual std::shared_ptr<const IKvError> SetBrowserState(
        std::shared_ptr<const IKvBrowserState> state, KvDownloadBrowser browser)
        = 0;
    virtual std::string GetCookieText() = 0;
    // A text too long for its record is not written (the sizes are logged, never the text).
    virtual void SetCookieText(const std::string &text) = 0;

protected:
    ~IKvCookieStock() = default;
};
} // namespace Mirtavel
