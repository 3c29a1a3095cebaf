// Whole searches: seconds per run of all 2^36 steps, for the three programs on 24 fixed pseudo-random
// data rows, at KRATNO 10^9 and 10^6. Also what the output rule costs: nanoseconds per progress line
// printed with printf alone, with printf and then lineWritten (a flush when the last one is a tenth
// of a second ago), and with printf and a flush of every line (the rule not chosen); and walks of 2^26
// steps at KRATNO 1000 (67,108 lines). What is printed goes to a temporary file.
//
//   build/walk_bench                                   everything
//   build/walk_bench --benchmark_filter=matsearch12/   whole searches of one program
//   build/walk_bench --benchmark_filter='line|walk'    the output rule
//
// A whole search is the walk<P>(2^36) that the program runs after reading its data row; the figure is
// the wall time of one run on one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "output.h"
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

// Seconds that f takes, with standard output sent to a temporary file.
template <class F>
double secondsToAFile(F&& f) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  std::FILE* file = std::tmpfile();
  dup2(fileno(file), STDOUT_FILENO);
  const auto start = std::chrono::steady_clock::now();
  f();
  std::fflush(stdout);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::fclose(file);
  return took.count();
}

template <const Program& P>
void walkOfRow(benchmark::State& state, word steps, word interval) {
  kratno = interval;
  for (auto _ : state) {
    buildDataRow<P>(static_cast<int>(state.range(0)));
    state.SetIterationTime(secondsToAFile([steps] { walk<P>(steps); }));
  }
}

template <const Program& P>
void wholeSearch(benchmark::State& state) {
  walkOfRow<P>(state, fullWalk, static_cast<word>(state.range(1)));
}

template <const Program& P>
void walkAtKratno1000(benchmark::State& state) {
  walkOfRow<P>(state, word{1} << 26, 1000);
}

void rowsAndIntervals(benchmark::internal::Benchmark* b) {
  b->ArgNames({"row", "kratno"})
      ->ArgsProduct({benchmark::CreateDenseRange(1, 24, 1), {1000000000, 1000000}})
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

void fourRows(benchmark::internal::Benchmark* b) {
  b->ArgName("row")->DenseRange(1, 4)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(wholeSearch<matsearch12>)->Name("matsearch12")->Apply(rowsAndIntervals);
BENCHMARK(wholeSearch<matsearch19>)->Name("matsearch19")->Apply(rowsAndIntervals);
BENCHMARK(wholeSearch<matsearch4>)->Name("matsearch4")->Apply(rowsAndIntervals);

enum Way { printfAlone, printfLineWritten, printfFlush };

void line(benchmark::State& state) {
  constexpr int count = 1 << 16;
  const auto way = static_cast<Way>(state.range(0));
  double seconds = 0;
  for (auto _ : state)
    seconds += secondsToAFile([way] {
      for (int n = 0; n < count; ++n) {
        std::printf("[%d,%d,%d,%d]%s", 4, 17, 22, n & 31, ",\n");
        if (way == printfLineWritten) lineWritten();
        if (way == printfFlush) std::fflush(stdout);
      }
    });
  state.counters["ns_per_line"] = seconds / count / static_cast<double>(state.iterations()) * 1e9;
}
BENCHMARK(line)->ArgName("way")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK(walkAtKratno1000<matsearch12>)->Name("walk12")->Apply(fourRows);
BENCHMARK(walkAtKratno1000<matsearch19>)->Name("walk19")->Apply(fourRows);
BENCHMARK(walkAtKratno1000<matsearch4>)->Name("walk4")->Apply(fourRows);

}  // namespace
