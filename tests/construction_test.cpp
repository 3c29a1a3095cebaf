// The three constructions and their Gray steps, seen from outside: B as build<C> writes it for
// chosen parities of A, and B and changGr as grayStep<P> leaves them. Parameter matrices are
// measured through the build (D_k = build of "entry k odd" XOR build of "all even"), never read
// from the derived tables, and compared with the printed matrices, block weights, companion pairs
// and first-screen reports of each construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "reference_walk.h"

namespace {

constexpr int entries = 2 * pairs;  // A[1..72]: row parameters 1..36, walk parameters 37..72

struct Setting {
  // A is indexed directly by entry number 1..entries, so A[0] is never used. The zero initialiser
  // makes a default Setting the all-even setting that parameterMatrices and the edge cases measure
  // against.
  unsigned long A[entries + 1] = {};
};

using Words = std::vector<word>;

// Rows of an edge case, from row `first` on: the rows themselves, or their change against the base.
struct GivenRows {
  // Row index of words[0]; words[n] describes row first + n.
  int first;
  Words words;
  // True: each word is XORed onto the printed base row. False: the word is the expected row
  // itself.
  bool change;
};

// Rows that no GivenRows entry covers, and that othersBase does not fill, are left unchecked by
// EdgeCasesGivePrintedMatricesAndFirstScreens.
struct EdgeCase {
  std::string what;
  std::vector<int> oddEntries;                // all other entries even
  std::vector<GivenRows> given;
  bool othersBase;                            // rows not given are the base rows
  std::optional<std::array<int, 4>> screen;   // first screen: i, j, l, m (it fails)
};

struct Case {
  const char* name;
  const Construction* construction;
  // Writes the whole matrix into the global B from the entries A[1..72].
  void (*build)(const unsigned long (&)[entries + 1]);
  // Takes a generator number 1..pairs and changes B and changGr in place.
  void (*step)(int);
  // True when changGr keeps the rows it held before a step and adds the step's rows. False when
  // each step overwrites changGr with its own pair's rows.
  bool accumulate;
  const Matrix* printedBase;
  const std::array<word, blocks>* printedV;
  std::array<int, blocks> blockWeights;  // one-bits of each base row, per row block
  // From the Gray step table: generator 1 XORs gen1[0] into rows 0..3 and gen1[1] into rows 4..7;
  // generator 36 XORs gen36[0] into rows 28..31 and gen36[1] into rows 32..35.
  std::array<word, 2> gen1, gen36;
  // Printed companion pairs per line of table (d), "cd" per pair {c, d}; nullptr: not printed.
  std::array<const char*, pairs> companions;
  std::vector<int> ownBlocksOnly;  // every row parameter that changes no row block outside its pair
  int widestReach;                 // most row blocks that one row parameter changes (0: not printed)
  std::vector<int> widest;         // the row parameters that change that many
  std::vector<EdgeCase> edges;
};

// Lets googletest name a failing parameter by the construction name instead of dumping the
// struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// ---- small helpers, independent of the code under test ----

std::vector<int> span(int first, int last) {
  // Inclusive on both ends; empty when first > last.
  std::vector<int> v;
  for (int k = first; k <= last; ++k) v.push_back(k);
  return v;
}

// p counts from 1 in lexicographic order: p = 1 gives {0,1}, p = 9 gives {1,2}, p = 36 gives
// {7,8}. Any p outside 1..36 falls through to {-1,-1}.
std::pair<int, int> nthPair(int p) {  // pair order {0,1}, {0,2}, ..., {7,8}
  for (int a = 0; a < blocks; ++a)
    for (int b = a + 1; b < blocks; ++b)
      if (--p == 0) return {a, b};
  return {-1, -1};
}

// Four set bits at 4t..4t+3. The mask serves both as column block t within a row and as the row
// set of row block t in changGr. For t = 8 it is 0xf00000000.
word blockRows(int t) { return word{0xf} << (4 * t); }
// For example generator 1 = {0,1} gives 0xff and generator 36 = {7,8} gives 0xff0000000.
word pairRows(int g) { return blockRows(nthPair(g).first) | blockRows(nthPair(g).second); }
// Binary-reflected Gray code of step number s. For s = 12, 12 ^ 6 = 0xa, so walk bits 1 and 3 are
// set.
word graySetting(word s) { return s ^ (s >> 1); }
unsigned nibble(word w, int J) { return (w >> (4 * J)) & 0xf; }
// Rotates the low four bits right by r; r = 0 returns h unchanged. For example rotr4(0x1, 1) =
// 0x8.
unsigned rotr4(unsigned h, int r) { return ((h >> r) | (h << (4 - r))) & 0xf; }
int parity(word w) { return std::popcount(w) & 1; }

// Snapshot of the global B, so a test can compare or restore it after calling code that writes B.
Matrix current() {
  Matrix M;
  std::copy(std::begin(B), std::end(B), M.begin());
  return M;
}

void load(const Matrix& M) { std::copy(M.begin(), M.end(), std::begin(B)); }

// Takes x by value and returns the row-wise XOR, which over GF(2) is the matrix sum.
Matrix plus(Matrix x, const Matrix& y) {
  for (int r = 0; r < rows; ++r) x[r] ^= y[r];
  return x;
}

// B as the construction builds it for s; B itself is left as it was.
Matrix built(const Case& c, const Setting& s) {
  // Saved first so that a walk state built up in B survives a reference build done in the middle
  // of a test.
  const Matrix saved = current();
  c.build(s.A);
  const Matrix out = current();
  load(saved);
  return out;
}

// Only the parities count: odd entries take 1, 3, 5, 2^64 - 1 and even ones 0, 2, 4, 2^63, the
// value chosen by entry and variant.
Setting settingOf(const std::vector<int>& oddEntries, int variant) {
  static constexpr unsigned long oddValues[] = {1, 3, 5, ~0ul};
  static constexpr unsigned long evenValues[] = {0, 2, 4, 1ul << 63};
  Setting s;
  for (int k = 1; k <= entries; ++k) s.A[k] = evenValues[(k + variant) % 4];
  for (int k : oddEntries) s.A[k] = oddValues[(k + variant) % 4];
  return s;
}

// Bit t of walkSetting becomes A[37 + t] as 0 or 1. The row parameters A[1..36] are left as they
// were.
Setting withWalk(Setting s, word walkSetting) {
  for (int t = 0; t < pairs; ++t) s.A[37 + t] = (walkSetting >> t) & 1;
  return s;
}

// Only the row parameters are random; every walk parameter stays 0, which is Gray setting 0 where
// the walk starts.
Setting randomDataRow(std::mt19937_64& rng) {
  Setting s;
  for (int k = 1; k <= pairs; ++k) s.A[k] = rng();
  return s;
}

// Hex without prefix or leading zeros, so expected strings such as "ff" or "f00f" compare
// directly.
std::string hex(word w) {
  std::ostringstream os;
  os << std::hex << w;
  return os.str();
}

::testing::AssertionResult sameRows(const Matrix& got, const Matrix& want) {
  // Stops at the first differing row and reports both values.
  for (int r = 0; r < rows; ++r)
    if (got[r] != want[r])
      return ::testing::AssertionFailure() << "row " << r << " is " << hex(got[r]) << ", expected " << hex(want[r]);
  return ::testing::AssertionSuccess();
}

// Every 4 x 4 block is back-circulant; block values are returned through `values` (81, row-major).
::testing::AssertionResult backCirculant(const Matrix& M, std::vector<unsigned>* values = nullptr) {
  for (int I = 0; I < blocks; ++I)
    for (int J = 0; J < blocks; ++J) {
      // h is taken from the block's first row. Row r must then be h rotated right by r, so h = 0x1
      // needs rows 1, 8, 4, 2.
      const unsigned h = nibble(M[4 * I], J);
      for (int r = 1; r < 4; ++r)
        if (nibble(M[4 * I + r], J) != rotr4(h, r))
          return ::testing::AssertionFailure() << "block (" << I << ", " << J << ") is not back-circulant";
      if (values) values->push_back(h);
    }
  return ::testing::AssertionSuccess();
}

// A printed block-value grid (column block 0 leftmost) expanded to rows.
Matrix fromGrid(const std::array<const char*, blocks>& grid) {
  // Character J of grid[I] is the first-row value of block (I, J); it goes into nibble J, the low
  // end, and rows 1..3 get its rotations.
  Matrix M{};
  for (int I = 0; I < blocks; ++I)
    for (int J = 0; J < blocks; ++J) {
      const char ch = grid[I][J];
      // Only digits and lowercase a..f are read correctly.
      const unsigned h = ch <= '9' ? ch - '0' : ch - 'a' + 10;
      for (int r = 0; r < 4; ++r) M[4 * I + r] |= word{rotr4(h, r)} << (4 * J);
    }
  return M;
}

Words toWords(const Matrix& M) { return Words(M.begin(), M.end()); }

// D_1 .. D_72 measured through the build.
std::array<Matrix, entries + 1> parameterMatrices(const Case& c) {
  std::array<Matrix, entries + 1> D{};
  const Matrix base = built(c, Setting{});
  for (int k = 1; k <= entries; ++k) {
    Setting s;
    s.A[k] = 1;
    D[k] = plus(built(c, s), base);
  }
  return D;
}

// Row-block parity patterns of the base matrix: bit J of P[I] = parity of block (I, J).
std::array<unsigned, blocks> parityPatterns(const Matrix& base) {
  std::array<unsigned, blocks> P{};
  for (int I = 0; I < blocks; ++I)
    for (int J = 0; J < blocks; ++J) P[I] |= unsigned(parity(nibble(base[4 * I], J))) << J;
  return P;
}

using PairList = std::vector<std::pair<int, int>>;

// Each whitespace-separated token gives its first two digits as {c, d}; an empty string gives an
// empty list.
PairList parsePairs(const char* text) {
  PairList out;
  std::istringstream in(text);
  std::string cd;
  while (in >> cd) out.emplace_back(cd[0] - '0', cd[1] - '0');
  return out;
}

// The output depends on order, so printed companion lists must be in ascending order to match the
// order in which the test finds pairs. An empty list shows as "none".
std::string show(const PairList& list) {
  std::string s;
  for (auto [c, d] : list) s += "{" + std::to_string(c) + "," + std::to_string(d) + "} ";
  return s.empty() ? "none" : s;
}

// ---- the three constructions ----

std::vector<Case> makeCases() {
  // Each Case points at the construction's global tables and at template functions; Case owns none
  // of them.
  std::vector<Case> cases(3);

  Case& c12 = cases[0];
  c12.name = "construction12";
  c12.construction = &construction12;
  c12.build = &build<construction12>;
  // The unary plus turns the captureless lambda into the plain function pointer that Case::step
  // stores. The step is instantiated on matsearch12, not on construction12.
  c12.step = +[](int g) { grayStep<matsearch12>(g); };
  c12.accumulate = false;
  c12.printedBase = &baseRows12;
  c12.printedV = &blockVectors12;
  c12.blockWeights = {19, 15, 19, 23, 19, 15, 19, 7, 19};
  c12.gen1 = {0x0ff0ff0f0, 0x0ff0f00ff};
  c12.gen36 = {0x000ffff0f, 0xfff000000};
  // Array elements after the braced values are value-initialised to nullptr, which the companion
  // test skips. An empty string instead states that the line has no companions.
  c12.companions = {"", "", "23"};  // lines 1..3; of the others only 16, 35 and 36 are printed
  c12.companions[15] = "03 13";
  c12.companions[34] = "08 16 26 28 36 38 46 56 58 78";
  c12.companions[35] = "17 18 27 28 37 38 47 57 67 68";
  c12.ownBlocksOnly = {1, 2};
  c12.widestReach = 9;
  c12.widest = {21, 35};
  c12.edges = {
      {"all even", {}, {}, true, std::array{28, -1, -1, -1}},
      {"entry 1 odd",
       {1},
       {{0, {0x97e5b53d7, 0xcb7ada9eb, 0x6db5e5c7d, 0x3eda7a6be,
             0x51234867a, 0xa819243b5, 0x548c129da, 0xa24681ce5},
         false}},
       true,
       std::array{28, -1, -1, -1}},
      {"entry 37 odd",
       {37},
       {{0, {0x924ae0c78, 0xc125706b4, 0x681ab03d2, 0x3485d09e1,
             0xab73179df, 0x5db98bcef, 0xaedc4d67f, 0x57e62e3bf},
         false}},
       true,
       std::nullopt},
      {"entry 16 odd",
       {16},
       {{0, Words(8, 0xf0f0fffff), true},
        {8, {0xa05faaa5a, 0x50af555a5, 0xa05faaa5a, 0x50af555a5}, true},
        {12, {0x0a5f0a05a, 0x05af050a5, 0x0a5f0a05a, 0x05af050a5}, true}},
       true,
       std::nullopt},
      {"entry 52 odd", {52}, {{8, Words(4, 0xf0f0fffff), true}, {12, Words(4, 0x0ff00f0ff), true}}, true, std::nullopt},
      {"row parameters odd",
       span(1, 36),
       {{0, {0x3db015688, 0x9ed08a344, 0xc7e045922, 0x6b702ac11, 0x0489e732a, 0x024c7b915, 0x0126bdc8a, 0x0813de645,
             0x3773c8c78, 0x9bb9646b4, 0xcddc323d2, 0x6ee6919e1, 0xd9d97e87e, 0xececb74b7, 0x7676db2db, 0xb3b3ed1ed,
             0x2b9fcc51c, 0x1dcf66a86, 0x8e6f33543, 0x473f99a29, 0x198844cbd, 0x8c44226de, 0x4622113e7, 0x23118897b,
             0xb6b7aa773, 0xd3db55bb9, 0xe9edaaddc, 0x7c7e55ee6, 0x8883a3aaa, 0x444959555, 0x222cacaaa, 0x111656555,
             0xa337e77ae, 0x599b7bb57, 0xaccdbddab, 0x566edee5d},
         false}},
       true,
       std::array{4, 28, -1, -1}},
  };

  Case& c19 = cases[1];
  c19.name = "construction19";
  c19.construction = &construction19;
  c19.build = &build<construction19>;
  c19.step = +[](int g) { grayStep<matsearch19>(g); };
  c19.accumulate = true;
  c19.printedBase = &baseRows19;
  c19.printedV = &blockVectors19;
  c19.blockWeights = {23, 19, 19, 23, 23, 15, 15, 11, 11};
  c19.gen1 = {0xf000ff0ff, 0x00fffff00};
  c19.gen36 = {0x00000ff0f, 0x00000fff0};
  c19.companions = {
      "", "", "", "", "", "",  // lines 1..6
      "67", "68", "", "23", "24", "25 45",  // lines 7..12
      "01 26 46 56", "27 47 57", "01 28 48 58", "13", "12 14", "12 15 45",  // lines 13..18
      "02 16 46", "17 47", "02 12 18 48", "13 23", "13 45", "03 46",  // lines 19..24
      "47", "03 13 48 78", "14 15 25 35", "04 16 26 36 56", "17 27 34 37 57", "04 14 18 28 38 58",  // lines 25..30
      "05 16 46", "17 35 47", "05 15 18 48", "07 36", "06 08 16 78", "07 17 38 68",  // lines 31..36
  };
  c19.ownBlocksOnly = {1, 2, 3, 4, 5, 6, 9};
  // Zero means the widest reach is not compared, so widest is left empty.
  c19.widestReach = 0;
  // "entry 7 odd" sets othersBase false, so only rows 8..27 and 32..35 are compared: zero changes
  // there mean those rows equal the base.
  c19.edges = {
      {"all even", {}, {}, true, std::array{28, -1, -1, -1}},
      {"entry 1 odd",
       {1},
       {{0, {0xc04741e53, 0x602b287a9, 0x301d14b5c, 0x908e82da6,
             0xef0ceb37b, 0x7f067d9bd, 0xbf03becde, 0xdf09d76e7},
         false}},
       true,
       std::nullopt},
      {"entry 37 odd",
       {37},
       {{0, {0x60b714e09, 0x30db8270c, 0x90ed41b06, 0xc07e28d03,
             0xefa9be98b, 0x7f5cd7c4d, 0xbfa6eb62e, 0xdf537d317},
         false}},
       true,
       std::nullopt},
      // Rows 0..7 and 28..31 change too (by half-turn sums and J-blocks); row block 6 gets V[7] only.
      {"entry 7 odd",
       {7},
       {{8, Words(16, 0), true}, {24, Words(4, 0x00000fff0), true}, {32, Words(4, 0), true}},
       false,
       std::nullopt},
      {"row parameters odd",
       span(1, 36),
       {{0,
         toWords(fromGrid({"c5ebe7ba3", "b8c14cf5e", "a0be46db3", "ed51d4745", "bbeacec75", "d86433831", "f6aae3ea7",
                           "3181a3a33", "1318a33a3"})),
         false}},
       true,
       std::array{0, 5, -1, -1}},
  };

  Case& c4 = cases[2];
  c4.name = "construction4";
  c4.construction = &construction4;
  c4.build = &build<construction4>;
  c4.step = +[](int g) { grayStep<matsearch4>(g); };
  c4.accumulate = true;
  c4.printedBase = &baseRows4;
  c4.printedV = &blockVectors4;
  c4.blockWeights = {15, 11, 19, 15, 15, 19, 19, 11, 23};
  c4.gen1 = {0x0fff0ffff, 0x0f00f000f};
  c4.gen36 = {0x00f0fff0f, 0x0000f00ff};
  c4.companions = {
      "", "12", "13", "14", "15", "16",  // lines 1..6
      "17", "18 78", "02", "03", "04", "05",  // lines 7..12
      "06", "01 07", "08 78", "", "", "",  // lines 13..18
      "56", "02 12 57 67", "58 68", "", "23", "23 56",  // lines 19..24
      "03 13 57", "58 78", "24 34", "24", "04 14 34", "78",  // lines 25..30
      "25 26 36", "05 15 27 35 37 45 67", "28 38 45 68 78",  // lines 31..33
      "06 16 27 36 46 56 57", "28 46 58 78", "08 18 38 47 48 58 67 68",  // lines 34..36
  };
  c4.ownBlocksOnly = {1, 16, 17, 18, 22};
  c4.widestReach = 8;
  c4.widest = {32, 34, 36};
  c4.edges = {
      {"all even", {}, {}, true, std::array{4, -1, -1, -1}},
      {"entry 2 odd",
       {2},
       {{0, {0x54361cca2, 0xa29386651, 0x51c9433a8, 0xa86c29954, 0xfb78027b2, 0xfdb401bd1, 0xfed208de8, 0xf7e104e74,
             0x40796c4ac, 0x20bc36256, 0x10d6931a3, 0x80e3c9859},
         false}},
       true,
       std::array{28, -1, -1, -1}},
      {"entry 37 odd",
       {37},
       {{0, {0x04661c65d, 0x0233863ae, 0x019943957, 0x08cc29cab,
             0x0488f28bd, 0x0244f14de, 0x0122f82e7, 0x0811f417b},
         false}},
       true,
       std::nullopt},
      {"row parameters odd",
       span(1, 36),
       {{0, {0xab3319302, 0x5d998c901, 0xaecc46c08, 0x576623604, 0xab88a28b2, 0x5d44514d1, 0xae22a82e8, 0x571154174,
             0xb08396bf3, 0xd049c3df9, 0xe02c69efc, 0x70163c7f6, 0x8e2903084, 0x471c09042, 0x2b860c021, 0x1d4306018,
             0xa042dc437, 0x5021e629b, 0xa018731cd, 0x5084b986e, 0x6d08125e6, 0x3e0481a73, 0x9702485b9, 0xcb0124adc,
             0xeef36f272, 0x77f93f1b1, 0xbbfc9f8d8, 0xddf6cf4e4, 0xa3331a381, 0x599985948, 0xaccc4ac24, 0x566625612,
             0x33e3e7737, 0x99797bb9b, 0xccbcbddcd, 0x66d6dee6e},
         false}},
       true,
       std::array{12, -1, -1, -1}},
      {"all parameters odd",
       span(1, 72),
       {{0, {0x5bcc16cf2, 0xad66836f1, 0x5e33493f8, 0xa7992c9f4, 0x5b88528b2, 0xad44a14d1, 0x5e22582e8, 0xa711a4174,
             0xbf8c69b0c, 0xdf463cd06, 0xef2396e03, 0x7f19c3709, 0x8e26fcf84, 0x4713f6f42, 0x2b89f3f21, 0x1d4cf9f18,
             0x5f42d34c7, 0xaf21e926b, 0x5f187c13d, 0xaf84b689e, 0x9df812ae9, 0xcef48157c, 0x67f248ab6, 0x3bf1245d3,
             0xee0c90272, 0x7706c01b1, 0xbb03608d8, 0xdd09304e4, 0x5ccc15c81, 0xa6668a648, 0x533345324, 0xa9992a912,
             0xccece77c7, 0x66767bb6b, 0x33b3bdd3d, 0x99d9dee9e},
         false}},
       true,
       std::nullopt},
  };
  return cases;
}

const std::vector<Case>& allCases() {
  // Built once on first use; ValuesIn then copies each Case into the test parameters.
  static const std::vector<Case> cases = makeCases();
  return cases;
}

class ConstructionTest : public ::testing::TestWithParam<Case> {};

// The lambda names each instantiated test after its construction, for example
// All/ConstructionTest.X/construction19.
INSTANTIATE_TEST_SUITE_P(All, ConstructionTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- construction ----

TEST_P(ConstructionTest, AllEvenGivesPrintedBaseRowsWithPrintedBlockWeights) {
  const Case& c = GetParam();
  // Four variants use different even values, so the printed base must come out whatever the even
  // values are.
  for (int variant = 0; variant < 4; ++variant) {
    const Matrix base = built(c, settingOf({}, variant));
    ASSERT_TRUE(sameRows(base, *c.printedBase)) << "variant " << variant;
  }
  // Checks the printed base against itself: every row of row block r / 4 must have the listed
  // weight.
  for (int r = 0; r < rows; ++r) EXPECT_EQ(std::popcount((*c.printedBase)[r]), c.blockWeights[r / 4]) << "row " << r;
}

TEST_P(ConstructionTest, EdgeCasesGivePrintedMatricesAndFirstScreens) {
  const Case& c = GetParam();
  for (const EdgeCase& e : c.edges) {
    SCOPED_TRACE(e.what);
    // An empty optional marks a row that is not compared.
    std::array<std::optional<word>, rows> want{};
    if (e.othersBase)
      for (int r = 0; r < rows; ++r) want[r] = (*c.printedBase)[r];
    for (const GivenRows& part : e.given)
      for (std::size_t n = 0; n < part.words.size(); ++n) {
        const int r = part.first + static_cast<int>(n);
        // Later GivenRows override earlier ones where their rows overlap.
        want[r] = part.change ? (*c.printedBase)[r] ^ part.words[n] : part.words[n];
      }
    for (int variant = 0; variant < 4; ++variant) {
      const Matrix got = built(c, settingOf(e.oddEntries, variant));
      for (int r = 0; r < rows; ++r)
        if (want[r]) {
          EXPECT_EQ(hex(got[r]), hex(*want[r])) << "row " << r << ", variant " << variant;
        }
    }
    if (e.screen) {
      // Built into B directly rather than through built(), so the matrix stays in place for
      // isitgood. isitgood must then reject it and leave i, j, l, m at the printed first screen.
      c.build(settingOf(e.oddEntries, 0).A);
      EXPECT_EQ(isitgood(), 0);
      EXPECT_EQ((std::array{i, j, l, m}), *e.screen);
    }
  }
}

TEST_P(ConstructionTest, InvariantsHoldForRandomParities) {
  const Case& c = GetParam();
  // The fixed seed makes the 200 random settings the same on every run. The first two settings are
  // all-even and all-odd, written with different values.
  std::mt19937_64 rng(200);
  std::vector<Setting> settings{settingOf({}, 1), settingOf(span(1, entries), 2)};
  for (int n = 0; n < 200; ++n) {
    Setting s;
    for (int k = 1; k <= entries; ++k) s.A[k] = rng();
    settings.push_back(s);
  }
  for (std::size_t n = 0; n < settings.size(); ++n) {
    SCOPED_TRACE("setting " + std::to_string(n));
    const Matrix M = built(c, settings[n]);
    for (int r = 0; r < rows; ++r) {
      // No bits above the first `rows` columns may be set.
      ASSERT_EQ(M[r] >> rows, 0u) << "row " << r;
      ASSERT_EQ(std::popcount(M[r]) % 4, 3) << "row " << r;
      // Over GF(2), each row has odd weight and any two distinct rows share an even number of
      // ones, so M times its transpose is the identity.
      for (int s = r; s < rows; ++s) ASSERT_EQ(parity(M[r] & M[s]), r == s ? 1 : 0) << "rows " << r << ", " << s;
    }
    for (int t = 0; t < blocks; ++t)
      ASSERT_EQ(hex(M[4 * t] ^ M[4 * t + 1] ^ M[4 * t + 2] ^ M[4 * t + 3]), hex((*c.printedV)[t])) << "row block " << t;
    ASSERT_TRUE(backCirculant(M));
  }
}

TEST_P(ConstructionTest, ParameterMatricesAreIndependentAndMissTheBase) {
  const Case& c = GetParam();
  const auto D = parameterMatrices(c);
  // Elimination over GF(2) on 1296-bit vectors, each basis vector stored at its highest bit.
  std::vector<std::optional<Matrix>> basis(rows * 64);
  // Reduces v by the basis vector at its top bit until v is zero, meaning dependent, or reaches a
  // free top slot, where it is stored.
  auto insert = [&](Matrix v) {
    for (;;) {
      int top = -1;
      for (int r = rows - 1; r >= 0 && top < 0; --r)
        if (v[r]) top = 64 * r + 63 - std::countl_zero(v[r]);
      if (top < 0) return false;
      if (!basis[top]) {
        basis[top] = v;
        return true;
      }
      // XOR with a vector of the same top clears that bit, so top strictly decreases and the loop
      // ends.
      v = plus(v, *basis[top]);
    }
  };
  // Inserting D_1 .. D_72 in order, each must be new; any dependence reports the first dependent
  // k.
  for (int k = 1; k <= entries; ++k) EXPECT_TRUE(insert(D[k])) << "D_" << k << " depends on D_1 .. D_" << k - 1;
  // Inserting the base last shows it lies outside the span of all 72 parameter matrices.
  EXPECT_TRUE(insert(*c.printedBase)) << "the base matrix is a sum of parameter matrices";
}

TEST_P(ConstructionTest, ParameterMatricesHaveEvenBackCirculantBlocks) {
  const Case& c = GetParam();
  const auto D = parameterMatrices(c);
  for (int k = 1; k <= entries; ++k) {
    std::vector<unsigned> values;
    ASSERT_TRUE(backCirculant(D[k], &values)) << "D_" << k;
    for (unsigned h : values) {
      // Row parameters may only add blocks of even weight with the 0x5 or 0xa patterns; walk
      // parameters may only add whole blocks of 0 or 0xf.
      if (k <= pairs)
        EXPECT_TRUE(h == 0x0 || h == 0x5 || h == 0xa || h == 0xf) << "D_" << k << " has block value " << h;
      else
        EXPECT_TRUE(h == 0x0 || h == 0xf) << "D_" << k << " has block value " << h;
    }
  }
}

TEST_P(ConstructionTest, RowParametersReachTheRowBlocksOfTheirLines) {
  const Case& c = GetParam();
  const auto D = parameterMatrices(c);
  std::vector<int> ownOnly, widest;
  int widestReach = 0;
  for (int p = 1; p <= pairs; ++p) {
    const auto [a, b] = nthPair(p);
    int reach = 0;
    const std::string line = c.construction->jcorr[p - 1];
    for (int I = 0; I < blocks; ++I) {
      const bool changed = (D[p][4 * I] | D[p][4 * I + 1] | D[p][4 * I + 2] | D[p][4 * I + 3]) != 0;
      // A block must change exactly when it belongs to pair p or its group on the line is not all
      // zeros.
      const bool listed = I == a || I == b || line.substr(10 * I, 9) != "000000000";
      EXPECT_EQ(changed, listed) << "row parameter " << p << ", row block " << I;
      reach += changed;
    }
    // Since the pair's own two blocks must change, a reach of 2 means nothing outside the pair
    // changed.
    if (reach == 2) ownOnly.push_back(p);
    // A new maximum clears the list; ties are appended, so widest stays in ascending order of p.
    if (reach > widestReach) {
      widest.clear();
      widestReach = reach;
    }
    if (reach == widestReach) widest.push_back(p);
  }
  EXPECT_EQ(ownOnly, c.ownBlocksOnly);
  if (c.widestReach) {
    EXPECT_EQ(widestReach, c.widestReach);
    EXPECT_EQ(widest, c.widest);
  }
}

// Each line K_p of table (d), less the parity patterns of a and b in groups a and b, is a sum over
// companion pairs {c, d} of (pattern of d in group c) + (pattern of c in group d): R = X * P with X
// the symmetric companion matrix and P the 9 x 9 parity matrix. P * P^T = I, so X = R * P^T.
TEST_P(ConstructionTest, CompanionPairsExplainEveryLineAndItsParameterMatrix) {
  const Case& c = GetParam();
  const Matrix base = built(c, Setting{});
  const auto P = parityPatterns(base);
  // Checks that the parity matrix is orthogonal, which the derivation X = R * P^T above relies on.
  for (int I = 0; I < blocks; ++I)
    for (int K = 0; K < blocks; ++K) ASSERT_EQ(parity(P[I] & P[K]), I == K ? 1 : 0) << "P * P^T at " << I << ", " << K;
  const auto D = parameterMatrices(c);

  for (int p = 1; p <= pairs; ++p) {
    SCOPED_TRACE("line " + std::to_string(p));
    const auto [a, b] = nthPair(p);
    const std::string line = c.construction->jcorr[p - 1];
    // 89 = 9 groups of 9 characters plus 8 separators.
    ASSERT_EQ(line.size(), 89u);
    std::array<unsigned, blocks> R{};
    for (int I = 0; I < blocks; ++I)
      for (int J = 0; J < blocks; ++J) R[I] |= unsigned(line[10 * I + J] == '1') << J;
    R[a] ^= P[a];
    R[b] ^= P[b];

    bool X[blocks][blocks];
    for (int x = 0; x < blocks; ++x)
      for (int y = 0; y < blocks; ++y) X[x][y] = parity(R[x] & P[y]);
    PairList found;
    for (int x = 0; x < blocks; ++x) {
      EXPECT_FALSE(X[x][x]) << "row block " << x << " paired with itself";
      unsigned rebuilt = 0;
      for (int y = 0; y < blocks; ++y) {
        EXPECT_EQ(X[x][y], X[y][x]) << "companion matrix not symmetric at " << x << ", " << y;
        if (X[x][y]) rebuilt ^= P[y];
        // Pairs are collected with x < y in ascending order, the order that show() compares
        // against the printed list.
        if (X[x][y] && x < y) {
          found.emplace_back(x, y);
          EXPECT_TRUE(x == a || x == b || y == a || y == b) << "{" << x << "," << y << "} shares no row block";
          EXPECT_FALSE(x == a && y == b) << "the pair itself is its own companion";
        }
      }
      EXPECT_EQ(rebuilt, R[x]) << "group " << x << " is not rebuilt by the companion pairs";
    }
    EXPECT_LE(found.size(), 10u);
    // Lines without printed companions (nullptr) are checked only by the structural rules above.
    if (const char* printed = c.companions[p - 1]) {
      EXPECT_EQ(show(found), show(parsePairs(printed)));
    }

    // D_p = half-turn part + V[a] in block a and V[b] in block b + the walk matrices of the companions.
    Matrix want{};
    for (int r = 0; r < 4; ++r) {
      // Row r of block a gets rows r and r + 2 of block b (the half-turn sum) plus V[a]; block b
      // is built the same way from block a.
      want[4 * a + r] = base[4 * b + r] ^ base[4 * b + (r + 2) % 4] ^ (*c.printedV)[a];
      want[4 * b + r] = base[4 * a + r] ^ base[4 * a + (r + 2) % 4] ^ (*c.printedV)[b];
    }
    for (auto [x, y] : found) {
      int q = 1;
      while (nthPair(q) != std::pair{x, y}) ++q;
      // D[pairs + q] is the walk parameter matrix of companion pair q.
      want = plus(want, D[pairs + q]);
    }
    EXPECT_TRUE(sameRows(D[p], want)) << "D_" << p;
  }
}

// ---- Gray steps ----

TEST_P(ConstructionTest, GrayStepOnZeroWritesTheBlockVectorsOfItsPair) {
  const Case& c = GetParam();
  for (int g = 1; g <= pairs; ++g) {
    const auto [a, b] = nthPair(g);
    // Starting from a zero matrix and an empty changGr, the step's writes are all that is left to
    // see.
    load(Matrix{});
    changGr = 0;
    c.step(g);
    Matrix want{};
    for (int r = 0; r < 4; ++r) {
      // The vectors cross over: block a receives V[b] and block b receives V[a].
      want[4 * a + r] = (*c.printedV)[b];
      want[4 * b + r] = (*c.printedV)[a];
    }
    EXPECT_TRUE(sameRows(current(), want)) << "generator " << g;
    EXPECT_EQ(hex(changGr), hex(pairRows(g))) << "generator " << g;
    if (g == 1) {
      EXPECT_EQ(hex(B[0]), hex(c.gen1[0]));
      EXPECT_EQ(hex(B[4]), hex(c.gen1[1]));
      EXPECT_EQ(hex(changGr), "ff");
    }
    if (g == pairs) {
      EXPECT_EQ(hex(B[28]), hex(c.gen36[0]));
      EXPECT_EQ(hex(B[32]), hex(c.gen36[1]));
      EXPECT_EQ(hex(changGr), "ff0000000");
    }
  }
}

TEST_P(ConstructionTest, GrayStepFlipsItsWalkParameterAndUndoesItself) {
  const Case& c = GetParam();
  // Random entries make both parities of the walk parameter occur across the 36 generators.
  std::mt19937_64 rng(36);
  for (int g = 1; g <= pairs; ++g) {
    Setting s;
    for (int k = 1; k <= entries; ++k) s.A[k] = rng();
    const Matrix before = built(c, s);
    // built() restored B, so the matrix is loaded before stepping.
    load(before);
    c.step(g);
    Setting flipped = s;
    // Generator g flips walk parameter 36 + g; XOR with 1 flips its parity whatever its random
    // value.
    flipped.A[pairs + g] ^= 1;
    EXPECT_TRUE(sameRows(current(), built(c, flipped))) << "generator " << g;
    // A second identical step must bring B back, so each step is its own inverse.
    c.step(g);
    EXPECT_TRUE(sameRows(current(), before)) << "generator " << g << " twice";
  }
}

TEST_P(ConstructionTest, WalkMatchesTheBuildAtItsGraySetting) {
  const Case& c = GetParam();
  std::mt19937_64 rng(12);
  const Setting row = randomDataRow(rng);
  c.build(row.A);
  for (word s = 1; s <= 4096; ++s) {
    // Going from gray(s - 1) to gray(s) flips bit countr_zero(s). For s = 4, gray(3) = 2 and
    // gray(4) = 6, so generator 3 is used.
    c.step(1 + std::countr_zero(s));
    ASSERT_TRUE(sameRows(current(), built(c, withWalk(row, graySetting(s))))) << "after step " << s;
  }
  // Walk settings written out: after step 12 walk parameters 38 and 40 are odd; step 2^35, the only
  // step of generator 36, leaves 71 and 72 odd; the last step, 2^36 - 1, leaves 72 alone.
  const std::pair<word, word> far[] = {{12, 0xa}, {word{1} << 35, 0xc00000000}, {(word{1} << 36) - 1, 0x800000000}};
  for (auto [s, setting] : far) {
    // Starts from the build at the previous Gray setting and takes the single step s.
    load(built(c, withWalk(row, graySetting(s - 1))));
    c.step(1 + std::countr_zero(s));
    EXPECT_TRUE(sameRows(current(), built(c, withWalk(row, setting)))) << "after step " << s;
  }
  // Jumps between far step numbers: the steps of the bits in which their walk settings differ.
  for (int n = 0; n < 20; ++n) {
    // Shifting right by 28 leaves 36-bit step numbers, inside the walk's range.
    const word s1 = rng() >> 28, s2 = rng() >> 28;
    load(built(c, withWalk(row, graySetting(s1))));
    const word differ = graySetting(s1) ^ graySetting(s2);
    // Applies each generator whose walk bit differs once, in ascending order, and then compares
    // with a fresh build.
    for (int t = 0; t < pairs; ++t)
      if ((differ >> t) & 1) c.step(t + 1);
    EXPECT_TRUE(sameRows(current(), built(c, withWalk(row, graySetting(s2))))) << "from step " << s1 << " to " << s2;
  }
}

TEST_P(ConstructionTest, ChangGrFollowsTheProgramMode) {
  const Case& c = GetParam();
  load(Matrix{});
  // Preloads row block 8. An accumulating step keeps it, giving "f000000ff"; otherwise generator 1
  // overwrites it with "ff".
  changGr = blockRows(8);
  c.step(1);
  EXPECT_EQ(hex(changGr), c.accumulate ? "f000000ff" : "ff") << "rows recorded before the step";

  using Printed = std::vector<std::pair<word, std::string>>;
  const Printed printed = c.accumulate ? Printed{{1, "ff"}, {2, "fff"}, {127, "ffffffff"}, {128, "fffffffff"}}
                                       : Printed{{1, "ff"}, {12, "f00f"}};
  changGr = 0;
  for (word s = 1; s <= 4096; ++s) {
    const int g = 1 + std::countr_zero(s);
    c.step(g);
    const int length = std::bit_width(s);
    // Steps 1..s use generators 1..bit_width(s). Generators 1..8 are pairs {0,1}..{0,8}, so their
    // union is blocks 0..length. For s = 127 this is 0xffffffff; from length 8 on every row is
    // covered.
    const word accumulated = length <= 8 ? (word{1} << (4 * length + 4)) - 1 : (word{1} << rows) - 1;
    // Without accumulation changGr is just the current pair. Step 12 uses generator 3, pair {0,3},
    // giving 0xf00f.
    ASSERT_EQ(hex(changGr), hex(c.accumulate ? accumulated : pairRows(g))) << "after step " << s;
    for (const auto& [at, value] : printed) {
      if (at == s) {
        EXPECT_EQ(hex(changGr), value) << "after step " << s;
      }
    }
  }
}

}  // namespace
