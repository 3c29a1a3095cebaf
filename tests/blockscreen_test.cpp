// The block screens against isitgood(), for every kernel this processor runs: on block-circulant
// matrices of the three constructions, dense and sparse random ones 64 bits wide, and ones with
// planted light sets of one to four rows (their first row a multiple of 4 or not), each screened
// with zero offsets and with random column-block offsets. Also: the two kernels agree, the kernel
// for each set of processor features, the process chose the right kernel, and the walk with either
// kernel prints what the plain walk prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "blockscreen.h"
#include "support.h"

namespace {

using FirstRows = std::array<word, blocks>;  // row 4I of each row block I
using Offsets = std::array<word, blocks>;
using Combination = std::array<std::int32_t, 4>;

constexpr int groups = 16;  // 4-bit column blocks of a 64-bit row

bool cpuHasAvx512() { return &kernelFor(processorFeatures()) == &avx512Kernel; }

// The flags that the operating system lists for the processor, read from /proc/cpuinfo.
std::string cpuinfoFlags() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("flags", 0) == 0) return line.substr(line.find(':') + 1) + " ";
  return "";
}

Rows fromFirstRows(const FirstRows& R) {
  Rows M{};
  for (int r = 0; r < rows; ++r) M[r] = rotateGroups(R[r / 4], r % 4);
  return M;
}

// A word with a 0x0 or 0xf group for each bit of `pattern`: a set of whole column blocks.
word columnBlocks(unsigned pattern) {
  word w = 0;
  for (int g = 0; g < groups; ++g)
    if ((pattern >> g) & 1) w |= word{0xf} << (4 * g);
  return w;
}

word maskOf(const Combination& c) {
  word mask = 0;
  for (std::int32_t r : c)
    if (r >= 0) mask |= word{1} << r;
  return mask;
}

std::string setText(word set) {
  std::ostringstream s;
  s << '{';
  for (word x = set; x; x &= x - 1) s << std::countr_zero(x) << (x & (x - 1) ? "," : "");
  s << '}';
  return s.str();
}

// One call of a screen: the rows it starts from, its block offsets, and isitgood() on the matrix
// they stand for.
struct Screening {
  std::string what;
  Rows start;
  Offsets offset;
  int good;
  Combination combination;
  word planted = 0;  // the one set planted in the screened matrix, if any

  Rows matrix() const {
    Rows M;
    for (int r = 0; r < rows; ++r) M[r] = start[r] ^ offset[r / 4];
    return M;
  }
  word set() const { return maskOf(combination); }
};

Screening screening(std::string what, const Rows& start, const Offsets& offset) {
  Screening sc{std::move(what), start, offset, 0, {}};
  const Rows M = sc.matrix();
  std::copy(M.begin(), M.end(), B);
  i = j = l = m = 99;
  sc.good = isitgood();
  sc.combination = {i, j, l, m};
  return sc;
}

Offsets randomOffsets(std::mt19937_64& rng) {
  Offsets o;
  for (word& w : o) w = rng() % 3 == 0 ? 0 : columnBlocks(static_cast<unsigned>(rng()));
  return o;
}

// The matrix M screened three ways: from M with zero offsets, from M with random offsets (another
// matrix), and from M XOR random offsets with those offsets (M again).
void addScreenings(std::vector<Screening>& out, const std::string& what, const Rows& M,
                   std::mt19937_64& rng, word planted = 0) {
  EXPECT_TRUE(blockForm(M)) << what;
  out.push_back(screening(what + ", zero offsets", M, {}));
  out.back().planted = planted;
  const Offsets o = randomOffsets(rng);
  out.push_back(screening(what + ", random offsets", M, o));
  Rows start;
  for (int r = 0; r < rows; ++r) start[r] = M[r] ^ o[r / 4];
  out.push_back(screening(what + ", offsets undone by the start rows", start, o));
  out.back().planted = planted;
}

