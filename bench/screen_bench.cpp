// Time per call of the weight screen isitgood() on matrices that end the call at different depths.
// items_per_second is the rate of checks (population counts) in the calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "screen.h"

namespace {

using Matrix = std::array<word, rows>;

struct Shape {
  std::vector<int> set;  // rows planted to fail, empty for a matrix that passes
  int checks;            // checks a call performs, the failing one included
};

// Random 64-bit rows from a fixed seed, redrawn until the matrix passes; then the last row of the
// set is rewritten so that the XOR of the set's rows has 15 - t - 1 one-bits, failing its check.
Matrix build(const Shape& shape) {
  std::mt19937_64 rng(0x1234abcd);
  Matrix b;
  do {
    for (auto& r : b) r = rng();
    std::copy(b.begin(), b.end(), B);
  } while (!isitgood());
  if (!shape.set.empty()) {
    const int t = static_cast<int>(shape.set.size());
    word x = ~word{0} >> (64 - (15 - t));
    for (std::size_t k = 0; k + 1 < shape.set.size(); ++k) x ^= b[shape.set[k]];
    b[shape.set.back()] = x;
  }
  return b;
}

void BM_Screen(benchmark::State& state, const Shape& shape) {
  const Matrix b = build(shape);
  std::copy(b.begin(), b.end(), B);
  const int want = shape.set.empty() ? 1 : 0;
  std::array<int, 4> slots{-1, -1, -1, -1};
  std::copy(shape.set.begin(), shape.set.end(), slots.begin());
  if (isitgood() != want || std::array<int, 4>{i, j, l, m} != slots) {
    state.SkipWithError("matrix does not end the call where intended");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(isitgood());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * shape.checks);
}

const Shape failsAtRow0{{0}, 1};
const Shape failsInPairs{{34, 35}, 666};          // last pair
const Shape failsInTriples{{33, 34, 35}, 7806};   // last triple
const Shape failsInQuadruples{{5, 17, 18, 30}, 38349};
const Shape passes{{}, 66711};

}  // namespace

BENCHMARK_CAPTURE(BM_Screen, FailsAtRow0, failsAtRow0);
BENCHMARK_CAPTURE(BM_Screen, FailsInPairs, failsInPairs);
BENCHMARK_CAPTURE(BM_Screen, FailsInTriples, failsInTriples);
BENCHMARK_CAPTURE(BM_Screen, FailsInQuadruples, failsInQuadruples);
BENCHMARK_CAPTURE(BM_Screen, Passes, passes);
