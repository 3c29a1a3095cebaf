// The Gray walk against the plain walk of reference_walk.h: the same report lines, byte for byte,
// and the same final combination and failed rows, for the three programs, many data rows, several
// progress intervals and walk lengths; plus matrices that pass the screen at the first screen or at
// a later step, and the step at which accumulated rows first reach a combination.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace {

constexpr word maxInterval = 4294967295u;

std::string combinationLine(std::array<std::int32_t, 4> c, const char* tail) {
  std::ostringstream s;
  s << '[' << c[0] << ',' << c[1] << ',' << c[2] << ',' << c[3] << ']' << tail;
  return s.str();
}
const std::string passed = "[-1,-1,-1,-1],";
const std::string passedFinal = "[-1,-1,-1,-1]";

// ---------------------------------------------------------------------------------------------
// Differential sweep: program x kratno x end, data rows from a fixed seed inside each case.

enum Columns {
  only36,     // the construction's matrices
  extra,      // sparse random columns 36..63 too, for failing sets of three and four rows
  passLater,  // the same, every other one with its first pass after step 128
};

struct SweepCase {
  const ProgramCase* pc;
  word kratno;
  word end;
  int dataRows;
  Columns columns;
  word window = 0;  // the replace mode's first window length: 1 or 2 make its fallbacks common
};

std::vector<SweepCase> sweepCases() {
  std::vector<SweepCase> cases;
  for (const ProgramCase* pc : allPrograms) {
    for (word k : {word{1}, word{7}, word{128}, word{1000}, maxInterval})
      cases.push_back({pc, k, word{1} << 12, 40, only36});
    for (word k : {word{1}, word{7}, word{1000}}) cases.push_back({pc, k, word{1} << 12, 12, extra});
    for (word k : {word{1}, word{1000}}) cases.push_back({pc, k, word{1} << 16, 3, only36});
    for (word k : {word{7}, maxInterval}) cases.push_back({pc, k, word{1} << 20, 1, only36});
    for (word k : {word{1}, word{7}, word{1000}}) cases.push_back({pc, k, word{1} << 16, 4, passLater});
    for (word k : {word{65537}, maxInterval}) cases.push_back({pc, k, word{1} << 17, 2, passLater});
    // The replace mode's lines come from windows of steps before them: long walks, and windows
    // that start too short, so that they are doubled and fall back to the walk from the last line.
    if (!pc->program->accumulate) {
      for (word k : {word{7}, word{1000}, word{9973}, word{65536}, word{1000003}}) {
        cases.push_back({pc, k, word{1} << 21, 4, only36});
        cases.push_back({pc, k, word{1} << 21, 4, passLater});
      }
      cases.push_back({pc, 1000, word{1} << 22, 2, only36});
      cases.push_back({pc, 65536, word{1} << 24, 1, only36});
      cases.push_back({pc, 1000003, word{1} << 26, 1, only36});
      for (word window : {1, 2}) {
        for (word k : {word{1}, word{7}, word{1000}}) cases.push_back({pc, k, word{1} << 16, 4, only36, window});
        for (word k : {word{9973}, word{65536}}) cases.push_back({pc, k, word{1} << 20, 2, passLater, window});
      }
    }
    // Walks that end at or near the step from which the accumulate mode has recorded every row.
    for (word e : {1, 2, 127, 128, 129, 130, 1000})
      for (word k : {word{1}, word{7}}) cases.push_back({pc, k, e, 8, e == 129 ? extra : only36});
  }
  return cases;
}

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << c.pc->name << ", kratno " << c.kratno << ", end " << c.end << ", " << c.dataRows << " data rows"
      << (c.columns == extra ? " with extra columns" : c.columns == passLater ? " with extra columns, passing later" : "")
      << (c.window ? ", first window " + std::to_string(c.window) : "");
}

// Row parameters as a data file stores them: 0/1 parities, or whole 64-bit values with 0 and
// 2^64 - 1 among them; only bit 0 counts.
void randomRowParameters(std::mt19937_64& rng, bool wholeValues, Parameters& A) {
  for (int k = 1; k <= pairs; ++k) {
    const word v = rng();
    A[k] = !wholeValues ? v & 1 : v % 9 == 0 ? ~word{0} : v % 9 == 1 ? 0 : v;
  }
}

