// Screens for matrices made of back-circulant 4 x 4 blocks (row 4I + r is row 4I with every 4-bit
// column block rotated right by r), the only matrices that a walk meets.
#pragma once
#include "screen.h"

// The same result, and the same i, j, l, m, as isitgood, for such a matrix.
extern int (*firstFailing)();

// Some failing set of rows of such a matrix as a row mask (bit r = row r), preferring sets whose
// lowest row block is high, or 0 when the matrix passes. Leaves i, j, l, m alone.
extern word (*anyFailing)();

// The kernels behind both, chosen once per process: "avx512" where the processor counts the bits
// of eight words at once, "portable" elsewhere.
struct ScreenKernel {
  const char* name;
  int (*firstFailing)();
  word (*anyFailing)();
};
extern const ScreenKernel portableKernel, avx512Kernel;
const ScreenKernel& chosenKernel();
