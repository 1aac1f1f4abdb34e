/*
 * Formats in two passes, each on its own copy of args, because a pass uses the list up.
 */
#include "KvFormat.h"

#include <cstdio>

namespace Mirtavel
{
std::string KvVFormat(const char *format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    va_list copy;
    va_copy(copy, args);
    // The extra byte is the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, format, copy);
    va_end(copy);
    return text;
}
} // namespace Mirtavel
