#pragma once

#include <string>

namespace Mirtavel
{
// The one path separator of the library.
constexpr char kvSeparator = '/';

// True when anything, a dangling link included, stands at path.
bool KvPathExists(const std::string &path);
} // namespace Mirtavel