// ---------------------------------------------------------------------------------------------
// Planting a light set. The rows of a set that lie in row block I add up, group by group, to
// map_I(h) for each group h of row 4I: the XOR of h rotated by each row's place in the block.
// These maps are multiples in GF(2)[x]/(x^4 + 1), whose ideals form a chain, so the block whose map
// reaches most values (the solved block) reaches everything the others add: the set's XOR can be
// made any word whose groups the solved block reaches, whatever the other blocks hold.

unsigned groupMap(unsigned places, unsigned h) {
  unsigned x = 0;
  for (int s = 0; s < 4; ++s)
    if ((places >> s) & 1) x ^= rotate(h, s);
  return x;
}

unsigned reach(unsigned places) {
  unsigned values = 0;
  for (unsigned h = 0; h < 16; ++h) values |= 1u << groupMap(places, h);
  return values;
}

struct Planting {
  std::array<unsigned, blocks> places{};  // bit s: row 4I + s is in the set
  int solved = -1;
  unsigned reachable = 0;  // the group values the set's XOR can take

  explicit Planting(word set) {
    for (word s = set; s; s &= s - 1) {
      const int r = std::countr_zero(s);
      places[r / 4] |= 1u << (r % 4);
    }
    for (int t = 0; t < blocks; ++t)
      if (places[t] && std::popcount(reach(places[t])) > std::popcount(reachable)) {
        solved = t;
        reachable = reach(places[t]);
      }
  }

  // A word of (at most, where the groups allow no more) w one-bits that the set's XOR can take;
  // spread: the lightest values the groups can take, in as many groups as it needs. (Rows of one
  // block add up to nearly their block's other rows, so a light XOR of three of them in few-bit
  // groups leaves a light fourth row.)
  word target(std::mt19937_64& rng, int w, bool spread) const {
    int lightest = 4;
    for (unsigned v = 1; v < 16; ++v)
      if ((reachable >> v) & 1) lightest = std::min(lightest, std::popcount(v));
    word x = 0;
    for (int tries = 0; tries < 400 && w > 0; ++tries) {
      const int g = static_cast<int>(rng() % groups);
      const unsigned v = static_cast<unsigned>(rng() % 16);
      if (((x >> (4 * g)) & 0xf) || !((reachable >> v) & 1) || std::popcount(v) > w) continue;
      if (v && spread && std::popcount(v) > lightest) continue;
      x |= word{v} << (4 * g);
      w -= std::popcount(v);
    }
    return x;
  }

  // Rewrites row 4I of the solved block so that the set's XOR becomes x.
  void plant(FirstRows& R, word x, std::mt19937_64& rng) const {
    for (int g = 0; g < groups; ++g) {
      unsigned want = (x >> (4 * g)) & 0xf;
      for (int t = 0; t < blocks; ++t)
        if (t != solved) want ^= groupMap(places[t], (R[t] >> (4 * g)) & 0xf);
      std::vector<unsigned> fits;
      for (unsigned h = 0; h < 16; ++h)
        if (groupMap(places[solved], h) == want) fits.push_back(h);
      ASSERT_FALSE(fits.empty());
      R[solved] = (R[solved] & ~(word{0xf} << (4 * g))) | word{fits[rng() % fits.size()]} << (4 * g);
    }
  }
};

// Turning every row of a set by the same amount within its row block keeps the weight of its XOR.
word turned(word set, int by) {
  word out = 0;
  for (word s = set; s; s &= s - 1) {
    const int r = std::countr_zero(s);
    out |= word{1} << (r - r % 4 + (r % 4 + by) % 4);
  }
  return out;
}

// Check order within one size: lexicographic in the increasing rows.
bool checkedBefore(word a, word b) {
  for (; a && b; a &= a - 1, b &= b - 1)
    if (std::countr_zero(a) != std::countr_zero(b)) return std::countr_zero(a) < std::countr_zero(b);
  return false;
}

// The set isitgood reports in place of a failing set when nothing else fails: the first of its four
// turns in check order, whose first row is a multiple of 4 (the turn by minus the place of its first
// row is one such).
word twin(word set) {
  word first = set;
  for (int by = 1; by < 4; ++by)
    if (checkedBefore(turned(set, by), first)) first = turned(set, by);
  return first;
}

