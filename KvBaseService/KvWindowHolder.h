#pragma once

#include <memory>

class QWidget;

namespace Mirtavel
{
// The update windows live in process-wide holders (KvBaseServiceGlobals) and leave them when the user is
// done with them, often from inside their own click or close handler. So a released window is deleted later,
// from the event loop. Once the application object is gone Qt can destroy no widget: one released then (the
// library unloads after main returns) is kept, reachable, until the process ends.
void KvReleaseWindow(QWidget *window);
// Empties every holder when the application's loop ends, so the windows go while Qt can still destroy them.
void KvReleaseWindowsAtQuit(QWidget *window);

// A new window, released through KvReleaseWindow.
template <class Window> std::shared_ptr<Window> KvMakeWindow()
{
    auto window = std::shared_ptr<Window>(new Window, [](Window *w) { KvReleaseWindow(w); });
    KvReleaseWindowsAtQuit(window.get());
    return window;
}

// Empties the holder when it holds window, and only then: a window deleted later may still see a click.
template <class Window> void KvLeaveHolder(std::shared_ptr<Window> &holder, const Window *window)
{
    if (holder.get() == window)
        holder.reset();
}
} // namespace Mirtavel
