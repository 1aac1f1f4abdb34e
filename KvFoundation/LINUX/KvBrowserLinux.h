#pragma once

#include <Mirtavel/IKvBrowserState.h>

#include <string>

namespace Mirtavel
{
struct KvProcEntry;

// Whether the process is one of the browser's: the last component of its executable is, whole, one of the
// browser's own executables (a closed table). Safari, None and values outside the table have none, and a
// process whose executable cannot be read is nobody's: its status name is cut short and chosen by itself.
bool KvIsBrowserProcess(KvDownloadBrowser browser, const KvProcEntry &entry);

// Ends every process of the browser with SIGKILL; 0 or the errno of the first failure.
int KvKillBrowserProcesses(KvDownloadBrowser browser);

// The first of browsers[0..count) whose process runs, from one walk of the process table; None when none.
KvDownloadBrowser KvFirstRunningBrowser(const KvDownloadBrowser *browsers, int count);

// The desktop's default browser from the XDG mimeapps.list files, in their standard order (each folder's
// desktop-specific lists before its general one): $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS,
// $XDG_DATA_HOME/applications, $XDG_DATA_DIRS/applications. The first handler of https links, else of
// http links, named by its desktop id, else by the program of its desktop file's Exec line. Reads the
// environment at every call; no child process.
KvDownloadBrowser KvDefaultBrowserFromXdg();
} // namespace Mirtavel
