// Tests of the weight screen isitgood(): a plain reference screen, agreement with it on random and
// planted matrices, and a table of the cases where thresholds and check order decide the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <vector>

#include "screen.h"

namespace {

using Matrix = std::array<word, rows>;

struct Outcome {
  int result;
  std::array<int, 4> set;  // reported rows, -1 in unused slots
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << o.result << " (" << o.set[0] << ", " << o.set[1] << ", " << o.set[2] << ", "
            << o.set[3] << ")";
}

constexpr Outcome pass{1, {-1, -1, -1, -1}};
Outcome fails(int a, int b = -1, int c = -1, int d = -1) { return {0, {a, b, c, d}}; }

// Reference screen: every set of t = 1..4 rows, sizes in increasing order, sets of one size in
// lexicographic order; a set fails when its XOR has at most 15 - t one-bits over all 64 bits.
Outcome reference(const Matrix& b) {
  auto failing = [](word x, int t) { return std::popcount(x) <= 15 - t; };
  for (int a = 0; a < rows; ++a)
    if (failing(b[a], 1)) return fails(a);
  for (int a = 0; a < rows; ++a)
    for (int c = a + 1; c < rows; ++c)
      if (failing(b[a] ^ b[c], 2)) return fails(a, c);
  for (int a = 0; a < rows; ++a)
    for (int c = a + 1; c < rows; ++c)
      for (int d = c + 1; d < rows; ++d)
        if (failing(b[a] ^ b[c] ^ b[d], 3)) return fails(a, c, d);
  for (int a = 0; a < rows; ++a)
    for (int c = a + 1; c < rows; ++c)
      for (int d = c + 1; d < rows; ++d)
        for (int e = d + 1; e < rows; ++e)
          if (failing(b[a] ^ b[c] ^ b[d] ^ b[e], 4)) return fails(a, c, d, e);
  return pass;
}

// Loads b into B, fills i, j, l, m with the given junk and screens.
Outcome screen(const Matrix& b, std::array<int, 4> junk) {
  std::copy(b.begin(), b.end(), B);
  i = junk[0];
  j = junk[1];
  l = junk[2];
  m = junk[3];
  const int result = isitgood();
  return {result, {i, j, l, m}};
}

Matrix current() {
  Matrix b;
  std::copy(B, B + rows, b.begin());
  return b;
}

// Random 64-bit rows, redrawn until the matrix passes the reference screen.
Matrix passingMatrix(std::mt19937_64& rng) {
  Matrix b;
  do
    for (auto& r : b) r = rng();
  while (reference(b) != pass);
  return b;
}

word lowBits(int n) { return n == 0 ? 0 : ~word{0} >> (64 - n); }
word highBits(int n) { return n == 0 ? 0 : ~word{0} << (64 - n); }

// Rewrites the last row of the set so that the XOR of the set's rows is x.
void plant(Matrix& b, const std::vector<int>& set, word x) {
  for (std::size_t k = 0; k + 1 < set.size(); ++k) x ^= b[set[k]];
  b[set.back()] = x;
}

// ---------------------------------------------------------------------------------------------
// Agreement with the reference.

// A word with n one-bits at random positions among the lowest `span` bits.
word randomWeight(std::mt19937_64& rng, int n, int span) {
  std::array<int, 64> pos;
  std::iota(pos.begin(), pos.end(), 0);
  std::shuffle(pos.begin(), pos.begin() + span, rng);
  word x = 0;
  for (int k = 0; k < n; ++k) x |= word{1} << pos[k];
  return x;
}

std::vector<int> randomSet(std::mt19937_64& rng, int t) {
  std::array<int, rows> all;
  std::iota(all.begin(), all.end(), 0);
  std::shuffle(all.begin(), all.end(), rng);
  std::vector<int> set(all.begin(), all.begin() + t);
  std::sort(set.begin(), set.end());
  return set;
}

class Agreement : public ::testing::Test {
 protected:
  std::mt19937_64 rng{0x36363636};
  std::array<int, 5> endedIn{};  // [0] passes, [t] failures in stage t

