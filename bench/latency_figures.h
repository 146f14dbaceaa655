// The median, the 95th percentile and the slowest of request times.
#pragma once

#include <algorithm>
#include <vector>

namespace wiki::bench {

struct Figures {
  double p50 = 0, p95 = 0, max = 0;
};

inline Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double f) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(f * ms.size()))];
  };
  return {at(0.50), at(0.95), ms.back()};
}

}  // namespace wiki::bench
