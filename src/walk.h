// The Gray walk: screen B, then step through the 2^36 settings of the walk parameters in Gray-code
// order, screening B again whenever the rows the steps recorded meet the reported combination. (The
// plain form, one step at a time with the rows recorded in changGr, is tests/reference_walk.h.)
//
// Step s flips walk parameter 36 + g, g = 1 + (trailing zeros of s): the Gray step of pair g XORs
// V[b] into the rows of block a and V[a] into the rows of block b. After step s, B is the matrix of
// walk setting s ^ (s >> 1).
#pragma once
#include <algorithm>
#include <bit>
#include <cstdio>

#include "blockscreen.h"
#include "programs.h"
#include "search.h"

inline word failed;   // rows of the reported combination; 0 after a pass
inline word kratno;   // progress interval

constexpr word fullWalk = word{1} << pairs;  // the walk ends when the step number reaches this

constexpr std::array<Pair, pairs + 1> pairTable = [] {
  std::array<Pair, pairs + 1> T{};
  for (int g = 1; g <= pairs; ++g) T[g] = pairOf(g);
  return T;
}();

// A progress line, or with end "\n" the final line, showing the reported set.
inline void printReport(word set, const char* end = ",\n") {
  report(set);
  std::printf("[%d,%d,%d,%d]%s", i, j, l, m, end);
}

inline word gray(word s) { return s ^ (s >> 1); }

// The walk's matrix at step number `at`: the rows it started from, and what the Gray steps have XORed
// into each row block (every row of a block gets the same word), so that a Gray step is two XORs.
template <const Program& P>
struct Walked {
  word start[rows];
  word offset[blocks] = {};
  word at = 0;

  Walked() { std::copy(B, B + rows, start); }

  // Moves to step e: one change per walk parameter whose setting differs.
  void moveTo(word e) {
    constexpr auto& V = Derived<P.construction>::V;
    for (word d = gray(at) ^ gray(e); d; d &= d - 1) {
      const Pair pr = pairTable[1 + std::countr_zero(d)];
      offset[pr.a] ^= V[pr.b];
      offset[pr.b] ^= V[pr.a];
    }
    at = e;
  }

  word first() const { return firstFailing(start, offset); }

  // The first screen, or a screen at step `at`: the set that isitgood would report.
  word screen() const {
    const word set = first();
    if (!set) {
      if (at)
        std::printf("That one passed: %lu\n", at);
      else
        std::puts("First one passed gray(0)");
      std::fflush(stdout);  // a pass must survive a run that is killed later
    }
    return set;
  }

  void leaveInB() const {
    for (int r = 0; r < rows; ++r) B[r] = start[r] ^ offset[r / 4];
  }
};

// Gray generators, as bit g - 1, whose pair holds row block t.
constexpr std::array<word, blocks> generatorsOf = [] {
  std::array<word, blocks> G{};
  for (int g = 1; g <= pairs; ++g) {
    G[pairTable[g].a] |= word{1} << (g - 1);
    G[pairTable[g].b] |= word{1} << (g - 1);
  }
  return G;
}();

// The trailing-zero counts, as bits, of the step numbers whose Gray step changes one of the rows.
inline word changingSteps(word rowMask) {
  word T = 0;
  for (word r = rowMask; r; r &= r - 1) T |= generatorsOf[std::countr_zero(r) / 4];
  return T;
}

// The first step number after s whose trailing-zero count is in T (2^36 or more: none is).
inline word nextIn(word s, word T) {
  if ((T >> std::countr_zero(s + 1)) & 1) return s + 1;  // most often, and a branch lets it run ahead
  if (!T) return ~word{0};
  // c is the first multiple of 2^t0 after s; if its trailing-zero count is not in T it exceeds t0,
  // and c + 2^t0 has exactly t0.
  const int t0 = std::countr_zero(T);
  const word c = ((s >> t0) + 1) << t0;
  return (T >> std::countr_zero(c)) & 1 ? c : c + (word{1} << t0);
}

// The first step after s that the re-screen rule screens while `set` is the reported combination.
// Replace mode: the step's own rows meet it (T = changingSteps(set)). Accumulate mode: changGr holds
// row blocks 0 .. L after step s, L its bit length (all blocks from 128 on), so a combination whose
// lowest row is in block t is screened at every step from 2^(t - 1) on.
template <const Program& P>
word nextScreened(word s, word set, word T) {
  if constexpr (P.accumulate) {
    const int t = std::countr_zero(set) / 4;
    return std::max(s + 1, t ? word{1} << (t - 1) : 1);
  } else {
    return nextIn(s, T);
  }
}

// The walk from the matrix that the construction left in B, up to (not including) step number end,
// with kratno at least 1.
// It prints what the plain walk prints (first screen, then at every step s the Gray step, a screen
// when the re-screen rule asks, a progress line when kratno divides s), going from event to event:
//  - The matrix is moved only to steps that are screened or print a line; the steps between change
//    nothing that is printed. The next progress step is kept, not found by a remainder at each step.
//  - In the accumulate mode a searching run screens every step from 128 on, so what it prints at a
//    step depends on that step's matrix alone, and after the first step whose matrix passes nothing
//    is screened again: that step is found by a search of the walk settings (search.h), and only the
//    steps that print are screened.
template <const Program& P>
void walk(word end) {
  Walked<P> M;
  word set = M.screen(), T = changingSteps(set);  // the reported set, and when it changes
  printReport(set);
  word print = kratno;  // the next multiple of kratno
  // In the accumulate mode, from step 128 on a searching run screens every step.
  const word everyStep = P.accumulate ? std::min(end, word{128}) : end;
  while (set) {
    const word next = nextScreened<P>(M.at, set, T), e = std::min(next, print);
    if (e >= everyStep) break;
    M.moveTo(e);
    if (e == next) T = changingSteps(set = M.screen());
    if (e == print) {
      print += kratno;
      if (e == next || !P.progressOnRescreenOnly) printReport(set);
    }
  }
  if (P.accumulate && set && end > everyStep) {
    // Every step is screened from here until a matrix passes: each line shows the first failing set of
    // its own step's matrix, up to the first step whose matrix passes, found by searching.
    const word pass = PassSearch(M.start, Derived<P.construction>::V).firstPassingStep(everyStep, end);
    for (; print < pass; print += kratno) {
      M.moveTo(print);
      printReport(M.first());
    }
    if (pass < end) {
      M.moveTo(pass);
      set = M.screen();
      if (print == pass) {  // a screened step, so it prints in both placements
        printReport(set);
        print += kratno;
      }
    } else {
      M.moveTo(end - 1);
      set = M.first();  // for the final line
    }
  }
  if (!set && !P.progressOnRescreenOnly)  // after a pass only progress lines remain
    for (; print < end; print += kratno) printReport(set);
  failed = set;
  printReport(set, "\n");
  M.moveTo(end - 1);
  M.leaveInB();
}