  void check(const Matrix& b) {
    const Outcome want = reference(b);
    std::uniform_int_distribution<int> junk(-1, 40);
    const Outcome got = screen(b, {junk(rng), junk(rng), junk(rng), junk(rng)});
    ASSERT_EQ(got, want);
    ASSERT_EQ(current(), b);
    ++endedIn[std::count_if(want.set.begin(), want.set.end(), [](int r) { return r >= 0; })];
  }
};

TEST_F(Agreement, RandomRows) {
  std::uniform_int_distribution<int> weight(8, 44), span(36, 64);
  for (int n = 0; n < 40; ++n) {  // 64-bit rows: mostly pass
    Matrix b;
    for (auto& r : b) r = rng();
    check(b);
  }
  for (int n = 0; n < 300; ++n) {  // rows of random weight: fail in early stages at random places
    Matrix b;
    for (auto& r : b) r = randomWeight(rng, weight(rng), 64);
    check(b);
    for (auto& r : b) r = randomWeight(rng, std::min(weight(rng), 36), span(rng));
    check(b);
  }
}

TEST_F(Agreement, PlantedSetsAtFirstMiddleAndLastOfEachStage) {
  const std::vector<std::vector<int>> sets = {
      {0},       {17},          {35},           {0, 1},           {12, 27},          {34, 35},
      {0, 1, 2}, {9, 10, 13},   {33, 34, 35},   {0, 1, 2, 3},     {5, 17, 18, 30},   {32, 33, 34, 35}};
  for (const auto& set : sets) {
    const int limit = 15 - static_cast<int>(set.size());
    for (int w : {0, 1, limit - 1, limit, limit + 1, limit + 2})
      for (int span : {36, 64}) {
        Matrix b = passingMatrix(rng);
        plant(b, set, randomWeight(rng, w, span));
        check(b);
      }
  }
  EXPECT_GE(endedIn[0], 12);
  for (int t = 1; t <= 4; ++t) EXPECT_GE(endedIn[t], 20) << "stage " << t;
}

TEST_F(Agreement, SeveralRandomPlantsInOneMatrix) {
  std::uniform_int_distribution<int> size(1, 4), count(1, 4), span(36, 64);
  for (int n = 0; n < 400; ++n) {
    Matrix b = passingMatrix(rng);
    for (int k = count(rng); k > 0; --k) {
      const int t = size(rng);
      const int w = std::uniform_int_distribution<int>(0, 17 - t)(rng);
      plant(b, randomSet(rng, t), randomWeight(rng, w, span(rng)));
    }
    check(b);
  }
  for (int t = 1; t <= 4; ++t) EXPECT_GE(endedIn[t], 20) << "stage " << t;
}

// ---------------------------------------------------------------------------------------------
// Table of cases where thresholds, stage order and check order decide the report.

struct Case {
  const char* name;
  void (*build)(Matrix&);  // receives a matrix that passes, plants failures or replaces it
  Outcome want;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    // Thresholds on both sides, at the first and last set of each stage.
    {"Row0Weight14", [](Matrix& b) { plant(b, {0}, lowBits(14)); }, fails(0)},
    {"Row0Weight15", [](Matrix& b) { plant(b, {0}, lowBits(15)); }, pass},
    {"Row35Weight14", [](Matrix& b) { plant(b, {35}, lowBits(14)); }, fails(35)},
    {"Pair0_1Weight13", [](Matrix& b) { plant(b, {0, 1}, lowBits(13)); }, fails(0, 1)},
    {"Pair0_1Weight14", [](Matrix& b) { plant(b, {0, 1}, lowBits(14)); }, pass},
    {"Pair34_35Weight13", [](Matrix& b) { plant(b, {34, 35}, lowBits(13)); }, fails(34, 35)},
    {"Triple0_1_2Weight12", [](Matrix& b) { plant(b, {0, 1, 2}, lowBits(12)); }, fails(0, 1, 2)},
    {"Triple0_1_2Weight13", [](Matrix& b) { plant(b, {0, 1, 2}, lowBits(13)); }, pass},
    {"Triple33_34_35Weight12", [](Matrix& b) { plant(b, {33, 34, 35}, lowBits(12)); },
     fails(33, 34, 35)},
    {"Triple33_34_35Weight13", [](Matrix& b) { plant(b, {33, 34, 35}, lowBits(13)); }, pass},
    {"Quad0_1_2_3Weight11", [](Matrix& b) { plant(b, {0, 1, 2, 3}, lowBits(11)); },
     fails(0, 1, 2, 3)},
    {"Quad0_1_2_3Weight12", [](Matrix& b) { plant(b, {0, 1, 2, 3}, lowBits(12)); }, pass},
    {"Quad5_17_18_30Weight11", [](Matrix& b) { plant(b, {5, 17, 18, 30}, lowBits(11)); },
     fails(5, 17, 18, 30)},
    {"Quad32_33_34_35Weight11", [](Matrix& b) { plant(b, {32, 33, 34, 35}, lowBits(11)); },
     fails(32, 33, 34, 35)},
    {"Quad32_33_34_35Weight12", [](Matrix& b) { plant(b, {32, 33, 34, 35}, lowBits(12)); }, pass},
    // Sets whose XOR is zero.
    {"EqualRows12And27", [](Matrix& b) { plant(b, {12, 27}, 0); }, fails(12, 27)},
    {"Row17IsRow2XorRow11", [](Matrix& b) { plant(b, {2, 11, 17}, 0); }, fails(2, 11, 17)},
    {"Row21IsXorOfRows7_8_20", [](Matrix& b) { plant(b, {7, 8, 20, 21}, 0); },
     fails(7, 8, 20, 21)},
    // Bits above column 35 count like any other.
    {"Row0Weight14PlusBit63", [](Matrix& b) { plant(b, {0}, lowBits(14) | highBits(1)); }, pass},
    {"Row0Weight15AllAbove35", [](Matrix& b) { plant(b, {0}, highBits(15)); }, pass},
    {"Row0Weight14AllAbove35", [](Matrix& b) { plant(b, {0}, highBits(14)); }, fails(0)},
    {"Pair3_9Weight13AllAbove35", [](Matrix& b) { plant(b, {3, 9}, highBits(13)); }, fails(3, 9)},
    {"Quad32_33_34_35Weight11PlusBit63",
     [](Matrix& b) { plant(b, {32, 33, 34, 35}, lowBits(11) | highBits(1)); }, pass},
    // Stage order comes before row order.
    {"LightRow35BeforeEqualRows0And1",
     [](Matrix& b) { plant(b, {0, 1}, 0); plant(b, {35}, lowBits(14)); }, fails(35)},
    {"LowestLightRowBeforePairsAndTriples",
     [](Matrix& b) {
       plant(b, {0, 1}, 0);
       plant(b, {2, 3, 4}, 0);
       plant(b, {20}, 0);
       plant(b, {9}, lowBits(14));
     },
     fails(9)},
    {"Pair33_35BeforeTriple0_1_2",
     [](Matrix& b) { plant(b, {0, 1, 2}, lowBits(12)); plant(b, {33, 35}, lowBits(13)); },
     fails(33, 35)},
    {"Triple28_29_30BeforeQuad0_1_2_3",
     [](Matrix& b) { plant(b, {0, 1, 2, 3}, 0); plant(b, {28, 29, 30}, 0); }, fails(28, 29, 30)},
    {"Triple33_34_35BeforeQuad0_1_2_3",
     [](Matrix& b) { plant(b, {0, 1, 2, 3}, lowBits(11)); plant(b, {33, 34, 35}, lowBits(12)); },
     fails(33, 34, 35)},
    // Check order within a stage.
    {"Pair0_35BeforePair1_2", [](Matrix& b) { plant(b, {1, 2}, 0); plant(b, {0, 35}, 0); },
     fails(0, 35)},
    {"Triple0_5_9BeforeTriple1_2_3",
     [](Matrix& b) { plant(b, {1, 2, 3}, 0); plant(b, {0, 5, 9}, lowBits(12)); }, fails(0, 5, 9)},
    {"Triple9_10_14AfterTriple9_10_13",
     [](Matrix& b) { plant(b, {9, 10, 14}, highBits(12)); plant(b, {9, 10, 13}, lowBits(12)); },
     fails(9, 10, 13)},
    {"Quad2_30_31_32BeforeQuad3_4_5_6",
     [](Matrix& b) { plant(b, {3, 4, 5, 6}, 0); plant(b, {2, 30, 31, 32}, lowBits(11)); },
     fails(2, 30, 31, 32)},
    // Whole matrices.
    {"AllZero", [](Matrix& b) { b.fill(0); }, fails(0)},
    {"Identity", [](Matrix& b) { for (int r = 0; r < rows; ++r) b[r] = word{1} << r; }, fails(0)},
    {"AllRowsEqual", [](Matrix& b) { b.fill(lowBits(36)); }, fails(0, 1)},
};

class Table : public ::testing::TestWithParam<Case> {};

TEST_P(Table, ReportsFirstFailingSet) {
  static const Matrix base = [] {
    std::mt19937_64 rng(72);
    return passingMatrix(rng);
  }();
  Matrix b = base;
  GetParam().build(b);
  ASSERT_EQ(reference(b), GetParam().want) << "case does not build what it claims";

  // Whatever i, j, l, m held before never shows; B is left as it was; a second call agrees.
  EXPECT_EQ(screen(b, {7, 8, 9, 10}), GetParam().want);
  EXPECT_EQ(current(), b);
  EXPECT_EQ(screen(b, {35, 34, 33, 32}), GetParam().want);
  EXPECT_EQ(current(), b);
}

INSTANTIATE_TEST_SUITE_P(Screen, Table, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