// A construction matrix with sparse back-circulant columns 36..63 (each bit 1 with probability 1/16),
// whose first screen fails with a failing set of at least `size` rows.
void randomExtendedMatrix(const ProgramCase& pc, std::mt19937_64& rng, int size) {
  for (int attempt = 0; attempt < 10000; ++attempt) {
    Parameters A = {};
    randomRowParameters(rng, false, A);
    pc.build(A);
    addRandomHighColumns(rng, 4);
    if (isitgood() == 0 && 1 + (j >= 0) + (l >= 0) + (m >= 0) >= size) return;
  }
  FAIL() << "no matrix of the kind within the attempts";
}

// Whether the first matrix of the walk that passes comes after step 128 and before `end`.
bool passesLater(const ProgramCase& pc, word end) {
  const PassSearch search(B, *pc.V);
  return search.firstPassingStep(0, 129) == 129 && search.firstPassingStep(129, end) < end;
}

class WalkSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(WalkSweep, PrintsWhatThePlainWalkPrints) {
  const SweepCase& c = GetParam();
  std::mt19937_64 rng(c.kratno * 1000003u + c.end + std::string(c.pc->name).size() + c.columns);
  for (int n = 0; n < c.dataRows; ++n) {
    if (c.columns == passLater && n % 2 == 0) {
      // At most 7 matrices per data row with these seeds, 2 on average.
      constexpr int attemptsAllowed = 100;
      int attempts = 0;
      do randomExtendedMatrix(*c.pc, rng, 1);
      while (!HasFailure() && !passesLater(*c.pc, c.end) && ++attempts < attemptsAllowed);
      ASSERT_LT(attempts, attemptsAllowed) << "no matrix whose first pass comes after step 128 and before step "
                                           << c.end << " in " << attemptsAllowed << " random matrices";
    } else if (c.columns != only36) {
      randomExtendedMatrix(*c.pc, rng, n % 3 == 0 ? 4 : n % 3 == 1 ? 3 : 1);
    } else {
      Parameters A = {};
      randomRowParameters(rng, n % 2 == 1, A);
      c.pc->build(A);
    }
    ASSERT_TRUE(blockForm(saveB()));
    kratno = c.kratno;
    std::ostringstream what;
    what << c.pc->name << ", data row " << n << " of the case";
    expectSameAsReference(*c.pc, c.end, what.str(), c.window);
    if (HasFailure()) return;  // one reported difference per case is enough
  }
}

std::string sweepName(const ::testing::TestParamInfo<SweepCase>& info) {
  std::ostringstream s;
  const word end = info.param.end;
  s << info.param.pc->name << "_kratno" << info.param.kratno << "_end";
  if (std::has_single_bit(end) && end > 1024) {
    s << "2pow" << std::countr_zero(end);
  } else {
    s << end;
  }
  if (info.param.columns == extra) s << "_extraColumns";
  if (info.param.columns == passLater) s << "_extraColumnsPassingLater";
  if (info.param.window) s << "_firstWindow" << info.param.window;
  return s.str();
}

INSTANTIATE_TEST_SUITE_P(All, WalkSweep, ::testing::ValuesIn(sweepCases()), sweepName);

// ---------------------------------------------------------------------------------------------
// Matrices that pass. The extra columns 36..63 make most sets of rows heavy.

// Passes at the first screen with each of the three constructions.
constexpr Extended passesAtOnce = {
    0xbe2220cba, {0x0ff4079, 0xf5508fd, 0xfbdc522, 0x6db09a4, 0xf6c43c5, 0xa85be38, 0x7f72b2c, 0xa000ed5, 0x0833719}};

struct FirstPassCase {
  const ProgramCase* pc;
  word kratno;
};

void PrintTo(const FirstPassCase& c, std::ostream* os) { *os << c.pc->name << ", kratno " << c.kratno; }

class FirstScreenPasses : public ::testing::TestWithParam<FirstPassCase> {};

TEST_P(FirstScreenPasses, ScreensNothingMoreAndReportsFourMinusOnes) {
  const auto& [pc, k] = GetParam();
  const word end = word{1} << 12;
  load(*pc, passesAtOnce);
  kratno = k;
  const WalkOutcome got = expectSameAsReference(*pc, end, pc->name);

  std::string want = "First one passed gray(0)\n" + passed + "\n";
  if (!pc->program->progressOnRescreenOnly)
    for (word s = k; s < end; s += k) want += passed + "\n";
  want += passedFinal + "\n";
  EXPECT_EQ(got.out, want);
  EXPECT_EQ(got.failedRows, 0u);
}

