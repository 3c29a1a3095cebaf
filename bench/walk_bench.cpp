// Whole searches: seconds per run of all 2^36 steps, for the three programs on 24 fixed pseudo-random
// data rows, at KRATNO 10^9 and 10^6, with what the run prints sent to /dev/null.
//
//   build/walk_bench                                   every program, row and interval
//   build/walk_bench --benchmark_filter=matsearch12/   one program
//
// Each run is the walk<P>(2^36) that the program runs after reading its data row; the figure is the
// wall time of one run on one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "walk.h"

namespace {

// Data row n: the row parameters of a fixed pseudo-random row.
template <const Program& P>
void buildDataRow(int n) {
  std::mt19937_64 rng(n);
  Parameters A = {};
  for (int k = 1; k <= pairs; ++k) A[k] = rng();
  build<P.construction>(A);
}

// Seconds that f takes, with what it prints sent to /dev/null.
template <class F>
double quietSeconds(F&& f) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  std::FILE* sink = std::fopen("/dev/null", "w");
  dup2(fileno(sink), STDOUT_FILENO);
  const auto start = std::chrono::steady_clock::now();
  f();
  std::fflush(stdout);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::fclose(sink);
  return took.count();
}

template <const Program& P>
void wholeSearch(benchmark::State& state) {
  kratno = static_cast<word>(state.range(1));
  for (auto _ : state) {
    buildDataRow<P>(static_cast<int>(state.range(0)));
    state.SetIterationTime(quietSeconds([] { walk<P>(fullWalk); }));
  }
}

void rowsAndIntervals(benchmark::internal::Benchmark* b) {
  b->ArgNames({"row", "kratno"})
      ->ArgsProduct({benchmark::CreateDenseRange(1, 24, 1), {1000000000, 1000000}})
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(wholeSearch<matsearch12>)->Name("matsearch12")->Apply(rowsAndIntervals);
BENCHMARK(wholeSearch<matsearch19>)->Name("matsearch19")->Apply(rowsAndIntervals);
BENCHMARK(wholeSearch<matsearch4>)->Name("matsearch4")->Apply(rowsAndIntervals);

}  // namespace
