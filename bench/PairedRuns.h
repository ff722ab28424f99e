// What the benchmarks that compare two settings of the engine share. A shared machine drifts by
// more than the effects measured, so runs come in pairs, one of each side back to back, each pair
// gives one ratio taken within it, and the median of the ratios is the figure, with bounds that
// hold whatever the ratios' distribution.
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

inline double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The order statistics that bound the median of `n` ratios with at least 95 % confidence,
// whatever their distribution: the k-th smallest and the k-th largest, k from the binomial tail.
// 0 when n is too small for any (below 6).
inline int MedianBoundRank(int n) {
    double tail = 0, term = std::pow(0.5, n); // P(fewer than k of n fall below the median)
    int k = 0;
    while (k < n) {
        if (tail + term > 0.025) break;
        tail += term;
        term *= static_cast<double>(n - k) / (k + 1);
        ++k;
    }
    return k;
}

// The one-minute load average: how busy the shared machine was around a pair.
inline double LoadAverage() {
    double load = -1;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}
