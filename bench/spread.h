#pragma once
// The spread of a benchmark's figures over its runs: min, median and max.
#include <algorithm>
#include <cstdio>
#include <vector>

namespace brellix::bench {

struct Spread {
  double min, median, max;
};

inline Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return {values.front(), n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.back()};
}

// Runs two typists in turn, the first one first on even runs, so that neither
// always comes after the other.
template <typename First, typename Second>
void InTurn(int run, const First& first, const Second& second) {
  if (run % 2 == 0) {
    first();
    second();
  } else {
    second();
    first();
  }
}

// One line: what, then min, median and max with the given decimals.
inline void PrintSpread(const char* what, const std::vector<double>& values, int decimals) {
  const Spread s = SpreadOf(values);
  std::printf("  %-24s %10.*f %10.*f %10.*f\n", what, decimals, s.min, decimals, s.median, decimals, s.max);
}

}  // namespace brellix::bench
