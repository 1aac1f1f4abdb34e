#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <string>
#include <vector>

namespace Mirtavel
{
// Byte-wise helpers for the library's UTF-8 strings, in the C locale whatever the process locale is, so
// bytes of multi-byte characters are never changed, trimmed or split.
class KVFOUNDATION_EXPORT IKvStringHelper
{
public:
    // Trim characters: the C isspace set and the NUL byte (fixed buffers filled by C calls end in NULs).
    static std::string Trimmed(const std::string &text);
    static std::string LeftTrimmed(const std::string &text);
    static std::string RightTrimmed(const std::string &text);
    // getline semantics: "1..3" gives 1, "", 3; "1.2." gives two fields; "" gives none.
    static std::vector<std::string> Split(const std::string &text, char separator);
    static std::vector<std::string> RemoveWhiteSpaceString(const std::vector<std::string> &items);
    // Leading empty items leave no separators behind; later empty items do.
    static std::string Join(std::vector<std::string> items, char separator);
    static std::string Join(std::vector<std::string> items, const std::string &separator);
    // Only digits and full stops, at least one byte.
    static bool IsNumberString(const std::string &text);
    static std::string ToLower(const std::string &text);
    static std::string ToUpper(const std::string &text);
    // wchar_t is 32 bits here: the wide strings hold UTF-32. Invalid input becomes U+FFFD.
    static std::wstring ToWideString(const std::string &text);
    static std::string ToUTF8String(const std::wstring &text);
};
} // namespace Mirtavel
