// The run of one program: arguments, data file, data row, construction, search.
//
//   matsearchNN ROW KRATNO
//
// ROW is the 1-based number of the data row to search (36 numbers each, line breaks without
// meaning); KRATNO is the progress interval.
#pragma once
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "output.h"
#include "walk.h"

static_assert(sizeof(unsigned long) == sizeof(word));

// Prints one of the driver's message lines.
inline void say(const char* line) {
  std::puts(line);
  lineWritten();
}

enum class Argument { number, notInteger, tooLarge };

// Converts argument n as "%u" does: leading blanks skipped, an optional sign, the digits up to the
// first character that cannot continue the number ("2x" is 2), a minus sign taken modulo 2^32 ("-1"
// is 4294967295). notInteger when the argument is missing or does not begin with a number; tooLarge,
// with value untouched, when the number's magnitude is 2^32 or more (which "%u" would wrap).
inline Argument convert(int argc, char** argv, int n, unsigned& value) {
  unsigned long wide = 0;
  errno = 0;
  if (n >= argc || std::sscanf(argv[n], "%lu", &wide) != 1) return Argument::notInteger;
  const char* s = argv[n];
  while (std::isspace(static_cast<unsigned char>(*s))) ++s;
  const unsigned long magnitude = *s == '-' ? 0 - wide : wide;  // "%lu" too takes a minus sign modulo 2^64
  if (errno == ERANGE || magnitude > UINT_MAX) return Argument::tooLarge;
  value = static_cast<unsigned>(wide);
  return Argument::number;
}

enum class Read { row, end, text, tooLarge, error };

// Reads the next data row into A[1..36]. row: 36 numbers read; end: the file ended first (the entries
// read so far are stored); text: a read met text that cannot begin a number; tooLarge: a number's
// magnitude is 2^64 or more (which "%lu" would store as 2^64 - 1, odd whatever the number); error: a
// read failed, errno says why (fscanf takes a failed read for the end of the file, keeping the digits
// before it). `last` marks the row after which nothing is read: text stuck to its 36th number ("36e3",
// "36,"), which the next read would meet after any other row, is text in it too.
inline Read readRow(std::FILE* f, Parameters& A, bool last) {
  for (int k = 1; k <= pairs; ++k) {
    errno = 0;
    const int got = std::fscanf(f, "%lu", &A[k]);
    // A failed read sets the error indicator; no memory for a very long number, only errno.
    if (std::ferror(f) || (got == EOF && errno != 0)) return Read::error;
    if (got == EOF) return Read::end;
    if (got != 1) return Read::text;
    if (errno == ERANGE) return Read::tooLarge;
  }
  if (!last) return Read::row;
  const int c = std::fgetc(f);
  if (std::ferror(f)) return Read::error;
  return c == EOF || std::isspace(c) ? Read::row : Read::text;
}

// The run up to its last flush.
template <const Program& P>
int searchRow(int argc, char** argv, word end) {
  unsigned row = 0, interval = 0;
  const Argument rowArgument = convert(argc, argv, 1, row);
  if (rowArgument == Argument::notInteger) say("error - not an integer");
  const Argument intervalArgument = convert(argc, argv, 2, interval);
  if (intervalArgument == Argument::notInteger) say("error - not an integer");
  kratno = interval;
  std::FILE* f = std::fopen(P.dataFile, "r");
  if (!f) {
    say("no input file ");
    return 1;
  }
  if (rowArgument == Argument::tooLarge) say("error - the row number is too large");
  if (intervalArgument == Argument::tooLarge) say("error - the progress interval is too large");
  if (intervalArgument == Argument::number && kratno == 0) say("error - the progress interval must be at least 1");
  bool ok = rowArgument == Argument::number && intervalArgument == Argument::number && kratno != 0;
  // Data row `row` is the row-th read, counted modulo 2^32 (row 0 is read 2^32 times); past the end of
  // the file the entries keep the last numbers read.
  Parameters A = {};
  if (ok) {
    const unsigned long last = row ? row : 1ul << 32;
    unsigned long k = 1;  // the data row being read
    Read read = readRow(f, A, k == last);
    while (read == Read::row && k < last) {
      ++k;
      read = readRow(f, A, k == last);
    }
    if (read == Read::error) {
      std::printf("error - the data file cannot be read: %s\n", std::strerror(errno));
      lineWritten();
      ok = false;
    } else if (k == 1 && (read == Read::end || read == Read::text)) {
      say("error - the data file does not begin with a complete row of 36 numbers");
      ok = false;
    } else if (read == Read::text || read == Read::tooLarge) {
      std::printf("error - data row %lu holds %s\n", k,
                  read == Read::text ? "text that is not a number" : "a number that is too large");
      lineWritten();
      ok = false;
    }
  }
  if (!ok) {
    std::fclose(f);
    return 1;
  }
  if (P.echo) {
    std::printf("ROW %d; A=", static_cast<int>(row));
    for (int k = 1; k <= 2 * pairs; ++k) std::printf("%lu ", A[k]);
    std::putchar('\n');
    lineWritten();
  }
  build<P.construction>(A);
  walk<P>(end);
  std::fclose(f);
  return 0;
}

// The whole run; end is the step number at which the walk stops (2^36 in a search). The exit status
// is 0 after a search, 1 after an input error, and lostOutput when standard output cannot be written,
// also at the last flush, which the C library's own flush at exit would not report.
template <const Program& P>
int run(int argc, char** argv, word end = fullWalk) {
  const int status = searchRow<P>(argc, argv, end);
  flushOutput();
  return status;
}
