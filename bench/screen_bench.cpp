#include <benchmark/benchmark.h>
#include "screen.h"
static void BM_x(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(isitgood()); }
BENCHMARK(BM_x);
