// bench_kvbase64: Base64 of 20 MiB through the library against QByteArray in the same run.
#include "KvBench.h"

#include <Mirtavel/IKvBase64Codec.h>

#include <QByteArray>

#include <cstdio>
#include <random>

using namespace Mirtavel;

// Times encoding, then decoding, and checks each against Qt's result, so no speed is printed for
// output that differs.
int main()
{
    // A fixed seed gives the same bytes each run; keeping the low 8 bits of each draw covers all
    // byte values.
    std::mt19937 random(5);
    QByteArray bytes(20 * 1024 * 1024, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random());
    const std::string_view view(bytes.constData(), size_t(bytes.size()));

    std::string encoded;
    QByteArray qtEncoded;
    const auto [encode, qtEncode] = KvBench::interleaved(
        9, [&] { encoded = IKvBase64Codec::Encode(view); }, [&] { qtEncoded = bytes.toBase64(); });
    // Must come before the decoding rounds: each side decodes its own text, and equal texts make
    // that the same work.
    if (QByteArray::fromStdString(encoded) != qtEncoded) {
        std::fprintf(stderr, "encodings differ\n");
        return 1;
    }
    std::string decoded;
    QByteArray qtDecoded;
    const auto [decode, qtDecode] = KvBench::interleaved(
        9, [&] { decoded = IKvBase64Codec::Decode(encoded); }, [&] { qtDecoded = QByteArray::fromBase64(qtEncoded); });
    if (QByteArray::fromStdString(decoded) != bytes || qtDecoded != bytes) {
        std::fprintf(stderr, "decodings differ\n");
        return 1;
    }
    std::printf("encode 20 MiB: library %.1f ms, QByteArray %.1f ms (medians of 9, interleaved)\n", encode * 1e3,
        qtEncode * 1e3);
    std::printf("decode 20 MiB: library %.1f ms, QByteArray %.1f ms\n", decode * 1e3, qtDecode * 1e3);
    // Library time over Qt time: 10 ms against 20 ms prints 0.500, so below 1 the library is
    // faster.
    std::printf("base64 encode ratio %.3f\n", encode / qtEncode);
    std::printf("base64 decode ratio %.3f\n", decode / qtDecode);
    return 0;
}