// A dense block-circulant matrix in which `set` has an XOR of (about) w one-bits, redrawn until
// isitgood reports `want`; false with the last one drawn when none does.
bool planted(std::mt19937_64& rng, word set, int w, word want, Rows& M) {
  const Planting p(set);
  for (int attempt = 0; attempt < 100; ++attempt) {
    FirstRows R;
    for (word& r : R) r = rng();
    const word x = p.target(rng, w, attempt % 2 == 1);
    p.plant(R, x, rng);
    M = fromFirstRows(R);
    EXPECT_EQ(rowsXor(M, set), x) << setText(set);
    std::copy(M.begin(), M.end(), B);
    isitgood();
    if (maskOf({i, j, l, m}) == want) return true;
  }
  return false;
}

word setOf(std::initializer_list<int> list) {
  word s = 0;
  for (int r : list) s |= word{1} << r;
  return s;
}

// A random set whose first row is a multiple of 4, or not.
word randomSet(std::mt19937_64& rng, int size, bool aligned) {
  for (;;) {
    const word s = ::randomSet(rng, size);
    if ((std::countr_zero(s) % 4 == 0) == aligned) return s;
  }
}

// ---------------------------------------------------------------------------------------------
// The cases.

template <const Construction& C>
void addConstructionCases(std::vector<Screening>& out, const char* name, std::mt19937_64& rng,
                          int count) {
  for (int n = 0; n < count; ++n) {
    Parameters A = {};
    for (int k = 1; k <= 2 * pairs; ++k) A[k] = n % 2 ? rng() : rng() & 1;  // data rows and walk settings
    build<C>(A);
    Rows M;
    std::copy(B, B + rows, M.begin());
    addScreenings(out, std::string(name) + " data row " + std::to_string(n), M, rng);
  }
}

std::vector<Screening> makeCases() {
  std::vector<Screening> out;
  std::mt19937_64 rng(0xb10c5c4ee);

  addConstructionCases<construction12>(out, "construction 12", rng, 20);
  addConstructionCases<construction19>(out, "construction 19", rng, 20);
  addConstructionCases<construction4>(out, "construction 4", rng, 20);

  for (int n = 0; n < 20; ++n) {  // 16 column blocks of random bits: mostly pass
    FirstRows R;
    for (word& r : R) r = rng();
    addScreenings(out, "dense 64-bit matrix " + std::to_string(n), fromFirstRows(R), rng);
  }
  for (int n = 0; n < 30; ++n) {  // random columns 0..35, sparse ones above: sets of all sizes fail
    FirstRows R;
    for (word& r : R) r = (rng() >> 28) | ((rng() & rng() & rng() & rng()) << rows);
    addScreenings(out, "sparse-high matrix " + std::to_string(n), fromFirstRows(R), rng);
  }

  // Planted sets: first row a multiple of 4 or not, rows sharing blocks or not, the last rows.
  std::vector<word> sets = {
      setOf({0}),          setOf({1}),          setOf({6}),          setOf({32}),         setOf({35}),
      setOf({0, 35}),      setOf({4, 6}),       setOf({5, 7}),       setOf({8, 9}),       setOf({3, 4}),
      setOf({31, 32}),     setOf({32, 35}),     setOf({13, 30}),     setOf({0, 1, 2}),    setOf({1, 2, 3}),
      setOf({4, 5, 20}),   setOf({9, 14, 35}),  setOf({32, 33, 35}), setOf({12, 24, 28}), setOf({0, 1, 2, 3}),
      setOf({32, 33, 34, 35}), setOf({0, 1, 4, 5}), setOf({13, 14, 29, 30}), setOf({2, 7, 11, 35}),
      setOf({4, 9, 22, 31}),   setOf({17, 18, 19, 33}), setOf({5, 6, 7, 8}),  setOf({0, 33, 34, 35})};
  for (int size = 1; size <= 4; ++size)
    for (bool aligned : {true, false})
      for (int n = 0; n < 4; ++n) sets.push_back(randomSet(rng, size, aligned));
  for (word set : sets) {
    const int size = std::popcount(set);
    const std::string name = "planted " + setText(set) + " weight ";
    Rows M;
    // At the limit: isitgood reports the twin (the set itself when its first row is a multiple of 4).
    EXPECT_TRUE(planted(rng, set, limit(size), twin(set), M))
        << "no matrix with " << setText(set) << " reports " << setText(twin(set));
    addScreenings(out, name + std::to_string(limit(size)), M, rng, set);
    // Lighter, down to 0 (a light fourth row may then fail first, when the set holds three rows of a
    // block).
    const int w = static_cast<int>(rng() % limit(size));
    const bool twinReported = planted(rng, set, w, twin(set), M);
    addScreenings(out, name + std::to_string(w), M, rng, twinReported ? set : 0);
    // One bit above the limit: the matrix passes.
    if (Planting(set).reachable == 0xffff) {
      EXPECT_TRUE(planted(rng, set, limit(size) + 1, 0, M))
          << "no matrix with " << setText(set) << " passes";
      addScreenings(out, name + std::to_string(limit(size) + 1), M, rng, set);
    }
  }

  // Several sets planted one after another (later ones may undo earlier ones): light sets in low and
  // high row blocks at once.
  for (int n = 0; n < 40; ++n) {
    FirstRows R;
    for (word& r : R) r = rng();
    std::string name = "several planted";
    for (int k = 0; k < 2 + n % 3; ++k) {
      const int size = 1 + static_cast<int>(rng() % 4);
      const word set = randomSet(rng, size, rng() & 1);
      const Planting p(set);
      p.plant(R, p.target(rng, static_cast<int>(rng() % (limit(size) + 2)), rng() & 1), rng);
      name += " " + setText(set);
    }
    addScreenings(out, name, fromFirstRows(R), rng);
  }
  return out;
}

