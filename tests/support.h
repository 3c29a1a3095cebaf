// What the tests share: the three programs behind one adapter, matrices of back-circulant 4 x 4
// blocks (with optional columns 36..63), B saved and restored, random sets of rows, and a walk
// compared with the plain walk, with the first line at which two outputs differ.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference_walk.h"

using Rows = std::array<word, rows>;

// What a test needs of one program, with the program fixed inside each function.
struct ProgramCase {
  const char* name;
  const Program* program;
  void (*walk)(word end, word window);  // window: the replace mode's first window length, 0 in a search
  void (*reference)(word end);
  void (*build)(const Parameters& A);
  void (*step)(int g);
  const std::array<word, blocks>* V;  // the block vectors of its construction
};

template <const Program& P>
ProgramCase programCase(const char* name) {
  return {name,
          &P,
          [](word end, word window) { walk<P>(end, window); },
          [](word end) { referenceWalk<P>(end); },
          [](const Parameters& A) { build<P.construction>(A); },
          [](int g) { grayStep<P>(g); },
          &Derived<P.construction>::V};
}

inline const ProgramCase& program12() {
  static const ProgramCase c = programCase<matsearch12>("matsearch12");
  return c;
}
inline const ProgramCase& program19() {
  static const ProgramCase c = programCase<matsearch19>("matsearch19");
  return c;
}
inline const ProgramCase& program4() {
  static const ProgramCase c = programCase<matsearch4>("matsearch4");
  return c;
}
inline const ProgramCase* const allPrograms[] = {&program12(), &program19(), &program4()};

inline Rows saveB() {
  Rows saved;
  std::copy(B, B + rows, saved.begin());
  return saved;
}
inline void loadB(const Rows& saved) { std::copy(saved.begin(), saved.end(), B); }

// Every 4-bit group of w rotated right by r, as row 4I + r of a back-circulant block row is made
// from row 4I.
inline word rotateGroups(word w, int r) {
  word out = 0;
  for (int n = 0; n < 16; ++n) out |= word{rotate((w >> (4 * n)) & 0xf, r)} << (4 * n);
  return out;
}

// The rows are made of back-circulant 4 x 4 blocks over all 64 bits.
inline bool blockForm(const Rows& M) {
  for (int r = 0; r < rows; ++r)
    if (M[r] != rotateGroups(M[r - r % 4], r % 4)) return false;
  return true;
}

// B built by the program's construction from row parameters with these parities (bit k - 1 for
// parameter k) and every walk parameter 0.
inline void buildFromParities(const ProgramCase& pc, word parities) {
  Parameters A = {};
  for (int k = 1; k <= pairs; ++k) A[k] = (parities >> (k - 1)) & 1;
  pc.build(A);
}

// A matrix of the construction with 28 more columns: bits 36..63 form seven more column blocks.
struct Extended {
  word parities;      // bit k - 1: parity of row parameter k (k = 1..36); the walk parameters are 0
  word high[blocks];  // bits 36..63 of row 4I, the first row of row block I
};

// Adds columns 36..63 to B, from their values in the first row of each row block.
inline void addHighColumns(const word (&high)[blocks]) {
  for (int I = 0; I < blocks; ++I)
    for (int r = 0; r < 4; ++r) B[4 * I + r] |= rotateGroups(high[I] << rows, r);
}

// Adds random columns 36..63 to B in the same way, each bit 1 with probability 2^-density (none for
// density 0).
inline void addRandomHighColumns(std::mt19937_64& rng, int density) {
  if (density == 0) return;
  word high[blocks];
  for (word& h : high) {
    h = ~word{0};
    for (int d = 0; d < density; ++d) h &= rng();
    h >>= rows;
  }
  addHighColumns(high);
}

inline void load(const ProgramCase& pc, const Extended& x) {
  buildFromParities(pc, x.parities);
  addHighColumns(x.high);
}

// Construction 4 with row block 5 keeping light extra columns: row 20 fails until the Gray steps make
// the matrix pass at step 16.
constexpr Extended passesAtStep16In4 = {
    0x1153f2bd0, {0x2b8f071, 0xa02be19, 0x3f605ae, 0x0d24c8a, 0xce26576, 0x0200100, 0xfa4474b, 0xc812fda, 0xdca5cb4}};

// A random set of `size` rows, as a row mask.
inline word randomSet(std::mt19937_64& rng, int size) {
  word set = 0;
  while (std::popcount(set) < size) set |= word{1} << (rng() % rows);
  return set;
}

// The XOR of the rows of M in `set`.
inline word rowsXor(const Rows& M, word set) {
  word x = 0;
  for (word r = set; r; r &= r - 1) x ^= M[std::countr_zero(r)];
  return x;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// "" when equal, otherwise the first line that differs.
inline std::string firstDifference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  const auto a = lines(got), b = lines(want);
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  std::ostringstream msg;
  msg << "first difference at line " << n + 1 << ": walk \"" << (n < a.size() ? a[n] : "<end>")
      << "\", reference \"" << (n < b.size() ? b[n] : "<end>") << "\" (" << a.size() << " vs " << b.size()
      << " lines)";
  if (n == a.size() && n == b.size()) msg << "; the texts differ in their final newline";
  return msg.str();
}

// Runs the program's walk and its plain walk on the matrix in B with the current kratno, and expects
// the same lines, final combination and failed rows; leaves B as it found it. Returns the walk's
// outcome. `window` is the replace mode's first window length (0: the one a search uses).
inline WalkOutcome expectSameAsReference(const ProgramCase& pc, word end, const std::string& what, word window = 0) {
  const Rows start = saveB();
  const WalkOutcome got = runWalk([&] { pc.walk(end, window); });
  loadB(start);
  const WalkOutcome want = runWalk([&] { pc.reference(end); });
  EXPECT_EQ(firstDifference(got.out, want.out), "") << what;
  EXPECT_EQ(got.combination, want.combination) << what;
  EXPECT_EQ(got.failedRows, want.failedRows) << what;
  loadB(start);
  return got;
}
