#pragma once

#include <functional>
#include <string>

namespace Mirtavel
{
// The update flow's progress window: a busy indicator while a check runs, a percentage bar with Cancel while
// an installer downloads. GUI thread only; texts are UTF-8.
class KvProgressCtr
{
public:
    virtual void Show() = 0;
    // Never calls the cancel callback.
    virtual void Close() = 0;
    virtual void SetWindowTitle(const std::string &title) = 0;
    virtual void SetText(const std::string &text) = 0;
    virtual void SetCancelHidden(bool hidden) = 0;
    // Kept for their place in the table; they do nothing.
    virtual void ReservedA(bool on) = 0;
    virtual void ReservedB() = 0;
    // False: Qt's busy indicator, without the percentage text.
    virtual void SetDeterminate(bool determinate) = 0;
    virtual bool IsCancelHidden() = 0;
    virtual void SetValue(int percent) = 0;
    // Called once when the user presses Cancel.
    virtual void SetCancelCallback(std::function<void()> callback) = 0;
    virtual bool IsVisible() = 0;

protected:
    ~KvProgressCtr() = default;
};
} // namespace Mirtavel