const std::vector<Screening>& cases() {
  static const std::vector<Screening> all = makeCases();
  return all;
}

// Calls a screen on copies of the start rows and offsets of exactly their size (so that a sanitizer
// sees any read past them), with B and i, j, l, m holding something else.
word call(word (*screen)(const word*, const word*), const Screening& sc) {
  const std::vector<word> start(sc.start.begin(), sc.start.end());
  const std::vector<word> offset(sc.offset.begin(), sc.offset.end());
  std::fill(B, B + rows, 0);
  i = j = l = m = 77;
  return screen(start.data(), offset.data());
}

// The fixtures are what they claim to be, and reach every outcome.
TEST(BlockScreenCases, AreBlockCirculantAndReachEveryOutcome) {
  std::array<int, 5> endedIn{};  // [0] passes, [t] reported sets of t rows
  int turnedToTwin = 0;          // planted sets reported as their twin, a set of other rows
  int plantedReported = 0;
  for (const Screening& sc : cases()) {
    ASSERT_TRUE(blockForm(sc.matrix())) << sc.what;
    ++endedIn[std::popcount(sc.set())];
    if (sc.planted && sc.set()) {
      ASSERT_EQ(sc.set(), twin(sc.planted)) << sc.what;
      turnedToTwin += sc.set() != sc.planted;
      ++plantedReported;
    }
  }
  EXPECT_GE(endedIn[0], 150);
  for (int t = 1; t <= 4; ++t) EXPECT_GE(endedIn[t], 80) << "sets of " << t << " rows";
  EXPECT_GE(turnedToTwin, 80);
  EXPECT_GE(plantedReported, 200);
}

// ---------------------------------------------------------------------------------------------
// Each kernel against isitgood.

struct KernelCase {
  const ScreenKernel* kernel;
};

void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.kernel->name << " kernel"; }

class BlockScreen : public ::testing::TestWithParam<KernelCase> {
 protected:
  void SetUp() override {
    if (GetParam().kernel == &avx512Kernel && !cpuHasAvx512())
      GTEST_SKIP() << "no avx512vpopcntdq on this processor";
  }
  const ScreenKernel& kernel() const { return *GetParam().kernel; }
};