INSTANTIATE_TEST_SUITE_P(All, FirstScreenPasses,
                         ::testing::Values(FirstPassCase{&program12(), 1}, FirstPassCase{&program12(), 7},
                                           FirstPassCase{&program19(), 1}, FirstPassCase{&program19(), 1000},
                                           FirstPassCase{&program4(), 1}, FirstPassCase{&program4(), 7}),
                         [](const auto& info) {
                           return std::string(info.param.pc->name) + "_kratno" + std::to_string(info.param.kratno);
                         });

// Matrices whose first screen fails and whose first passing matrix in walk order comes at a later
// step: one or two row blocks keep light extra columns, so their own columns decide, and the pass
// waits for the Gray steps to bring those columns into a good state.
struct LaterPass {
  const ProgramCase* pc;
  Extended matrix;
  word step;  // the first step number whose matrix passes
  const char* note;
};

const LaterPass laterPasses[] = {
    // Replace mode; light block 4 (and 7); the first failing row is 16.
    {&program12(),
     {0xbb3246297, {0x4fbce8e, 0xf9ca71d, 0xedb2ae1, 0xbfaa035, 0x0008000, 0x3b17a6f, 0xa030e55, 0x5247004, 0xe298d55}},
     524,
     "matsearch12_at524"},
    // Replace mode; block 8 alone is light, and row 32 fails until the first step of pair {0, 8}.
    {&program12(),
     {0xfa4587d40, {0xbfcb247, 0xda1353e, 0xa2b39da, 0x75b9f75, 0x2e2dfd5, 0xbb93a1d, 0xd16845c, 0xdac02df, 0x2000000}},
     128,
     "matsearch12_at128"},
    // Accumulate mode, progress at every step; light blocks 1 and 4; first failing set [4,16,19].
    {&program19(),
     {0xffb7e141c, {0x6d91e91, 0x0800000, 0x73947ba, 0x52a3ffd, 0x0500000, 0x55a465b, 0x8b46a48, 0x78c9262, 0xdbc34f1}},
     257,
     "matsearch19_at257"},
    // Accumulate mode; block 8 light: row 32 is first screened again, and passes, at step 128.
    {&program19(),
     {0x53a814dd6, {0xd4c8845, 0xbf5a1d8, 0xb75bcb2, 0x2b8a56e, 0x5a355e3, 0x90ee004, 0x85f26ee, 0xfbf20ab, 0x0030000}},
     128,
     "matsearch19_at128"},
    // Progress only at re-screened steps; light blocks 1 and 4; first failing set [4,5,18].
    {&program4(),
     {0x1541acbef, {0x43a5d89, 0x0000000, 0x585e6fd, 0xab41290, 0x0000019, 0x3ef62e3, 0xefe20b4, 0x7049c1c, 0xfe8ea9e}},
     1032,
     "matsearch4_at1032"},
    // Progress only at re-screened steps; block 5 light, row 20 fails until step 16, before step 128.
    {&program4(), passesAtStep16In4, 16,
     "matsearch4_at16"},
};

struct LaterPassCase {
  const LaterPass* fixture;
  word kratno;
};

std::vector<LaterPassCase> laterPassCases() {
  std::vector<LaterPassCase> cases;
  for (const LaterPass& f : laterPasses) {
    // 1 and the step itself divide the step; 7, 1000 and 4294967295 do not divide any of them.
    for (word k : {word{1}, f.step, word{7}, word{1000}, maxInterval}) cases.push_back({&f, k});
  }
  return cases;
}

void PrintTo(const LaterPassCase& c, std::ostream* os) { *os << c.fixture->note << ", kratno " << c.kratno; }

class LaterStepPasses : public ::testing::TestWithParam<LaterPassCase> {};

// The fixture itself, by screening every matrix of the walk in turn: the first screen fails, the first
// passing matrix is that of the named step, and some later matrix fails again (so a screen after the
// pass would show in the lines).
TEST(LaterStepPassFixtures, FirstPassingMatrixOfTheWalkIsAtTheNamedStep) {
  for (const LaterPass& f : laterPasses) {
    load(*f.pc, f.matrix);
    EXPECT_EQ(isitgood(), 0) << f.note;
    word firstPass = 0;
    bool failsAfterPass = false;
    for (word s = 1; s < (word{1} << 12) && !failsAfterPass; ++s) {
      f.pc->step(1 + std::countr_zero(s));
      ASSERT_TRUE(blockForm(saveB()));
      const bool good = isitgood() != 0;
      if (good && firstPass == 0) firstPass = s;
      if (!good && firstPass != 0) failsAfterPass = true;
    }
    EXPECT_EQ(firstPass, f.step) << f.note;
    EXPECT_TRUE(failsAfterPass) << f.note;
  }
}

