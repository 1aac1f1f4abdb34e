#pragma once

#include <Mirtavel/IKvBrowserState.h>

#include <string>

namespace Mirtavel
{
// The name a browser's processes have here (the last component of their executable), matched as a part
// of the process name: "chrome", "msedge", "firefox" (also firefox-esr), "brave", "opera", "vivaldi",
// "chromium". "" for Safari, None and values outside the table: they have no process, so nothing is
// looked for or ended by a name that could match unrelated processes.
std::string KvBrowserProcessName(KvDownloadBrowser browser);

// The first of browsers[0..count) whose process runs, from one walk of the process table; None when none.
KvDownloadBrowser KvFirstRunningBrowser(const KvDownloadBrowser *browsers, int count);

// The desktop's default browser from the XDG mimeapps.list files, in their standard order (each folder's
// desktop-specific lists before its general one): $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS,
// $XDG_DATA_HOME/applications, $XDG_DATA_DIRS/applications. The first handler of https links, else of
// http links, named by its desktop id, else by the program of its desktop file's Exec line. Reads the
// environment at every call; no child process.
KvDownloadBrowser KvDefaultBrowserFromXdg();
} // namespace Mirtavel
