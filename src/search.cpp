#include "search.h"

#include <bit>

namespace {

// The walk bit of pair {t, t + 1}: the pairs {t, u > t} hold the 8 - t bits from there.
constexpr int firstBit(int t) { return 8 * t - t * (t - 1) / 2; }

// The settings below 2^bits, as a mask.
constexpr word below(int bits) { return (word{1} << bits) - 1; }

constexpr bool holds(const std::array<word, 8>& F, ColumnBlocks M) { return (F[M >> 6] >> (M & 63)) & 1; }

}  // namespace

// Sets whose first row is a multiple of 4 are enough: rotating every row of a set within its column
// blocks maps row 4I + r to 4I + (r - k) mod 4, keeps the set's signature and the weight of its XOR,
// and keeps expand(M), so a set whose first row is 4I + k has a twin whose first row is 4I.
PassSearch::PassSearch(const word* start, const std::array<word, blocks>& V) : fails{} {
  for (int t = 0; t < blocks; ++t) {
    v[t] = 0;
    for (int c = 0; c < blocks; ++c)
      if (V[t] & columnBlock(c)) v[t] |= 1u << c;
  }
  std::array<word, 1 << blocks> E;
  for (ColumnBlocks M = 0; M < E.size(); ++M) E[M] = expand(M);
  auto note = [&](word x, unsigned signature, int size) {
    if (signature == 0) {
      neverPasses |= weight(x) <= limit(size);
      return;
    }
    Table& F = fails[signature];
    for (int h = 0; h < 8; ++h) {
      word at = 0;
      for (int k = 0; k < 64; ++k) at |= word{weight(x ^ E[64 * h + k]) <= limit(size)} << k;
      F[h] |= at;
    }
  };
  auto block = [](int r) { return 1u << (r / 4); };
  for (int a = 0; a < rows; a += 4) {
    note(start[a], block(a), 1);
    for (int b = a + 1; b < rows; ++b) {
      const word xb = start[a] ^ start[b];
      const unsigned sb = block(a) ^ block(b);
      note(xb, sb, 2);
      for (int c = b + 1; c < rows; ++c) {
        const word xc = xb ^ start[c];
        const unsigned sc = sb ^ block(c);
        note(xc, sc, 3);
        for (int d = c + 1; d < rows; ++d) note(xc ^ start[d], sc ^ block(d), 4);
      }
    }
  }
  for (unsigned S = 1; S < fails.size(); ++S)
    if (fails[S] != Table{}) endingAt[std::bit_width(S) - 1].push_back(S);
}

std::array<ColumnBlocks, blocks> PassSearch::blockOffsets(word g) const {
  std::array<ColumnBlocks, blocks> m{};
  for (word d = g; d; d &= d - 1) {
    const Pair pr = pairTable[1 + std::countr_zero(d)];
    m[pr.a] ^= v[pr.b];
    m[pr.b] ^= v[pr.a];
  }
  return m;
}

bool PassSearch::passes(word g) const {
  if (neverPasses) return false;
  const auto m = blockOffsets(g);
  for (unsigned S = 1; S < fails.size(); ++S) {
    ColumnBlocks M = 0;
    for (int t = 0; t < blocks; ++t)
      if ((S >> t) & 1) M ^= m[t];
    if (holds(fails[S], M)) return false;
  }
  return true;
}

// Level t: m holds m_0 .. m_{t-1} complete and the parts of the later ones that the bits set so far
// give; each choice of the bits of the pairs {t, u > t} completes m_t and adds v_t to m_u for each
// chosen u. A choice survives when no signature {t} with up to three earlier blocks fails.
// The choices are tried in increasing order, so that in each subtree the settings with their higher
// bits 0 come first.
template <int t, class Visit>
void PassSearch::level(std::array<ColumnBlocks, blocks> m, word g, const word& allowed, Visit& visit) const {
  if constexpr (t == blocks) {
    visit(g);
  } else {
    // The signatures whose last block is t, each with the XOR of m over its earlier blocks.
    const std::vector<unsigned>& signatures = endingAt[t];
    const int n = static_cast<int>(signatures.size());
    ColumnBlocks x[1 + 8 + 28 + 56];
    for (int q = 0; q < n; ++q) {
      x[q] = 0;
      for (unsigned S = signatures[q] & ~(1u << t); S; S &= S - 1) x[q] ^= m[std::countr_zero(S)];
    }
    constexpr int choices = blocks - 1 - t;
    // allowed is 2^k - 1, so its bits of this level are 2^j - 1 and every choice up to them is one of
    // their subsets; they fall when the visit finds a pass.
    auto last = [&] { return static_cast<unsigned>(allowed >> firstBit(t)) & ((1u << choices) - 1); };
    for (unsigned c = 0; c <= last(); ++c) {
      ColumnBlocks mt = m[t];
      for (int k = 0; k < choices; ++k)
        if ((c >> k) & 1) mt ^= v[t + 1 + k];
      bool fine = true;
      for (int q = 0; q < n && fine; ++q) fine = !holds(fails[signatures[q]], mt ^ x[q]);
      if (fine) {
        std::array<ColumnBlocks, blocks> next = m;
        next[t] = mt;
        for (int k = 0; k < choices; ++k)
          if ((c >> k) & 1) next[t + 1 + k] ^= v[t];
        level<t + 1>(next, g | word{c} << firstBit(t), allowed, visit);
      }
    }
  }
}

template <class Visit>
void PassSearch::search(const word& allowed, Visit& visit) const {
  if (!neverPasses) level<0>({}, 0, allowed, visit);
}

std::vector<word> PassSearch::passingSettings(int bits) const {
  std::vector<word> all;
  auto keep = [&](word g) { all.push_back(g); };
  search(below(bits), keep);
  return all;
}

// Steps below 2^k are exactly the settings below 2^k: once a pass at step s is found, an earlier one
// is a setting below 2^(bit length of s), and the search goes on below that.
word PassSearch::firstPassingStep(word from, word to, std::uint64_t* visited) const {
  if (from >= to) return to;
  word first = to;
  word allowed = below(std::bit_width(to - 1));
  auto keep = [&](word g) {
    if (visited) ++*visited;
    const word s = stepOf(g);
    if (s >= from && s < first) {
      first = s;
      allowed = below(std::bit_width(s));
    }
  };
  search(allowed, keep);
  return first;
}