TEST_P(LaterStepPasses, ReportsThePassOnceAndScreensNothingAfterIt) {
  const LaterPass& f = *GetParam().fixture;
  const word k = GetParam().kratno;
  const word end = word{1} << 12;
  const bool rescreenedOnly = f.pc->program->progressOnRescreenOnly;
  load(*f.pc, f.matrix);
  kratno = k;
  const WalkOutcome got = expectSameAsReference(*f.pc, end, f.note);
  const auto out = lines(got.out);

  const std::string passLine = "That one passed: " + std::to_string(f.step);
  std::size_t at = 0;
  while (at < out.size() && out[at] != passLine) ++at;
  ASSERT_LT(at, out.size()) << "no pass line for step " << f.step;

  // Before the pass: a failing combination in every line, no other pass line.
  for (std::size_t n = 0; n < at; ++n) {
    EXPECT_EQ(out[n].find("passed"), std::string::npos) << "line " << n + 1;
    EXPECT_NE(out[n], passed) << "line " << n + 1;
  }
  if (!rescreenedOnly) {
    EXPECT_EQ(at, 1 + (f.step - 1) / k) << "the opening line and one progress line per multiple of kratno";
  }

  // After it: the progress line of the pass step when kratno divides it, then four -1s in every line.
  std::vector<std::string> after;
  if (f.step % k == 0) after.push_back(passed);
  if (!rescreenedOnly)
    for (word s = (f.step / k + 1) * k; s < end; s += k) after.push_back(passed);
  after.push_back(passedFinal);
  EXPECT_EQ(std::vector<std::string>(out.begin() + at + 1, out.end()), after);
  EXPECT_EQ(got.failedRows, 0u);
}

INSTANTIATE_TEST_SUITE_P(All, LaterStepPasses, ::testing::ValuesIn(laterPassCases()), [](const auto& info) {
  return std::string(info.param.fixture->note) + "_kratno" + std::to_string(info.param.kratno);
});

// ---------------------------------------------------------------------------------------------
// Which steps are screened again.

// In the accumulate mode the Gray steps of step numbers 1..s have recorded row blocks 0 to the bit
// length of s, so a first failing set that begins in row block t >= 2 is first screened again at
// step 2^(t - 1). matsearch4 with kratno 1 prints a line at each re-screened step and at no other.
struct FirstRescreenCase {
  int block;       // row block of the first failing set's first row
  word parities;   // data row, as parities of row parameters 1..36
};

void PrintTo(const FirstRescreenCase& c, std::ostream* os) { *os << "row block " << c.block; }

class AccumulatedRows : public ::testing::TestWithParam<FirstRescreenCase> {};

TEST_P(AccumulatedRows, FirstSetInRowBlockTIsScreenedAgainFirstAtStep2PowTMinus1) {
  const auto& [t, parities] = GetParam();
  const ProgramCase& pc = program4();
  buildFromParities(pc, parities);
  ASSERT_EQ(isitgood(), 0);
  ASSERT_EQ(i / 4, t) << "the data row no longer gives a first failing set in row block " << t;
  const std::string opening = combinationLine({i, j, l, m}, ",");
  kratno = 1;
  const word first = word{1} << (t - 1);

  // Steps 1 .. first - 1: nothing between the opening line and the final line.
  const WalkOutcome before = expectSameAsReference(pc, first, "up to the step before");
  EXPECT_EQ(lines(before.out), (std::vector<std::string>{opening, opening.substr(0, opening.size() - 1)}));

  // Steps 1 .. first: one screen, at step `first`, so one line (a progress line, after a pass line
  // if that matrix passes) between the opening and the final line.
  const WalkOutcome through = expectSameAsReference(pc, first + 1, "through the step");
  const auto out = lines(through.out);
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.front(), opening);
  const std::size_t middle = out.size() - 2;
  EXPECT_TRUE(middle == 1 || (middle == 2 && out[1].rfind("That one passed: ", 0) == 0)) << through.out;
  EXPECT_EQ(out[out.size() - 2], combinationLine(through.combination, ","));
}

