// bench_load's program linked with KvFoundation2: does nothing, unless asked to time AnyBrowserWasStarted.
#include "KvBench.h"

#include <Mirtavel/IKvCookieStock.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    // The flag without a count leaves argc at 2, so the program exits 0 without timing anything.
    if (argc < 3 || std::strcmp(argv[1], "--any-browser") != 0)
        return 0;
    // "0", "-5" or "abc" all become 1, so the median never gets an empty list.
    const int calls = std::max(1, std::atoi(argv[2]));
    std::vector<double> times;
    Mirtavel::KvDownloadBrowser found = Mirtavel::KvDownloadBrowserNone;
    // Each call overwrites found, so the printed answer is the last one.
    for (int i = 0; i < calls; ++i)
        times.push_back(KvBench::seconds([&] { found = Mirtavel::IKvCookieStock::AnyBrowserWasStarted(); }));
    std::printf("AnyBrowserWasStarted: %.2f ms (median of %d calls, answer %d)\n", KvBench::median(times) * 1e3, calls,
        int(found));
    return 0;
}
