// What the output rule costs, standard output a file: nanoseconds per progress line printed with
// printf alone, with printf and then lineWritten (the rule: a flush when the last one is a tenth of
// a second ago), and with printf and a flush of every line (the rule not chosen); and the walk over
// 2^26 steps with KRATNO 1000 on the data rows of walk_bench, which prints 67,108 lines.
//
//   build/output_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "output.h"
#include "walk.h"

namespace {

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

// Data row n of walk_bench: the row parameters of a fixed pseudo-random row.
template <const Program& P>
void buildDataRow(int n) {
  std::mt19937_64 rng(n);
  Parameters A = {};
  for (int k = 1; k <= pairs; ++k) A[k] = rng();
  build<P.construction>(A);
}

template <const Program& P>
void walkToAFile(benchmark::State& state) {
  kratno = 1000;
  for (auto _ : state) {
    buildDataRow<P>(static_cast<int>(state.range(0)));
    state.SetIterationTime(secondsToAFile([] { walk<P>(word{1} << 26); }));
  }
}

void rows(benchmark::internal::Benchmark* b) {
  b->ArgName("row")->DenseRange(1, 4)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(walkToAFile<matsearch12>)->Name("matsearch12")->Apply(rows);
BENCHMARK(walkToAFile<matsearch19>)->Name("matsearch19")->Apply(rows);
BENCHMARK(walkToAFile<matsearch4>)->Name("matsearch4")->Apply(rows);

}  // namespace
