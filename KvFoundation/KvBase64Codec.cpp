#include <Mirtavel/IKvBase64Codec.h>
#include <Mirtavel/IKvLogConfig.h>

#include <array>

namespace Mirtavel
{
namespace
{
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr unsigned char invalid = 0xFF;

    constexpr std::array<unsigned char, 256> makeReverse()
    {
        std::array<unsigned char, 256> table {};
        for (auto &entry : table)
            entry = invalid;
        for (unsigned char i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(alphabet[i])] = i;
        return table;
    }
    constexpr std::array<unsigned char, 256> reverse = makeReverse();

    void refuse(const char *why, std::string_view text)
    {
        IKvLogConfig::Printf(IKvLogConfig::LogFatal, "Invalid base64 encoded data - %s (%.*s)", why,
            static_cast<int>(text.size()), text.data());
    }

    void invalidCharacter()
    {
        IKvLogConfig::Printf(IKvLogConfig::LogFatal, "Invalid base64 encoded data - Invalid character");
    }
} // namespace

std::string IKvBase64Codec::Encode(std::string_view bytes)
{
    const size_t n = bytes.size();
    std::string out((n + 2) / 3 * 4, '=');
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    char *o = out.data();
    size_t i = 0;
    for (; i + 3 <= n; i += 3, o += 4) {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        o[0] = alphabet[v >> 18];
        o[1] = alphabet[(v >> 12) & 63];
        o[2] = alphabet[(v >> 6) & 63];
        o[3] = alphabet[v & 63];
    }
    if (n - i == 1) {
        o[0] = alphabet[in[i] >> 2];
        o[1] = alphabet[(in[i] & 3) << 4];
    } else if (n - i == 2) {
        o[0] = alphabet[in[i] >> 2];
        o[1] = alphabet[((in[i] & 3) << 4) | (in[i + 1] >> 4)];
        o[2] = alphabet[(in[i + 1] & 15) << 2];
    }
    return out;
}

std::string IKvBase64Codec::Decode(std::string_view text)
{
    const size_t n = text.size();
    if (n == 0)
        return std::string();
    if (n % 4 != 0) {
        refuse("Size not divisible by 4", text);
        return std::string();
    }
    size_t pad = 0;
    for (size_t i = n - 4; i < n; ++i)
        pad += text[i] == '=';
    if (pad > 2) {
        refuse("Found more than 2 padding signs", text);
        return std::string();
    }
    // Undecoded bytes stay "." when a bad character stops the decoding.
    std::string out(3 * (n / 4) - pad, '.');
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());
    char *o = out.data();
    const size_t fullGroups = n / 4 - (pad ? 1 : 0);
    for (size_t g = 0; g < fullGroups; ++g, in += 4, o += 3) {
        const unsigned a = reverse[in[0]], b = reverse[in[1]], c = reverse[in[2]], d = reverse[in[3]];
        if ((a | b | c | d) & 0x80) {
            invalidCharacter();
            return out;
        }
        const uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
    }
    if (pad) {
        const unsigned a = reverse[in[0]], b = reverse[in[1]], c = pad == 1 ? reverse[in[2]] : 0;
        if ((a | b | c) & 0x80) {
            invalidCharacter();
            return out;
        }
        const uint32_t v = (a << 18) | (b << 12) | (c << 6);
        o[0] = static_cast<char>(v >> 16);
        if (pad == 1)
            o[1] = static_cast<char>(v >> 8);
    }
    return out;
}

std::shared_ptr<const IKvData> IKvBase64Codec::Encode(std::shared_ptr<const IKvData> bytes)
{
    return IKvData::MallocDataFromUTF8String(
        Encode(std::string_view(reinterpret_cast<const char *>(bytes->Bytes()), bytes->Bytes() ? bytes->Length() : 0)));
}

std::shared_ptr<const IKvData> IKvBase64Codec::Decode(std::shared_ptr<const IKvData> text)
{
    return IKvData::MallocDataFromUTF8String(
        Decode(std::string_view(reinterpret_cast<const char *>(text->Bytes()), text->Bytes() ? text->Length() : 0)));
}
} // namespace Mirtavel