// Each test stops at its first failing case.

TEST_P(BlockScreen, FirstFailingIsTheSetIsitgoodReports) {
  for (const Screening& sc : cases()) {
    const word got = call(kernel().firstFailing, sc);
    EXPECT_EQ(setText(got), setText(sc.set())) << sc.what;
    i = j = l = m = 55;
    report(got);
    EXPECT_EQ((Combination{i, j, l, m}), sc.combination) << sc.what;
    if (HasFailure()) return;
  }
}

TEST(Kernels, GiveTheSameSets) {
  if (!cpuHasAvx512()) GTEST_SKIP() << "no avx512vpopcntdq on this processor";
  for (const Screening& sc : cases()) {
    EXPECT_EQ(setText(call(avx512Kernel.firstFailing, sc)), setText(call(portableKernel.firstFailing, sc)))
        << "firstFailing, " << sc.what;
    if (HasFailure()) return;
  }
}

// Processors with AVX-512 but without its population counts (the first ones that had AVX-512) would
// stop at the first such instruction of the avx512 kernel.
TEST(Kernels, TheAvx512KernelNeedsAvx512AndItsPopulationCounts) {
  const struct {
    CpuFeatures features;
    const ScreenKernel* want;
  } choices[] = {
      {{false, false}, &portableKernel},
      {{true, false}, &portableKernel},
      {{false, true}, &portableKernel},
      {{true, true}, &avx512Kernel},
  };
  for (const auto& c : choices)
    EXPECT_EQ(&kernelFor(c.features), c.want)
        << "avx512f " << c.features.avx512f << ", avx512vpopcntdq " << c.features.avx512vpopcntdq;
}

TEST(Kernels, TheProcessUsesTheKernelItsProcessorRuns) {
  const std::string flags = cpuinfoFlags();
  if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo";
  const CpuFeatures reported = processorFeatures();
  EXPECT_EQ(reported.avx512f, flags.find(" avx512f ") != std::string::npos);
  EXPECT_EQ(reported.avx512vpopcntdq, flags.find(" avx512_vpopcntdq ") != std::string::npos);
  const ScreenKernel& want = kernelFor(reported);
  EXPECT_EQ(&chosenKernel(), &want) << "chose " << chosenKernel().name;
  EXPECT_TRUE(firstFailing == want.firstFailing);
  EXPECT_TRUE(portableKernel.firstFailing != avx512Kernel.firstFailing);
}

// ---------------------------------------------------------------------------------------------
// The walk with each kernel.

// The screen the walk calls, set to one kernel's for a scope.
struct UsingKernel {
  word (*savedFirst)(const word*, const word*) = firstFailing;
  explicit UsingKernel(const ScreenKernel& k) { firstFailing = k.firstFailing; }
  ~UsingKernel() { firstFailing = savedFirst; }
  UsingKernel(const UsingKernel&) = delete;
  UsingKernel& operator=(const UsingKernel&) = delete;
};

TEST_P(BlockScreen, WalkPrintsWhatThePlainWalkPrints) {
  const word end = word{1} << 12;
  const UsingKernel kernelInUse(kernel());
  std::mt19937_64 rng(4096);
  for (const ProgramCase* pr : allPrograms)
    for (int n = 0; n < 3; ++n) {
      Parameters A = {};
      for (int k = 1; k <= pairs; ++k) A[k] = rng() & 1;
      for (word k : {word{7}, word{1000}}) {
        kratno = k;
        pr->build(A);
        expectSameAsReference(*pr, end,
                              std::string(pr->name) + ", data row " + std::to_string(n) + ", kratno " + std::to_string(k));
        if (HasFailure()) return;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BlockScreen,
                         ::testing::Values(KernelCase{&portableKernel}, KernelCase{&avx512Kernel}),
                         [](const ::testing::TestParamInfo<KernelCase>& info) {
                           return std::string(info.param.kernel->name);
                         });

}  // namespace
