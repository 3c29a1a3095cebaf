// The run of one program: arguments, data file, data row, construction, search.
//
//   matsearchNN ROW KRATNO
//
// ROW is the 1-based number of the data row to search (36 numbers each, line breaks without
// meaning); KRATNO is the progress interval.
#pragma once
#include <cstdio>

#include "walk.h"

static_assert(sizeof(unsigned long) == sizeof(word));

// Converts an argument as "%u"; a missing argument does not convert.
inline bool convert(int argc, char** argv, int n, unsigned& value) {
  if (n < argc && std::sscanf(argv[n], "%u", &value) == 1) return true;
  std::puts("error - not an integer");
  return false;
}

// Reads the next data row into A[1..36]; false once a read stores nothing, after which no later
// read could store anything either.
inline bool readRow(std::FILE* f, Parameters& A) {
  for (int k = 1; k <= pairs; ++k)
    if (std::fscanf(f, "%lu", &A[k]) != 1) return false;
  return true;
}

// The whole run; end is the step number at which the walk stops (2^36 in a search).
template <const Program& P>
int run(int argc, char** argv, word end = fullWalk) {
  unsigned row = 0, interval = 0;
  const bool rowConverts = convert(argc, argv, 1, row);
  const bool intervalConverts = convert(argc, argv, 2, interval);
  kratno = interval;
  std::FILE* f = std::fopen(P.dataFile, "r");
  if (!f) {
    std::puts("no input file ");
    return 1;
  }
  if (intervalConverts && kratno == 0) std::puts("error - the progress interval must be at least 1");
  Parameters A = {};
  bool ok = rowConverts && kratno != 0;
  if (ok && !readRow(f, A)) {
    std::puts("error - the data file does not begin with a complete row of 36 numbers");
    ok = false;
  }
  if (!ok) {
    std::fclose(f);
    return 1;
  }
  // Data row `row` is the row-th read, counted modulo 2^32 (row 0 is read 2^32 times); past the end of
  // the file the entries keep the last numbers read.
  bool more = true;
  for (unsigned n = row - 1; more && n != 0; --n) more = readRow(f, A);
  if (P.echo) {
    std::printf("ROW %d; A=", static_cast<int>(row));
    for (int k = 1; k <= 2 * pairs; ++k) std::printf("%lu ", A[k]);
    std::putchar('\n');
  }
  build<P.construction>(A);
  walk<P>(end);
  std::fclose(f);
  return 0;
}
