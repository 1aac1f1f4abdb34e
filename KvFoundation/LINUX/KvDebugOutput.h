#pragma once

#include <cstddef>
#include <string_view>

namespace Mirtavel
{
// The one sink that stands in for the debugger output: standard error, written with write(2) so it works
// from any thread and while the library's statics are being released.
void KvDebugOutput(std::string_view bytes);
} // namespace Mirtavel
