#pragma once

#include <cstdarg>
#include <string>

namespace Mirtavel
{
// printf-style formatting into a string: measured once, then formatted. "" when the C library rejects
// the format.
std::string KvVFormat(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
} // namespace Mirtavel
