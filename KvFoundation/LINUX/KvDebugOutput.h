#pragma once

#include <cstddef>
#include <string_view>

namespace Mirtavel
{
// The one sink that stands in for the debugger output. As on the system the design comes from, nobody sees
// it unless someone watches: the bytes go to standard error only while a debugger is attached (a tracer in
// /proc/self/status) or KV_DEBUG_OUTPUT=1 asks for them, else nowhere. Written with write(2), so it works
// from any thread and while the library's statics are being released.
void KvDebugOutput(std::string_view bytes);
} // namespace Mirtavel
