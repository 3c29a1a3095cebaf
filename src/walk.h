// The Gray walk: screen B, then step through the 2^36 settings of the walk parameters in Gray-code
// order, screening B again whenever the rows the steps recorded meet the reported combination.
//
// Step s flips walk parameter 36 + g, g = 1 + (trailing zeros of s): the Gray step of pair g XORs
// V[b] into the rows of block a and V[a] into the rows of block b. After step s, B is the matrix of
// walk setting s ^ (s >> 1).
#pragma once
#include <bit>
#include <cstdio>
#include <utility>

#include "programs.h"

inline word failed;   // rows of the reported combination; 0 after a pass
inline word changGr;  // rows recorded by the Gray steps
inline word kratno;   // progress interval
inline const word one = 1;

constexpr word fullWalk = word{1} << pairs;  // the walk ends when the step number reaches this

// The rows of the reported combination: slot value -1 lands on bit 0, which the final shift drops.
inline word failedRule() { return ((one << (j + 1)) | (one << (i + 1)) | (one << (l + 1)) | (one << (m + 1))) >> 1; }

inline void printProgress() { std::printf("[%d,%d,%d,%d],\n", i, j, l, m); }

// The Gray step of generator G, with every operand a constant of the program.
template <const Program& P, int G>
void grayStep() {
  constexpr Pair pr = pairOf(G);
  constexpr word toA = Derived<P.construction>::V[pr.b], toB = Derived<P.construction>::V[pr.a];
  for (int r = 0; r < 4; ++r) {
    B[4 * pr.a + r] ^= toA;
    B[4 * pr.b + r] ^= toB;
  }
  constexpr word changed = rowsOf(pr.a) | rowsOf(pr.b);
  if constexpr (P.accumulate)
    changGr |= changed;
  else
    changGr = changed;
}

template <const Program& P, int... G>
void grayStep(int g, std::integer_sequence<int, G...>) {
  ((g == G + 1 ? grayStep<P, G + 1>() : void()), ...);
}

template <const Program& P>
void grayStep(int g) { grayStep<P>(g, std::make_integer_sequence<int, pairs>{}); }

// The walk from the matrix that the construction left in B, up to (not including) step number end.
template <const Program& P>
void walk(word end) {
  if (isitgood()) {
    std::puts("First one passed gray(0)");
    std::fflush(stdout);  // a pass must survive a run that is killed later
  }
  changGr = 0;
  failed = failedRule();
  printProgress();
  for (word s = 1; s < end; ++s) {
    grayStep<P>(1 + std::countr_zero(s));
    const bool rescreen = (failed & changGr) != 0;  // a failing set none of whose rows changed still fails
    if (rescreen) {
      if (isitgood()) {
        std::printf("That one passed: %lu\n", s);
        std::fflush(stdout);
      }
      failed = failedRule();
    }
    if ((rescreen || !P.progressOnRescreenOnly) && s % kratno == 0) printProgress();
  }
  std::printf("[%d,%d,%d,%d]\n", i, j, l, m);
}
