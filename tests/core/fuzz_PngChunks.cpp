// The PNG chunk filter under libFuzzer: any bytes, the contract of PngCleanContract.h; a broken promise stops
// the run with the input that broke it. Built by a clang build only (tests/CMakeLists.txt), run by hand:
//
//   build-fuzz/tests/fuzz_PngChunks -max_total_time=600 CORPUS_FOLDER
#include "PngCleanContract.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString broken = pngcontract::broken(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "pngchunks::clean %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
