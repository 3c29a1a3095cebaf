// The search for passing walk settings: the facts it rests on, each against the construction and the
// screen themselves, and the search against screening every setting of walks of 2^16 to 2^22 steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "search.h"
#include "support.h"

namespace {

// B of the program's construction for a random data row at walk setting g (bit t is entry 37 + t of A),
// with columns 36..63 in which each bit is 1 with probability 2^-density (none for density 0).
void buildAt(const ProgramCase& pc, std::mt19937_64& rng, word g, int density) {
  Parameters A = {};
  for (int k = 1; k <= pairs; ++k) A[k] = rng();
  for (int t = 0; t < pairs; ++t) A[37 + t] = (g >> t) & 1;
  pc.build(A);
  addRandomHighColumns(rng, density);
}

// Walk settings below 2^36.
word randomSetting(std::mt19937_64& rng) { return rng() >> (64 - pairs); }

// The row blocks that hold an odd number of the set's rows.
unsigned signature(word set) {
  unsigned S = 0;
  for (word r = set; r; r &= r - 1) S ^= 1u << (std::countr_zero(r) / 4);
  return S;
}

// Each block vector is a union of whole column blocks, and the matrix at walk setting g is the
// matrix at setting 0 with expand(m_t(g)) in every row of row block t.
TEST(SearchFacts, TheWalksMatricesAreTheStartWithColumnBlockOffsets) {
  std::mt19937_64 rng(1);
  for (const ProgramCase* pc : allPrograms) {
    for (const word V : *pc->V) {
      ColumnBlocks M = 0;
      for (int c = 0; c < blocks; ++c)
        if (V & (word{1} << (4 * c))) M |= 1u << c;
      EXPECT_EQ(expand(M), V) << pc->name;
    }
    const PassSearch search(B, *pc->V);  // m_t depends on the block vectors alone
    for (int n = 0; n < 200; ++n) {
      const word g = randomSetting(rng);
      std::mt19937_64 row(n);
      buildAt(*pc, row, 0, 0);
      const Rows start = saveB();
      row.seed(n);
      buildAt(*pc, row, g, 0);
      const auto m = search.blockOffsets(g);
      for (int r = 0; r < rows; ++r) ASSERT_EQ(B[r], start[r] ^ expand(m[r / 4])) << pc->name << " row " << r;
    }
  }
}

// The XOR of a set of rows moves with the XOR of m_t over its signature alone; the tables decide
// whether a setting passes exactly as the screen does; and every sum of rows of [I | B] of a
// construction's own matrix has a weight divisible by 4.
TEST(SearchFacts, SignaturesDecideAsTheScreenDoes) {
  std::mt19937_64 rng(2);
  int passing = 0, failing = 0;
  for (const ProgramCase* pc : allPrograms)
    for (int n = 0; n < 24; ++n) {
      const int density = n % 3 == 0 ? 0 : 2 + n % 3;  // none, 1/8, 1/16
      const std::mt19937_64 row(rng());
      std::mt19937_64 r = row;
      buildAt(*pc, r, 0, density);
      const Rows start = saveB();
      const PassSearch search(start.data(), *pc->V);
      for (int k = 0; k < 40; ++k) {
        const word g = randomSetting(rng);
        r = row;
        buildAt(*pc, r, g, density);
        const Rows M = saveB();
        const auto m = search.blockOffsets(g);
        for (int size = 1; size <= rows; size += 1 + size / 4) {
          const word set = randomSet(rng, size);
          ColumnBlocks MS = 0;
          for (int t = 0; t < blocks; ++t)
            if ((signature(set) >> t) & 1) MS ^= m[t];
          ASSERT_EQ(rowsXor(M, set), rowsXor(start, set) ^ expand(MS));
          if (density == 0) {
            ASSERT_EQ((size + weight(rowsXor(M, set))) % 4, 0) << pc->name << " set " << set;
          }
        }
        const bool good = isitgood() != 0;
        ASSERT_EQ(search.passes(g), good) << pc->name << " setting " << g;
        (good ? passing : failing)++;
      }
    }
  EXPECT_GT(passing, 100);
  EXPECT_GT(failing, 100);
}

TEST(SearchFacts, StepOfUndoesTheGrayCode) {
  std::mt19937_64 rng(3);
  for (int n = 0; n < 1000; ++n) {
    const word s = rng() >> (rng() % 64);
    EXPECT_EQ(stepOf(s ^ (s >> 1)), s);
  }
}

// ---------------------------------------------------------------------------------------------
// The search against every setting screened in turn.

struct SearchCase {
  const ProgramCase* pc;
  int bits;      // the walk has 2^bits steps
  int density;   // of columns 36..63: none (0), 1/16 (4) or 1/8 (3)
  int dataRows;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << c.pc->name << ", 2^" << c.bits << " steps, density " << c.density << ", " << c.dataRows << " rows";
}

std::vector<SearchCase> searchCases() {
  std::vector<SearchCase> cases;
  for (const ProgramCase* pc : allPrograms) {
    cases.push_back({pc, 16, 0, 4});
    cases.push_back({pc, 22, 0, 1});
    cases.push_back({pc, 16, 4, 8});
    cases.push_back({pc, 20, 4, 1});
    cases.push_back({pc, 16, 3, 2});
    cases.push_back({pc, 20, 3, 1});  // hundreds of thousands of passes, the first at an early step
  }
  return cases;
}

class SearchAgainstEveryScreen : public ::testing::TestWithParam<SearchCase> {};

// The steps below 2^bits whose matrix passes, by screening each in walk order.
std::vector<word> passingStepsByScreening(const ProgramCase& pc, const Rows& start, int bits) {
  std::vector<word> steps;
  word offset[blocks] = {};
  if (!firstFailing(start.data(), offset)) steps.push_back(0);
  for (word s = 1; s < (word{1} << bits); ++s) {
    const Pair pr = pairOf(1 + std::countr_zero(s));
    offset[pr.a] ^= (*pc.V)[pr.b];
    offset[pr.b] ^= (*pc.V)[pr.a];
    if (!firstFailing(start.data(), offset)) steps.push_back(s);
  }
  return steps;
}

TEST_P(SearchAgainstEveryScreen, FindsTheSamePassesAndFirstPass) {
  const SearchCase& c = GetParam();
  std::mt19937_64 rng(c.bits * 100 + c.density * 10 + std::string(c.pc->name).size());
  for (int n = 0; n < c.dataRows; ++n) {
    buildAt(*c.pc, rng, 0, c.density);
    const Rows start = saveB();
    const std::vector<word> want = passingStepsByScreening(*c.pc, start, c.bits);
    const PassSearch search(start.data(), *c.pc->V);
    std::vector<word> got;
    for (const word g : search.passingSettings(c.bits)) got.push_back(stepOf(g));
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, want) << "data row " << n;

    // The first pass in ranges of steps, their ends powers of two or not.
    const word end = word{1} << c.bits;
    for (const word from : {word{1}, word{128}, word{1} + rng() % end, want.empty() ? 0 : want[0] + 1}) {
      for (const word to : {end, from + rng() % (end - from + 1), want.empty() ? end : want.back()}) {
        const auto first = std::lower_bound(want.begin(), want.end(), from);
        const word expected = first != want.end() && *first < to ? *first : to;
        EXPECT_EQ(search.firstPassingStep(from, to), expected)
            << "data row " << n << ", steps " << from << " to " << to;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, SearchAgainstEveryScreen, ::testing::ValuesIn(searchCases()),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                           const SearchCase& c = info.param;
                           return std::string(c.pc->name) + "_2pow" + std::to_string(c.bits) +
                                  (c.density ? "_extraColumnsDensity" + std::to_string(c.density) : "");
                         });

// With passes everywhere, the first is found without meeting them all: once a pass is found, the
// search goes on only below 2^(its step's bit length).
TEST(FirstPassingStep, MeetsFarFewerPassesThanThereAre) {
  constexpr int bits = 20;
  std::mt19937_64 rng(4);
  int dataRows = 0;
  for (const ProgramCase* pc : allPrograms)
    for (int n = 0; n < 6; ++n) {
      buildAt(*pc, rng, 0, 3);
      const PassSearch search(B, *pc->V);
      const std::size_t passes = search.passingSettings(bits).size();
      std::uint64_t visited = 0;
      const word first = search.firstPassingStep(1, word{1} << bits, &visited);
      if (passes < 10000 || first < 2 || first >= 1024) continue;
      ++dataRows;
      EXPECT_LT(visited * 10, passes) << pc->name << " data row " << n << ", first pass at " << first;
    }
  EXPECT_GE(dataRows, 6) << "too few data rows with many passes and an early first one";
}

}  // namespace
