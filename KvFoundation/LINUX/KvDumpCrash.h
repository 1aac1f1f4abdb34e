#pragma once

#include <string>

namespace Mirtavel
{
// The crash-report writer: handlers of the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) that
// write a text report into the log's folder, then hand the signal on to the handler that was there
// before (the program's crash reporter, or the default that ends the process). Installed once.
void KvInstallCrashHandler(const std::string &folder);
bool KvCrashDumpFolderIsSet();
} // namespace Mirtavel
