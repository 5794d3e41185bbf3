#pragma once
// The plain baseline of the benchmarks' ratios: a memcpy of a page's bytes;
// the median of a set of timings.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace benchwindow {

// Best time of a few memcpy passes of bytes between two buffers that were
// written before (so no first-touch cost is counted), in seconds.
inline double memcpySeconds(size_t bytes, int rounds = 5)
{
    std::vector<char> from(bytes, 1), to(bytes, 2);
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        std::memcpy(to.data(), from.data(), bytes);
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    if (to[bytes / 2] != 1)
        std::printf("memcpy: unexpected bytes\n");
    return best;
}

// The middle of a set of timings (the upper middle of an even set); 0 when empty.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace benchwindow