INSTANTIATE_TEST_SUITE_P(All, AccumulatedRows,
                         ::testing::Values(FirstRescreenCase{2, 0xea8117b50},   // first set [8,23]
                                           FirstRescreenCase{3, 0xcce8967f5},   // [12]
                                           FirstRescreenCase{5, 0x1fb45ad68},   // [20]
                                           FirstRescreenCase{7, 0xedea95d1c}),  // [28,33]
                         [](const auto& info) { return "block" + std::to_string(info.param.block); });

// A step whose rows miss the failing set screens nothing: its progress line repeats the set, though
// the first failing set of the changed matrix is another one.
TEST(ReplaceMode, StepMissingTheFailingSetRepeatsTheOldSet) {
  const ProgramCase& pc = program12();
  buildFromParities(pc, 0x1021726c7);
  ASSERT_EQ(isitgood(), 0);
  ASSERT_EQ((std::array{i, j, l, m}), (std::array{32, -1, -1, -1}));
  kratno = 1;
  const WalkOutcome got = expectSameAsReference(pc, 2, "two steps");
  EXPECT_EQ(got.out, "[32,-1,-1,-1],\n[32,-1,-1,-1],\n[32,-1,-1,-1]\n");
  // The matrix after step 1 (B still holds the walk's start) has another first failing set.
  pc.step(1);
  EXPECT_EQ(isitgood(), 0);
  EXPECT_NE((std::array{i, j, l, m}), (std::array{32, -1, -1, -1}));
}

// ---------------------------------------------------------------------------------------------
// The walk's own shortcuts, each against the plain statement of what it stands for.

// The first step number after s whose trailing-zero count is in T, by looking at every one.
word nextInPlainly(word s, word T) {
  for (word e = s + 1; e < (word{1} << 40); ++e)
    if ((T >> std::countr_zero(e)) & 1) return e;
  return ~word{0};
}

// Random step numbers s, small and large alike, each with a set T of trailing-zero counts (some of
// only rare counts, some empty); calls check(s, T) for each, or empty(s) where T is empty.
template <class Check, class Empty>
void forStepsAndCountSets(unsigned seed, Check check, Empty empty) {
  std::mt19937_64 rng(seed);
  for (int n = 0; n < 20000; ++n) {
    const word s = rng() >> (28 + rng() % 36);
    word T = rng() & rng() & ((word{1} << pairs) - 1);
    if (n % 4 == 0) T &= ~word{0} << (rng() % 20);
    if (n % 97 == 0) T = 0;
    if (T == 0) {
      empty(s);
      continue;
    }
    if (std::countr_zero(T) > 16) continue;  // keep the plain searches short
    check(s, T);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(WalkShortcuts, NextStepWithATrailingZeroCountInTheSet) {
  forStepsAndCountSets(
      5, [](word s, word T) { ASSERT_EQ(nextIn(s, T), nextInPlainly(s, T)) << "s " << s << " T " << std::hex << T; },
      [](word s) { EXPECT_GE(nextIn(s, 0), fullWalk); });
}

// The last step number up to s whose trailing-zero count is in T, by looking at every one.
word prevInPlainly(word s, word T) {
  for (word e = s; e > 0; --e)
    if ((T >> std::countr_zero(e)) & 1) return e;
  return 0;
}

TEST(WalkShortcuts, LastStepWithATrailingZeroCountInTheSet) {
  forStepsAndCountSets(
      6, [](word s, word T) { ASSERT_EQ(prevIn(s, T), prevInPlainly(s, T)) << "s " << s << " T " << std::hex << T; },
      [](word s) { EXPECT_EQ(prevIn(s, 0), 0u); });
}

// changingSteps names exactly the steps whose rows meet a set: the re-screen rule of the replace mode.
TEST(WalkShortcuts, StepsWhoseRowsMeetASet) {
  const ProgramCase& pc = program12();
  std::mt19937_64 rng(11);
  buildFromParities(pc, rng());
  for (int n = 0; n < 300; ++n) {
    const word set = randomSet(rng, 1 + static_cast<int>(rng() % 4));
    const int g = 1 + static_cast<int>(rng() % pairs);
    changGr = 0;
    pc.step(g);
    EXPECT_EQ((changingSteps(set) >> (g - 1)) & 1, (changGr & set) != 0) << std::hex << set << " generator " << g;
  }
}

}  // namespace
