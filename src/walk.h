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
#include <cassert>
#include <cstdio>

#include "blockscreen.h"
#include "output.h"
#include "programs.h"
#include "search.h"

inline word failed;   // rows of the reported combination; 0 after a pass
inline word kratno;   // progress interval

constexpr word fullWalk = word{1} << pairs;  // the walk ends when the step number reaches this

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

  word first() const { return firstFailing(start, offset); }

  // The first screen, or a screen at step `at`: the set that isitgood would report.
  word screen() const {
    const word set = first();
    if (!set) {
      if (at)
        std::printf("That one passed: %lu\n", at);
      else
        std::puts("First one passed gray(0)");
      flushOutput();  // a pass must survive a run that is stopped right after it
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

// The last step number up to s whose trailing-zero count is in T, or 0 when there is none.
inline word prevIn(word s, word T) {
  word last = 0;
  for (; T; T &= T - 1) {
    const int t = std::countr_zero(T);
    word q = s >> t;  // the steps with exactly t trailing zeros are the odd multiples of 2^t
    if (q % 2 == 0) {
      if (q == 0) continue;
      --q;
    }
    last = std::max(last, q << t);
  }
  return last;
}

// Replace mode: walks that could be the real one from some step on, each with its reported set (0
// until its first screen) and the step of its next screen. The set reported after a step depends on
// that step and the set reported before it alone, so two walks with the same set after the same step
// go on as one, and are merged.
struct Candidates {
  word set[blocks];
  word next[blocks];
  int n = 0;

  void add(word s, word at) {
    set[n] = s;
    next[n++] = at;
  }

  // Follows every walk up to and including step `last`; the set the real walk reports after it, or
  // 0 when they have not all become one by then.
  template <const Program& P>
  word follow(Walked<P>& M, word last) {
    for (;;) {
      word y = ~word{0};
      for (int k = 0; k < n; ++k) y = std::min(y, next[k]);
      if (y > last) break;
      M.moveTo(y);
      const word found = M.first();
      assert(found && "a matrix before the first passing step passes");
      const word after = nextIn(y, changingSteps(found));
      for (int k = 0; k < n; ++k)
        if (next[k] == y) {
          set[k] = found;
          next[k] = after;
        }
      for (int k = n - 1; k > 0; --k)
        if (set[k] && std::find(set, set + k, set[k]) != set + k) {
          set[k] = set[n - 1];
          next[k] = next[--n];
        }
    }
    return n == 1 ? set[0] : 0;
  }
};

// Replace mode: the set reported after step `last`, knowing the set `known` reported after the
// earlier step `from`, without walking all the steps between. A step is screened only when its pair
// touches a row block of the reported set, so whatever was reported before a step w, it is first
// screened again at the first step from w on that touches one of its row blocks, and from there on
// the walk is the one that starts with that step's first failing set. So with every row block
// touched in [w, last], the real walk is one of at most nine candidates, one starting at the first
// step from w that touches each row block; once they have become one, its set is the real one. A
// window that does not merge them is doubled; one that would reach back to `from` is replaced by the
// walk from there. `window` is the first window length (0: the shortest that touches every block).
template <const Program& P>
word reportedAfter(Walked<P>& M, word last, word from, word known, word window) {
  if (last == from) return known;
  word L = window;
  if (!L) {
    word w = last;
    for (int t = 0; t < blocks; ++t) w = std::min(w, prevIn(last, generatorsOf[t]));
    L = last - w;
  }
  for (;; L *= 2) {
    Candidates c;
    if (L >= last - from) {
      c.add(known, nextIn(from, changingSteps(known)));
      return c.follow(M, last);
    }
    const word w = last - L;
    for (int t = 0; t < blocks; ++t) c.add(0, nextIn(w - 1, generatorsOf[t]));
    if (const word set = c.follow(M, last)) return set;
  }
}

// The walk from the matrix that the construction left in B, up to (not including) step number end,
// with kratno at least 1; `window` is for tests of reportedAfter (0 in a search).
// It prints what the plain walk prints (first screen, then at every step s the Gray step, a screen
// when the re-screen rule asks, a progress line when kratno divides s), without walking every step:
//  - A screen that passes comes at the first step whose matrix passes (a step that is not screened
//    still fails the set reported last), and after it nothing is screened again. That step is found
//    by searching the walk settings (search.h).
//  - In the accumulate mode, from step 128 on a searching run screens every step, so a line there
//    shows the first failing set of its own step's matrix. Before 128 the walk goes from event to
//    event: the steps that are screened or print a line.
//  - In the replace mode each line's set follows from a short stretch of steps before it
//    (reportedAfter).
template <const Program& P>
void walk(word end, word window = 0) {
  Walked<P> M;
  word set = M.screen();
  printReport(set);
  word print = kratno;  // the next multiple of kratno
  word from = 1;        // the first step not yet walked
  if (P.accumulate) {
    // After step s changGr holds row blocks 0 .. (bit length of s), so a set whose first row is in
    // row block t is screened at every step from 2^(t - 1) on.
    from = std::min(end, word{128});
    while (set) {
      const int t = std::countr_zero(set) / 4;
      const word next = std::max(M.at + 1, t ? word{1} << (t - 1) : 1), e = std::min(next, print);
      if (e >= from) break;
      M.moveTo(e);
      if (e == next) set = M.screen();
      if (e == print) {
        print += kratno;
        if (e == next || !P.progressOnRescreenOnly) printReport(set);
      }
    }
  }
  if (set && from < end) {
    flushOutput();  // the lines so far, before the search
    const word pass = PassSearch(M.start, Derived<P.construction>::V).firstPassingStep(from, end);
    word at = M.at;  // the step after which `set` was reported
    auto reported = [&](word s) {
      if (P.accumulate) {
        M.moveTo(s);
        return M.first();
      }
      set = reportedAfter(M, s, at, set, window);
      at = s;
      return set;
    };
    for (; print < pass; print += kratno) printReport(reported(print));
    if (pass < end) {
      M.moveTo(pass);
      set = M.screen();
      if (print == pass) {  // a screened step, so it prints in both placements
        printReport(set);
        print += kratno;
      }
    } else {
      set = reported(end - 1);
    }
  }
  if (!set && !P.progressOnRescreenOnly)  // after a pass only progress lines remain
    for (; print < end; print += kratno) printReport(set);
  failed = set;
  printReport(set, "\n");
  M.moveTo(end - 1);
  M.leaveInB();
}
