// Screens for the matrices that a walk meets: made of back-circulant 4 x 4 blocks (row 4I + r is
// row 4I with every 4-bit column block rotated right by r), and held as the rows the walk started
// from plus what its Gray steps have XORed into each row block: row r is start[r] ^ offset[r / 4].
//
// Sets of rows are row masks (bit r = row r); 0 stands for a matrix that passes.
#pragma once
#include <initializer_list>

#include "screen.h"

// The set that isitgood reports for that matrix.
extern word (*firstFailing)(const word* start, const word* offset);

// The kernels behind it, chosen once per process: "avx512" where the processor counts the bits
// of eight words at once, "portable" elsewhere.
struct ScreenKernel {
  const char* name;
  word (*firstFailing)(const word* start, const word* offset);
};
extern const ScreenKernel portableKernel, avx512Kernel;

// What a processor reports (and its operating system enables) of the instructions that the kernels
// need beyond x86-64-v2.
struct CpuFeatures {
  bool avx512f;          // AVX-512 Foundation
  bool avx512vpopcntdq;  // AVX-512 population counts of 64-bit words
};
CpuFeatures processorFeatures();  // this processor's

// The kernel for a processor with these features: avx512Kernel needs both, portableKernel runs on
// any x86-64-v2 processor.
const ScreenKernel& kernelFor(CpuFeatures features);

// kernelFor(processorFeatures()), chosen once per process.
const ScreenKernel& chosenKernel();

// Reports a set as isitgood does: its rows increasing in i, j, l, m, -1 in the slots beyond it.
inline void report(word set) {
  for (std::int32_t* slot : {&i, &j, &l, &m}) {
    *slot = set ? std::countr_zero(set) : -1;
    set &= set - 1;
  }
}
