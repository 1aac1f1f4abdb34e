/*
 * Trims, splits, joins, case-maps and converts strings without any shared state, each call
 * returning a new value. Trimming, case mapping and the number test compare plain ASCII values, so
 * the bytes of multi-byte UTF-8 characters pass through trimming and case mapping unchanged. The
 * list cleaner builds on the trimming, and both joins end in the one that takes a string
 * separator.
 */
#include <Mirtavel/IKvStringHelper.h>

#include <QString>

#include <sstream>

namespace Mirtavel
{
namespace
{
    // The C locale's isspace set plus NUL, tested by value so the process locale never matters.
    bool isTrim(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\0';
    }
} // namespace

std::string IKvStringHelper::Trimmed(const std::string &text)
{
    return LeftTrimmed(RightTrimmed(text));
}

std::string IKvStringHelper::LeftTrimmed(const std::string &text)
{
    // Text made only of trimmed characters takes begin to size(), which substr accepts and answers
    // with an empty string.
    size_t begin = 0;
    while (begin < text.size() && isTrim(text[begin]))
        ++begin;
    return text.substr(begin);
}

std::string IKvStringHelper::RightTrimmed(const std::string &text)
{
    size_t end = text.size();
    while (end > 0 && isTrim(text[end - 1]))
        --end;
    return text.substr(0, end);
}

// Empty fields inside the text are kept, but getline yields none after a final separator: with ','
// "a,,b," gives "a", "", "b", and empty text gives no fields.
std::vector<std::string> IKvStringHelper::Split(const std::string &text, char separator)
{
    std::vector<std::string> fields;
    std::istringstream stream(text);
    std::string field;
    while (std::getline(stream, field, separator))
        fields.push_back(field);
    return fields;
}

std::vector<std::string> IKvStringHelper::RemoveWhiteSpaceString(const std::vector<std::string> &items)
{
    std::vector<std::string> kept;
    for (const std::string &item : items) {
        std::string trimmed = Trimmed(item);
        if (!trimmed.empty())
            kept.push_back(std::move(trimmed));
    }
    return kept;
}

std::string IKvStringHelper::Join(std::vector<std::string> items, char separator)
{
    return Join(std::move(items), std::string(1, separator));
}

std::string IKvStringHelper::Join(std::vector<std::string> items, const std::string &separator)
{
    std::string joined;
    for (const std::string &item : items) {
        // Tests the text built so far, not the index, so leading empty items add no separator: "",
        // "a", "", "b" with "," gives "a,,b".
        if (joined.empty())
            joined = item;
        else
            joined += separator + item;
    }
    return joined;
}

// Checks characters without parsing: "1.2.3" and "." pass, "-1" and "1e5" do not.
bool IKvStringHelper::IsNumberString(const std::string &text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!(c == '.' || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string IKvStringHelper::ToLower(const std::string &text)
{
    std::string out = text;
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string IKvStringHelper::ToUpper(const std::string &text)
{
    std::string out = text;
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::wstring IKvStringHelper::ToWideString(const std::string &text)
{
    if (text.empty())
        return std::wstring();
    // The explicit length keeps embedded NULs; malformed UTF-8 becomes U+FFFD.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
}

std::string IKvStringHelper::ToUTF8String(const std::wstring &text)
{
    // By hand: a lone surrogate or a value past U+10FFFF must come out as U+FFFD, not as its own bytes.
    std::string out;
    out.reserve(text.size());
    for (wchar_t wide : text) {
        // A negative wchar_t turns into a huge unsigned value here, so the range test below
        // catches it too.
        char32_t c = char32_t(wide);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC takes this branch: 0xE0|0x2, 0x80|0x02, 0x80|0x2C give E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
} // namespace Mirtavel
