// Which matrices of a walk pass the screen, found by searching the walk settings instead of walking.
//
// Row r of the matrix at walk setting g (bit p - 1 for pair p) is start[r] XOR the offset of its row
// block, and every block vector is a union of whole column blocks. So the offset of row block t is
// expand(m_t), m_t a 9-bit set of column blocks: the XOR of the block vectors' column blocks v_u over
// the pairs {t, u} whose bit is set in g.
//
// The XOR of a set of rows is its XOR at setting 0 with expand(M) added, M the XOR of m_t over the
// row blocks that hold an odd number of its rows (its signature). So whether some set of rows fails
// is, per signature S, a function F_S of M alone: 512 bits, filled once per starting matrix. A setting
// passes when F_S(M_S) is 0 for every signature S and no set with an empty signature (which no Gray
// step changes) fails.
//
// The search fixes the walk bits in pair order, which is row-block order: level t sets the bits of the
// pairs {t, u > t}, which completes m_t, and rejects the setting as soon as a signature whose blocks
// are all complete fails. The first passing step needs only some of the passing settings: the walk
// reaches exactly the settings below 2^k in its first 2^k steps, so once a pass at step s is found,
// the search goes on only below 2^(bit length of s).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "construction.h"

// The step number of walk setting g: the walk reaches setting s ^ (s >> 1) at step s.
constexpr word stepOf(word g) {
  for (int shift = 1; shift < 64; shift *= 2) g ^= g >> shift;
  return g;
}

class PassSearch {
 public:
  // start: the rows at walk setting 0 (made of back-circulant 4 x 4 blocks, bits 36..63 counting
  // like any other); V: the block vectors, each a union of whole column blocks.
  PassSearch(const word* start, const std::array<word, blocks>& V);

  // The first step number in [from, to) whose matrix passes the screen, or `to` when none does. Adds
  // to *visited, where given, the number of passing settings the search met on the way.
  word firstPassingStep(word from, word to, std::uint64_t* visited = nullptr) const;

  // Every walk setting below 2^bits whose matrix passes, in no particular order.
  std::vector<word> passingSettings(int bits) const;

  // m_0 .. m_8 at walk setting g.
  std::array<ColumnBlocks, blocks> blockOffsets(word g) const;

  // Whether the matrix at walk setting g passes, from the tables alone.
  bool passes(word g) const;

 private:
  using Table = std::array<word, 8>;  // bit M: some set fails at M

  template <int t, class Visit>
  void level(std::array<ColumnBlocks, blocks> m, word g, const word& allowed, Visit& visit) const;
  // Visits every passing setting up to allowed (2^k - 1), which the visit may lower as it goes: the
  // settings above the lowered value are then left out.
  template <class Visit>
  void search(const word& allowed, Visit& visit) const;

  std::array<ColumnBlocks, blocks> v;  // the block vectors as sets of column blocks
  std::array<Table, 1 << blocks> fails;  // F_S, indexed by the signature S (bit t for row block t)
  std::array<std::vector<unsigned>, blocks> endingAt;  // the signatures with a failing M, by last block
  bool neverPasses = false;  // a set with an empty signature fails
};
