// The weight screen. Singles, pairs and triples are the straight line of checks.h, over every first
// row; quadruples are a plain four-deep loop.
#include "checks.h"

word B[rows];
std::int32_t i, j, l, m;

namespace {

// Failure exits: store the rows of the failing set (the slots after them keep the -1 of the entry).
struct Report {
  static bool fail(int a) { i = a; return false; }
  static bool fail(int a, int b) { i = a; j = b; return false; }
  static bool fail(int a, int b, int c) { i = a; j = b; l = c; return false; }
};

}  // namespace

int isitgood() {
  j = l = m = -1;
  Checks<Report> v;
  if (!v.singles(B, upto<rows>{}) || !v.pairs(upto<rows - 1>{}) || !v.triples(upto<rows - 2>{})) return 0;
  for (int a = 0; a < rows - 3; ++a)
    for (int b = a + 1; b < rows - 2; ++b)
      for (int c = b + 1; c < rows - 1; ++c)
        for (int d = c + 1; d < rows; ++d)
          if (weight(B[a] ^ B[b] ^ B[c] ^ B[d]) <= limit(4)) {
            i = a; j = b; l = c; m = d;
            return 0;
          }
  i = j = l = m = -1;
  return 1;
}
