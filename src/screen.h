// The weight screen: does every sum of at most four rows of [I | B] have at least 16 one-bits?
//
// B is the candidate matrix, one 64-bit word per row:
//
//        bit 35 ........................ bit 0
//   B[r] = [ col 35 | ... | col 4 col 3 col 2 col 1 col 0 ]      r = 0..35
//
// The drivers keep bits 36..63 at 0; the screen masks nothing, so every bit of a word counts.
#pragma once
#include <bit>
#include <cstdint>

using word = std::uint64_t;

constexpr int rows = 36;
constexpr int blocks = 9;  // row blocks (rows 4t .. 4t + 3) and column blocks of four

extern word B[rows];        // the candidate matrix: written by the drivers, only read by the screen
extern std::int32_t i, j, l, m;  // the reported combination: its rows increasing, -1 in unused slots

// A set of t distinct rows fails when the XOR of its rows has at most 15 - t one-bits, so that the
// same t rows of [I | B] sum to at most 15 one-bits.
constexpr int limit(int t) { return 15 - t; }

inline int weight(word w) { return std::popcount(w); }

// Row r as a row mask.
constexpr word bit(int r) { return word{1} << r; }

// Screens B: returns 1 when every set of one to four rows passes, with i, j, l, m all -1; otherwise
// returns 0 with the first failing set in i, j, l, m. Sets are tried by size (1, 2, 3, 4) and, within
// a size, in lexicographic order of their increasing rows. Reads only B, writes only i, j, l, m, and
// rewrites all four on every call.
int isitgood();
