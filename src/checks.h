// The checks of sets of one, two and three rows as one straight line in check order, written out by
// the compiler from fold expressions: each row value is read once, each pair value is formed once
// and kept for the triples that begin with it, and each check has its own exit, Exit::fail with the
// rows of the set (it returns false). The checks cover the sets whose first row is one of those given.
#pragma once
#include <utility>

#include "screen.h"

template <int N>
using upto = std::make_integer_sequence<int, N>;

template <class Exit>
struct Checks : Exit {
  word row[rows];         // row values
  word pair[rows][rows];  // pair values, pair[a][b] = row[a] ^ row[b] for a < b

  // Reads row R from `from` just before its check.
  template <int... R>
  bool singles(const word* from, std::integer_sequence<int, R...>) {
    return ((row[R] = from[R], weight(row[R]) > limit(1) || this->fail(R)) && ...);
  }

  template <int A, int... D>  // pairs (A, A + 1 + D)
  bool pairsFrom(std::integer_sequence<int, D...>) {
    return ((pair[A][A + 1 + D] = row[A] ^ row[A + 1 + D],
             weight(pair[A][A + 1 + D]) > limit(2) || this->fail(A, A + 1 + D)) && ...);
  }

  template <int... A>
  bool pairs(std::integer_sequence<int, A...>) {
    return (pairsFrom<A>(upto<rows - 1 - A>{}) && ...);
  }

  template <int A, int Bt, int... D>  // triples (A, Bt, Bt + 1 + D)
  bool triplesFrom(std::integer_sequence<int, D...>) {
    return ((weight(pair[A][Bt] ^ row[Bt + 1 + D]) > limit(3) || this->fail(A, Bt, Bt + 1 + D)) && ...);
  }

  template <int A, int... D>  // triples (A, A + 1 + D, ...)
  bool triplesOf(std::integer_sequence<int, D...>) {
    return (triplesFrom<A, A + 1 + D>(upto<rows - 2 - A - D>{}) && ...);
  }

  template <int... A>
  bool triples(std::integer_sequence<int, A...>) {
    return (triplesOf<A>(upto<rows - 2 - A>{}) && ...);
  }

  // Stages 1 to 3 for the sets beginning with the rows A...; false at the first failing set.
  template <int... A>
  bool upToTriples(const word* from, std::integer_sequence<int, A...> first) {
    return singles(from, first) && pairs(first) && triples(first);
  }
};
