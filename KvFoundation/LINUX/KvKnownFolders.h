#pragma once

#include <string>

namespace Mirtavel
{
// These read only the environment and /proc, never a static of ours or of Qt, so the settings store can
// use them while the libraries' statics are being released.

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (the XDG rule QStandardPaths follows).
std::string KvConfigHome();
// The running program's file (/proc/self/exe); "" when it cannot be read.
std::string KvExecutablePath();
// The full path of a loaded shared object: "KvFoundation2" finds libKvFoundation2.so.2; "" when none.
std::string KvLoadedModulePath(const std::string &moduleName);
// A folder private to the user (0700, owned by us), ending in "/": $XDG_RUNTIME_DIR, else
// <cache>/<program name>/tmp; "" when none can be had.
std::string KvPrivateTemporaryFolder();
} // namespace Mirtavel
