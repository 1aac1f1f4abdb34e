#pragma once

// Timing helpers of the foundation library's benchmarks: medians of interleaved rounds, so a noisy
// shared machine slows both sides of a ratio alike.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace KvBench
{
inline double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs a and b alternately (a first in even rounds, b first in odd ones) and returns their medians.
inline std::pair<double, double> interleaved(int rounds, const std::function<void()> &a, const std::function<void()> &b)
{
    std::vector<double> first, second;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            first.push_back(seconds(a));
            second.push_back(seconds(b));
        } else {
            second.push_back(seconds(b));
            first.push_back(seconds(a));
        }
    }
    return { median(first), median(second) };
}

// Keeps a result alive so the compiler cannot drop the work that made it.
template <typename T> inline void keep(const T &value)
{
    asm volatile("" : : "g"(&value) : "memory");
}
} // namespace KvBench
