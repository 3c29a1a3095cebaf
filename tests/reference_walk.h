// The plain Gray walk, the yardstick for walk<P>(end): the first screen, then one step per step
// number with a straight screen call wherever the re-screen rule asks and a remainder by kratno at
// every progress check. It prints the same lines as the programs, with the same calls.
//
// Also: captureStdout, which runs a callable with file descriptor 1 sent to a temporary file and
// returns what was written there, and runWalk, which runs a walk and keeps what it leaves.
#pragma once
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "programs.h"
#include "screen.h"
#include "walk.h"

inline const word one = 1;  // the unit that the failed rule shifts
inline word changGr;        // rows recorded by the Gray steps

// The Gray step of generator g, pair {a, b}: V[b] into the rows of block a, V[a] into those of block
// b, and those rows recorded in changGr.
template <const Program& P>
void grayStep(int g) {
  constexpr auto& V = Derived<P.construction>::V;
  const Pair pr = pairTable[g];
  for (int r = 0; r < 4; ++r) {
    B[4 * pr.a + r] ^= V[pr.b];
    B[4 * pr.b + r] ^= V[pr.a];
  }
  const word changed = rowsOf(pr.a) | rowsOf(pr.b);
  if constexpr (P.accumulate)
    changGr |= changed;
  else
    changGr = changed;
}

// The rows of the reported combination i, j, l, m as a row mask; a slot of -1 adds nothing.
inline word referenceFailedRows() {
  word mask = 0;
  for (const std::int32_t row : {i, j, l, m}) mask |= one << (row + 1);
  return mask >> 1;
}

inline void referenceCombinationLine(const char* tail) { std::printf("[%d,%d,%d,%d]%s", i, j, l, m, tail); }

// Screens B as it stands (walk setting 0), then takes step numbers 1 .. end - 1.
template <const Program& P>
void referenceWalk(word end) {
  if (isitgood() != 0) {
    std::puts("First one passed gray(0)");
    std::fflush(stdout);
  }
  changGr = 0;
  failed = referenceFailedRows();
  referenceCombinationLine(",\n");
  for (word s = 1; s < end; ++s) {
    const int g = 1 + std::countr_zero(s);
    grayStep<P>(g);
    if ((failed & changGr) != 0) {
      if (isitgood() != 0) {
        std::printf("That one passed: %lu\n", s);
        std::fflush(stdout);
      }
      failed = referenceFailedRows();
      if (P.progressOnRescreenOnly && s % kratno == 0) referenceCombinationLine(",\n");
    }
    if (!P.progressOnRescreenOnly && s % kratno == 0) referenceCombinationLine(",\n");
  }
  referenceCombinationLine("\n");
}

// Runs f() with file descriptor 1 redirected to a temporary file and returns the bytes written to it,
// stdout's buffer included.
template <class F>
std::string captureStdout(F&& f) {
  std::fflush(stdout);
  std::FILE* sink = std::tmpfile();
  if (sink == nullptr) throw std::runtime_error("captureStdout: no temporary file");
  const int saved = ::dup(STDOUT_FILENO);
  if (saved < 0 || ::dup2(::fileno(sink), STDOUT_FILENO) < 0) {
    std::fclose(sink);
    throw std::runtime_error("captureStdout: cannot redirect standard output");
  }
  struct Restore {
    int saved;
    ~Restore() {
      std::fflush(stdout);
      ::dup2(saved, STDOUT_FILENO);
      ::close(saved);
    }
  };
  {
    Restore restore{saved};
    f();
  }
  std::string captured;
  std::rewind(sink);
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) captured.append(buffer, n);
  std::fclose(sink);
  return captured;
}

// What a walk leaves: the lines it printed, the final combination and the failed rows.
struct WalkOutcome {
  std::string out;
  std::array<std::int32_t, 4> combination;
  word failedRows;
};

// Runs walkTo() with leftovers in the globals that it must not read.
template <class F>
WalkOutcome runWalk(F&& walkTo) {
  i = j = l = m = 7;
  failed = changGr = ~word{0};
  WalkOutcome o;
  o.out = captureStdout(walkTo);
  o.combination = {i, j, l, m};
  o.failedRows = failed;
  return o;
}
