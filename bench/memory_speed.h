// The machine's memory speed beside a row's figures: frames that read
// tens of megabytes of tiles or entities run at the speed of the memory,
// which differs between machines (and on a shared one with the load).
//
//   addMemorySpeed   sets the row's counters mem_read_GBps (a sum of 8-byte
//                    words) and mem_copy_GBps (memcpy, bytes read and
//                    written), each the best of three passes over buffers
//                    of 256 MB, far beyond the caches, on the calling core
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace memory_speed {

constexpr size_t kWords = size_t{32} << 20; // 256 MB

inline std::vector<uint64_t>& buffer(int which)
{
    static std::vector<uint64_t> buffers[2] = {std::vector<uint64_t>(kWords, 1),
                                               std::vector<uint64_t>(kWords, 2)};
    return buffers[which];
}

// Gigabytes a second of the fastest of three passes of `pass`, which moves
// `bytes` bytes.
template <typename Pass>
double best(size_t bytes, Pass pass)
{
    double fastest = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        pass();
        fastest = std::min(
            fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return double(bytes) / fastest / 1e9;
}

} // namespace memory_speed

inline void addMemorySpeed(benchmark::State& state)
{
    using namespace memory_speed;
    std::vector<uint64_t>& a = buffer(0);
    std::vector<uint64_t>& b = buffer(1);
    const size_t bytes = kWords * sizeof(uint64_t);
    state.counters["mem_read_GBps"] = best(bytes, [&] {
        // Four sums, so that the additions do not wait on each other.
        uint64_t s[4] = {};
        for (size_t i = 0; i < kWords; i += 4)
            for (int k = 0; k < 4; ++k)
                s[k] += a[i + size_t(k)];
        benchmark::DoNotOptimize(s);
    });
    state.counters["mem_copy_GBps"] = best(2 * bytes, [&] {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    });
}
