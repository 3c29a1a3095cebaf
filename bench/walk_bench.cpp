// The walk against the plain walk it replaces: nanoseconds per step of each, and their ratio, for the
// three programs on fixed data rows over the first 2^25 steps (a search takes 2^36), with the screen
// kernel that this processor gets, and with the portable one (".../portable").
//
//   build/walk_bench                      all programs and data rows
//   build/walk_bench --benchmark_filter=matsearch12
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "reference_walk.h"

namespace {

constexpr word prefix = word{1} << 25;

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
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::fclose(sink);
  return took.count();
}

template <const Program& P>
void walkAgainstReference(benchmark::State& state) {
  const int row = static_cast<int>(state.range(0));
  const ScreenKernel& kernel = state.range(1) ? portableKernel : chosenKernel();
  firstFailing = kernel.firstFailing;
  kratno = 1000000000;
  double reference = 0, fast = 0;
  for (auto _ : state) {
    buildDataRow<P>(row);
    reference += quietSeconds([] { referenceWalk<P>(prefix); });
    buildDataRow<P>(row);
    fast += quietSeconds([] { walk<P>(prefix); });
  }
  const double steps = static_cast<double>(prefix) * static_cast<double>(state.iterations());
  state.counters["reference_ns_per_step"] = reference / steps * 1e9;
  state.counters["walk_ns_per_step"] = fast / steps * 1e9;
  state.counters["ratio"] = reference / fast;
  state.counters["walk_hours_per_search"] = fast / steps * static_cast<double>(fullWalk) / 3600;
  state.SetLabel(kernel.name);
  firstFailing = chosenKernel().firstFailing;
}

// Data rows 1 to 4, each with the chosen kernel (0) and the portable one (1).
void rowsAndKernels(benchmark::internal::Benchmark* b) {
  b->ArgNames({"row", "portable"})->ArgsProduct({{1, 2, 3, 4}, {0, 1}})->Iterations(1)->Unit(benchmark::kSecond);
}

BENCHMARK(walkAgainstReference<matsearch12>)->Name("matsearch12")->Apply(rowsAndKernels);
BENCHMARK(walkAgainstReference<matsearch19>)->Name("matsearch19")->Apply(rowsAndKernels);
BENCHMARK(walkAgainstReference<matsearch4>)->Name("matsearch4")->Apply(rowsAndKernels);

}  // namespace
