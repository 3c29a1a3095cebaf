// Why only sets whose first row is a multiple of 4 are tried: rotating every row of a set by -r
// within its column blocks maps row 4I + s to row 4I + (s - r) mod 4 and keeps the weight of the
// XOR, so a failing set whose first row is 4I + r (r > 0) has a failing twin whose first row is 4I,
// in the same row blocks and earlier in check order. So the first failing set starts at a multiple
// of 4, and a matrix with no failing set among those passes.
//
// The screen is written once over one kernel primitive, Kernel::first(base, w, n, limit): the
// first k < n with weight(base ^ w[k]) <= limit, or n. The checks of the sets (..., c, d) for every
// d > c are one such scan of rows c + 1 .. 35 against the XOR of the rows before d.
#include "blockscreen.h"

#include <immintrin.h>

#include <algorithm>

#include "checks.h"

namespace {

// The rows, then zeros up to a whole vector past the last row, so that every scan reads whole vectors.
constexpr int padded = rows + 12;

template <class Kernel>
struct Screen {
  alignas(64) word row[padded];

  Screen(const word* start, const word* offset) {
    Kernel::form(row, start, offset);
    std::fill(row + rows, row + padded, 0);
  }

  // The first row d > c with weight(base ^ row[d]) <= most, as a row mask; 0 if there is none.
  word firstLight(word base, int c, int most) const {
    const int n = rows - 1 - c, k = Kernel::first(base, row + c + 1, n, most);
    return k < n ? bit(c + 1 + k) : 0;
  }

  // The first failing set, in check order, of `size` rows (3 or 4) beginning with row 4t; 0 if none
  // fails.
  word failingSet(int t, int size) const {
    const int a = 4 * t;
    for (int b = a + 1; b < rows + 2 - size; ++b) {
      if (size == 3) {
        if (word d = firstLight(row[a] ^ row[b], b, limit(3))) return bit(a) | bit(b) | d;
        continue;
      }
      for (int c = b + 1; c < rows - 1; ++c)
        if (word d = firstLight(row[a] ^ row[b] ^ row[c], c, limit(4))) return bit(a) | bit(b) | bit(c) | d;
    }
    return 0;
  }

  // The pairs, window by window, each scan of a length known when compiling.
  template <int... T>
  word firstPair(std::integer_sequence<int, T...>) const {
    word set = 0;
    ((set = pairsFrom<4 * T>()) || ...);
    return set;
  }

  template <int A>
  word pairsFrom() const {
    const int k = Kernel::first(row[A], row + A + 1, rows - 1 - A, limit(2));
    return k < rows - 1 - A ? bit(A) | bit(A + 1 + k) : 0;
  }

  // Check order: by size, then by first row.
  word first() const {
    word light = 0;  // the singles, without a branch each
    for (int t = 0; t < blocks; ++t) light |= word{weight(row[4 * t]) <= limit(1)} << (4 * t);
    if (light) return light & (0 - light);
    if (word set = firstPair(std::make_integer_sequence<int, blocks>{})) return set;
    for (int size = 3; size <= 4; ++size)
      for (int t = 0; t < blocks; ++t)
        if (word set = failingSet(t, size)) return set;
    return 0;
  }
};

// The kernels:
//   Kernel::form(row, start, offset): row[r] = start[r] ^ offset[r / 4] for the 36 rows;
//   Kernel::first(base, w, n, most): the first k < n with weight(base ^ w[k]) <= most, or n; it may
//     read w up to the next multiple of eight words.
struct Portable {
  static void form(word* row, const word* start, const word* offset) {
    for (int t = 0; t < blocks; ++t)
      for (int r = 4 * t; r < 4 * t + 4; ++r) row[r] = start[r] ^ offset[t];
  }

  static int first(word base, const word* w, int n, int most) {
    int k = 0;
    while (k < n && weight(base ^ w[k]) > most) ++k;
    return k;
  }
};

#define AVX512 __attribute__((target("avx512f,avx512vpopcntdq")))  // this code only, chosen at run time

struct Avx512 {
  AVX512 static void form(word* row, const word* start, const word* offset) {
    for (int t = 0; t < blocks; ++t) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + 4 * t));
      const __m256i o = _mm256_set1_epi64x(static_cast<long long>(offset[t]));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4 * t), _mm256_xor_si256(block, o));
    }
  }

  AVX512 static int first(word base, const word* w, int n, int most) {
    const __m512i b = _mm512_set1_epi64(static_cast<long long>(base)), lim = _mm512_set1_epi64(most);
#pragma GCC unroll 5
    for (int k = 0; k < n; k += 8) {
      const __m512i x = _mm512_xor_si512(b, _mm512_loadu_si512(w + k));
      if (const unsigned found = _mm512_cmple_epu64_mask(_mm512_popcnt_epi64(x), lim)) return std::min(n, k + std::countr_zero(found));
    }
    return n;
  }
};

// Failure exits that keep the failing set.
struct Keep {
  word failing = 0;
  bool fail(int a) { return keep(bit(a)); }
  bool fail(int a, int b) { return keep(bit(a) | bit(b)); }
  bool fail(int a, int b, int c) { return keep(bit(a) | bit(b) | bit(c)); }
  bool keep(word set) {
    failing = set;
    return false;
  }
};

// Without vector population counts the straight line of checks is faster than scans: the first
// three stages over the first rows 4t, then the sets of four as the other kernel tries them.
word portableFirst(const word* start, const word* offset) {
  Checks<Keep> c;
  Portable::form(c.row, start, offset);
  if (!c.upToTriples(c.row, std::integer_sequence<int, 0, 4, 8, 12, 16, 20, 24, 28, 32>{})) return c.failing;
  const Screen<Portable> s(start, offset);
  for (int t = 0; t < blocks; ++t)
    if (word set = s.failingSet(t, 4)) return set;
  return 0;
}
AVX512 __attribute__((flatten)) word avx512First(const word* start, const word* offset) {
  return Screen<Avx512>(start, offset).first();
}

}  // namespace

const ScreenKernel portableKernel{"portable", portableFirst};
const ScreenKernel avx512Kernel{"avx512", avx512First};

CpuFeatures processorFeatures() {
  __builtin_cpu_init();  // needed where this runs before the constructors of the library
  return {__builtin_cpu_supports("avx512f") != 0, __builtin_cpu_supports("avx512vpopcntdq") != 0};
}

const ScreenKernel& kernelFor(CpuFeatures features) {
  return features.avx512f && features.avx512vpopcntdq ? avx512Kernel : portableKernel;
}

const ScreenKernel& chosenKernel() {
  static const ScreenKernel& chosen = kernelFor(processorFeatures());
  return chosen;
}

word (*firstFailing)(const word*, const word*) = chosenKernel().firstFailing;
