// The Gray walk: screen B, then step through the 2^36 settings of the walk parameters in Gray-code
// order, screening B again whenever the rows the steps recorded meet the reported combination.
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

inline word failed;   // rows of the reported combination; 0 after a pass
inline word changGr;  // rows recorded by the Gray steps
inline word kratno;   // progress interval
inline const word one = 1;

constexpr word fullWalk = word{1} << pairs;  // the walk ends when the step number reaches this

constexpr std::array<Pair, pairs + 1> pairTable = [] {
  std::array<Pair, pairs + 1> T{};
  for (int g = 1; g <= pairs; ++g) T[g] = pairOf(g);
  return T;
}();

// The change to B of Gray generator g: V[b] into the rows of block a, V[a] into those of block b.
template <const Program& P>
[[gnu::always_inline]] inline void flip(int g) {
  constexpr auto& V = Derived<P.construction>::V;
  const Pair pr = pairTable[g];
  for (int r = 0; r < 4; ++r) {
    B[4 * pr.a + r] ^= V[pr.b];
    B[4 * pr.b + r] ^= V[pr.a];
  }
}

// The Gray step of generator g: the change, and its rows recorded in changGr.
template <const Program& P>
void grayStep(int g) {
  flip<P>(g);
  const word changed = rowsOf(pairTable[g].a) | rowsOf(pairTable[g].b);
  if constexpr (P.accumulate)
    changGr |= changed;
  else
    changGr = changed;
}

// The rows of the reported combination: slot value -1 lands on bit 0, which the final shift drops.
inline word failedRule() { return ((one << (j + 1)) | (one << (i + 1)) | (one << (l + 1)) | (one << (m + 1))) >> 1; }

inline void printProgress() { std::printf("[%d,%d,%d,%d],\n", i, j, l, m); }

inline word gray(word s) { return s ^ (s >> 1); }

// Moves B from the matrix of step s to that of step e: one change per walk parameter that differs.
template <const Program& P>
void moveTo(word s, word e) {
  for (word d = gray(s) ^ gray(e); d; d &= d - 1) flip<P>(1 + std::countr_zero(d));
}

// Gray generators, as bit g - 1, whose pair holds row block t.
constexpr std::array<word, blocks> generatorsOf = [] {
  std::array<word, blocks> G{};
  for (int g = 1; g <= pairs; ++g) {
    G[pairOf(g).a] |= word{1} << (g - 1);
    G[pairOf(g).b] |= word{1} << (g - 1);
  }
  return G;
}();

// The first step after s whose Gray step changes one of the given rows (2^36 or more: none does).
inline word nextChanging(word s, word rowMask) {
  word T = 0;  // trailing-zero counts of those steps
  for (word r = rowMask; r; r &= r - 1) T |= generatorsOf[std::countr_zero(r) / 4];
  if (!T) return ~word{0};
  // c is the first multiple of 2^t0 after s; if its trailing-zero count is not in T it exceeds t0,
  // and c + 2^t0 has exactly t0.
  const int t0 = std::countr_zero(T);
  const word c = ((s >> t0) + 1) << t0;
  return (T >> std::countr_zero(c)) & 1 ? c : c + (word{1} << t0);
}

// The first step after s that the re-screen rule screens, while the reported combination is failed.
// Replace mode: the step's own rows meet it. Accumulate mode: changGr holds row blocks 0 .. L after
// step s, L its bit length (all blocks from 128 on), so a combination whose lowest row is in block t
// is screened at every step from 2^(t - 1) on.
template <const Program& P>
word nextScreened(word s) {
  if constexpr (P.accumulate) {
    const int t = std::countr_zero(failed) / 4;
    return std::max(s + 1, t ? word{1} << (t - 1) : 1);
  } else {
    return nextChanging(s, failed);
  }
}

inline bool stillFails(word set) {
  word x = 0;
  for (word r = set; r; r &= r - 1) x ^= B[std::countr_zero(r)];
  return weight(x) <= limit(std::popcount(set));
}

inline void screen(word s) {
  if (firstFailing()) {
    std::printf("That one passed: %lu\n", s);
    std::fflush(stdout);  // a pass must survive a run that is killed later
  }
  failed = failedRule();
}

// The walk from the matrix that the construction left in B, up to (not including) step number end.
// It prints what the plain walk prints (first screen, then at every step s the Gray step, a screen
// when the re-screen rule asks, a progress line when kratno divides s), going from event to event:
//  - B is moved only to steps that are screened or print a line; the steps between change nothing
//    that is printed. The progress steps come from a countdown, not a remainder.
//  - In the accumulate mode a searching run screens every step from 128 on, so what it prints at a
//    step depends on that step's matrix alone. There a failing set of rows (the witness) proves that
//    a matrix fails, and needs checking only at steps that change its rows; the full screen runs
//    when it stops failing, at steps that print, and at the last step, whose combination the final
//    line shows.
template <const Program& P>
void walk(word end) {
  if (firstFailing()) {
    std::puts("First one passed gray(0)");
    std::fflush(stdout);
  }
  changGr = 0;
  failed = failedRule();
  printProgress();
  word s = 0, print = kratno;  // B is the matrix of step s; print is the next multiple of kratno
  const word everyStep = P.accumulate ? std::min(end, word{128}) : end;
  while (failed) {
    const word next = nextScreened<P>(s), e = std::min(next, print);
    if (e >= everyStep) break;
    moveTo<P>(s, e);
    s = e;
    if (e == next) screen(s);
    if (e == print) {
      print += kratno;
      if (e == next || !P.progressOnRescreenOnly) printProgress();
    }
  }
  if (P.accumulate && failed && end > everyStep) {
    const word last = end - 1;
    for (word witness = failed; witness;) {
      const word changing = nextChanging(s, witness), e = std::min({changing, print, last});
      moveTo<P>(s, e);
      s = e;
      if (e == changing && !stillFails(witness) && !(witness = anyFailing())) {
        screen(s);  // passes
      } else if (e == print || e == last) {
        firstFailing();
        failed = failedRule();
      }
      if (e == print) {
        print += kratno;
        printProgress();
      }
      if (e == last) break;
    }
  }
  if (!failed && !P.progressOnRescreenOnly)  // after a pass only progress lines remain
    for (; print < end; print += kratno) printProgress();
  std::printf("[%d,%d,%d,%d]\n", i, j, l, m);
}
