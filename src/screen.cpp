// The weight screen. Singles, pairs and triples are one straight line of checks in check order,
// written out by the compiler from the fold expressions below: each row of B is read once, each
// pair value is formed once and kept for the triples that begin with it, and each check has its own
// exit. Quadruples are a plain four-deep loop.
#include "screen.h"

#include <utility>

word B[rows];
std::int32_t i, j, l, m;

namespace {

template <int N>
using upto = std::make_integer_sequence<int, N>;

// Failure exits: store the rows of the failing set (the slots after them keep the -1 of the entry).
bool fail(int a) { i = a; return false; }
bool fail(int a, int b) { i = a; j = b; return false; }
bool fail(int a, int b, int c) { i = a; j = b; l = c; return false; }

struct Values {
  word row[rows];          // row values, read once each
  word pair[rows][rows];   // pair values, pair[a][b] = row[a] ^ row[b] for a < b
};

template <int... R>
bool singles(Values& v, std::integer_sequence<int, R...>) {
  return ((v.row[R] = B[R], weight(v.row[R]) > limit(1) || fail(R)) && ...);
}

template <int A, int... D>  // pairs (A, A + 1 + D)
bool pairsFrom(Values& v, std::integer_sequence<int, D...>) {
  return ((v.pair[A][A + 1 + D] = v.row[A] ^ v.row[A + 1 + D],
           weight(v.pair[A][A + 1 + D]) > limit(2) || fail(A, A + 1 + D)) && ...);
}

template <int... A>
bool pairs(Values& v, std::integer_sequence<int, A...>) {
  return (pairsFrom<A>(v, upto<rows - 1 - A>{}) && ...);
}

template <int A, int Bt, int... D>  // triples (A, Bt, Bt + 1 + D)
bool triplesFrom(const Values& v, std::integer_sequence<int, D...>) {
  return ((weight(v.pair[A][Bt] ^ v.row[Bt + 1 + D]) > limit(3) || fail(A, Bt, Bt + 1 + D)) && ...);
}

template <int A, int... D>  // triples (A, A + 1 + D, ...)
bool triplesFrom(const Values& v, std::integer_sequence<int, D...>) {
  return (triplesFrom<A, A + 1 + D>(v, upto<rows - 2 - A - D>{}) && ...);
}

template <int... A>
bool triples(const Values& v, std::integer_sequence<int, A...>) {
  return (triplesFrom<A>(v, upto<rows - 2 - A>{}) && ...);
}

}  // namespace

int isitgood() {
  j = l = m = -1;
  Values v;
  if (!singles(v, upto<rows>{}) || !pairs(v, upto<rows - 1>{}) || !triples(v, upto<rows - 2>{}))
    return 0;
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
