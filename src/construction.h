// The construction form shared by the three programs: an affine map over GF(2) from the parities
// of the 72 parameters A[1..72] to B, given by two printed tables:
//   grid   the base matrix as 9 x 9 block values, one hex digit per 4 x 4 block, column block 0
//          leftmost ("88cf1abd9" is row block 0 of construction 12);
//   jcorr  for each pair p = {a, b} of row blocks in pair order, nine groups of nine bits, group I
//          for row block I, bit J for column block J: where the row parameter p adds a J-block.
// Every 4 x 4 block is back-circulant: row 4I + r holds, in column block J, the block value h
// rotated right by r bits. Everything else (base rows, block vectors, the 72 parameter matrices)
// is derived below, at compile time.
#pragma once
#include <array>
#include <cstdint>

#include "screen.h"

constexpr int pairs = 36;  // unordered pairs of row blocks, {0,1}, {0,2}, ..., {7,8}

using Matrix = std::array<word, rows>;

// A[1..72]: row parameters 1..36, walk parameters 37..72; A[0] is unused.
using Parameters = unsigned long[2 * pairs + 1];

struct Construction {
  const char* grid[blocks];  // hex digits h(I, 0) .. h(I, 8)
  const char* jcorr[pairs];  // "g0 g1 ... g8", each group nine 0/1 digits
};

struct Pair {
  int a, b;
};

// Pair p = 1..36 in pair order.
constexpr Pair pairOf(int p) {
  for (int a = 0; a < blocks; ++a)
    for (int b = a + 1; b < blocks; ++b)
      if (--p == 0) return {a, b};
  return {-1, -1};
}

// Pair p = 1..36 at index p.
constexpr std::array<Pair, pairs + 1> pairTable = [] {
  std::array<Pair, pairs + 1> T{};
  for (int p = 1; p <= pairs; ++p) T[p] = pairOf(p);
  return T;
}();

// The rows of row block t as a row mask (bit r = row r).
constexpr word rowsOf(int t) { return word{0xf} << (4 * t); }

// The value of a J-block (all ones) at column block J of a row.
constexpr word columnBlock(int J) { return word{0xf} << (4 * J); }

using ColumnBlocks = unsigned;  // a set of column blocks: bit c for column block c

// All ones on the column blocks of M.
constexpr word expand(ColumnBlocks M) {
  word w = 0;
  for (int J = 0; J < blocks; ++J)
    if ((M >> J) & 1) w |= columnBlock(J);
  return w;
}

constexpr unsigned hexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Rotates a 4-bit block value right (toward bit 0) by r places.
constexpr unsigned rotate(unsigned h, int r) { return ((h >> r) | (h << (4 - r))) & 0xf; }

constexpr unsigned blockValue(const Construction& C, int I, int J) { return hexDigit(C.grid[I][J]); }

constexpr bool odd(unsigned h) { return (h ^ (h >> 1) ^ (h >> 2) ^ (h >> 3)) & 1; }

constexpr Matrix baseRows(const Construction& C) {
  Matrix M{};
  for (int I = 0; I < blocks; ++I)
    for (int r = 0; r < 4; ++r)
      for (int J = 0; J < blocks; ++J) M[4 * I + r] |= word{rotate(blockValue(C, I, J), r)} << (4 * J);
  return M;
}

// V[t]: all ones on the column blocks where the base block (t, J) has an odd number of one-bits.
constexpr std::array<word, blocks> blockVectors(const Construction& C) {
  std::array<word, blocks> V{};
  for (int t = 0; t < blocks; ++t)
    for (int J = 0; J < blocks; ++J)
      if (odd(blockValue(C, t, J))) V[t] |= columnBlock(J);
  return V;
}

constexpr bool jbit(const Construction& C, int p, int I, int J) { return C.jcorr[p - 1][10 * I + J] == '1'; }

// D_k, the change that an odd A[k] makes to B (k = 1..72).
//   k = 36 + p, pair {a, b} (walk parameter): V[b] in every row of block a, V[a] in every row of
//     block b; this is also the Gray step of pair p.
//   k = p (row parameter): row 4a + r is base row 4b + r XOR base row 4b + (r + 2) % 4 (the half-turn
//     sums of block b), row 4b + r likewise from block a, then a J-block at every (I, J) of jcorr.
constexpr Matrix parameterMatrix(const Construction& C, int k) {
  Matrix D{};
  const Pair pr = pairOf(k > pairs ? k - pairs : k);
  if (k > pairs) {
    const auto V = blockVectors(C);
    for (int r = 0; r < 4; ++r) {
      D[4 * pr.a + r] = V[pr.b];
      D[4 * pr.b + r] = V[pr.a];
    }
    return D;
  }
  const Matrix base = baseRows(C);
  for (int r = 0; r < 4; ++r) {
    D[4 * pr.a + r] = base[4 * pr.b + r] ^ base[4 * pr.b + (r + 2) % 4];
    D[4 * pr.b + r] = base[4 * pr.a + r] ^ base[4 * pr.a + (r + 2) % 4];
  }
  for (int I = 0; I < blocks; ++I)
    for (int J = 0; J < blocks; ++J)
      if (jbit(C, k, I, J))
        for (int r = 0; r < 4; ++r) D[4 * I + r] ^= columnBlock(J);
  return D;
}

template <const Construction& C>
struct Derived {
  static constexpr Matrix base = baseRows(C);
  static constexpr std::array<word, blocks> V = blockVectors(C);
  static constexpr std::array<Matrix, 2 * pairs + 1> D = [] {
    std::array<Matrix, 2 * pairs + 1> all{};
    for (int k = 1; k <= 2 * pairs; ++k) all[k] = parameterMatrix(C, k);
    return all;
  }();
};

// Builds B from A[1..72]: the base matrix XOR D_k for every odd A[k]; only bit 0 of an entry counts.
template <const Construction& C>
void build(const Parameters& A) {
  using K = Derived<C>;
  for (int r = 0; r < rows; ++r) {
    word row = K::base[r];
    for (int k = 1; k <= 2 * pairs; ++k) row ^= K::D[k][r] & (0 - word{A[k] & 1});
    B[r] = row;
  }
}
