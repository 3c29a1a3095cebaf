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
#include "output.h"
#include "programs.h"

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
  lineWritten();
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

  // A failing set that no Gray step changes, or 0: a set with an even number of rows in every row
  // block keeps its XOR, since both rows of a pair in a block get the same offset. Those tried: two
  // rows of a block, a whole block, and two rows of each of two blocks (a first row of 4t suffices,
  // as for every screen of these matrices).
  word unchangingFailing() const {
    for (int t = 0; t < blocks; ++t)
      for (int a = 1; a < 4; ++a) {
        const word pair = start[4 * t] ^ start[4 * t + a], rows2 = bit(4 * t) | bit(4 * t + a);
        if (weight(pair) <= limit(2)) return rows2;
        if (a == 1 && weight(pair ^ start[4 * t + 2] ^ start[4 * t + 3]) <= limit(4)) return rowsOf(t);
        for (int u = t + 1; u < blocks; ++u)
          for (int c = 4 * u; c < 4 * u + 4; ++c)
            for (int d = c + 1; d < 4 * u + 4; ++d)
              if (weight(pair ^ start[c] ^ start[d]) <= limit(4)) return rows2 | bit(c) | bit(d);
      }
    return 0;
  }

  bool stillFails(word set) const {
    word x = 0;
    for (word r = set; r; r &= r - 1) x ^= start[std::countr_zero(r)] ^ offset[std::countr_zero(r) / 4];
    return weight(x) <= limit(std::popcount(set));
  }

  word first() const { return firstFailing(start, offset); }
  word any() const { return anyFailing(start, offset); }

  // The first screen, or a screen at step `at`: the set that isitgood would report.
  word screen() const {
    const word set = first();
    if (!set) {
      if (at)
        std::printf("That one passed: %lu\n", at);
      else
        std::puts("First one passed gray(0)");
      lineWritten(Flush::atOnce);  // a pass must survive a run that is stopped right after it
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

// The rows of the row blocks that hold an odd number of the set's rows: only steps that change one of
// them change the XOR of the set.
inline word oddBlocks(word set) {
  word odd = 0;
  for (int t = 0; t < blocks; ++t)
    if (std::popcount(set & rowsOf(t)) & 1) odd |= rowsOf(t);
  return odd;
}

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
//    step depends on that step's matrix alone. There a failing set of rows (the witness) proves that
//    a matrix fails, and needs checking only at steps that change its rows; the full screen runs
//    when it stops failing, at steps that print, and at the last step, whose combination the final
//    line shows.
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
    const word last = end - 1;
    word witness = M.unchangingFailing();  // when there is one, no matrix of the walk passes
    if (!witness) witness = set;
    word earlier[8] = {};  // earlier witnesses: a later Gray step often undoes the one that broke them
    int oldest = 0;
    for (T = changingSteps(oddBlocks(witness));;) {
      const word changing = nextIn(M.at, T), e = std::min({changing, print, last});
      M.moveTo(e);
      if (e == changing && !M.stillFails(witness)) {
        witness = 0;
        for (const word w : earlier)
          if (w && M.stillFails(w)) {
            witness = w;
            break;
          }
        if (!witness && (witness = M.any())) {
          earlier[oldest] = witness;
          oldest = (oldest + 1) % 8;
        }
        T = changingSteps(oddBlocks(witness));
        if (!witness) set = M.screen();  // passes
      }
      if (witness && (e == print || e == last)) set = M.first();
      if (e == print) {
        print += kratno;
        printReport(set);
      }
      if (!witness || e == last) break;
    }
  }
  if (!set && !P.progressOnRescreenOnly)  // after a pass only progress lines remain
    for (; print < end; print += kratno) printReport(set);
  failed = set;
  printReport(set, "\n");
  M.leaveInB();
}
