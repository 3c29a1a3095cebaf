// What the output rule costs, standard output a file: nanoseconds per progress line printed as the
// walk printed it before (printf alone), as it prints it now (printf, then lineWritten: flushed
// within a tenth of a second by a second thread), and written at once (printf, then fflush, the
// rule not chosen); and the walk over 2^26 steps with KRATNO 1000 on the data rows of walk_bench,
// with its lines as now (rule 0) and each written at once (rule 1).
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
  constexpr word steps = word{1} << 26;
  const int row = static_cast<int>(state.range(0));
  const bool eachLineAtOnce = state.range(1);
  kratno = 1000;
  double seconds = 0;
  std::fflush(stdout);
  if (eachLineAtOnce) std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  for (auto _ : state) {
    buildDataRow<P>(row);
    seconds += secondsToAFile([] { walk<P>(steps); });
  }
  if (eachLineAtOnce) std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
  state.counters["ns_per_step"] = seconds / static_cast<double>(steps) / static_cast<double>(state.iterations()) * 1e9;
}

void rowsAndRules(benchmark::internal::Benchmark* b) {
  b->ArgNames({"row", "rule"})->ArgsProduct({{1, 2, 3, 4}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(walkToAFile<matsearch12>)->Name("matsearch12")->Apply(rowsAndRules);
BENCHMARK(walkToAFile<matsearch19>)->Name("matsearch19")->Apply(rowsAndRules);
BENCHMARK(walkToAFile<matsearch4>)->Name("matsearch4")->Apply(rowsAndRules);

}  // namespace
