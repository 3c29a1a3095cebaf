// The three programs: one driver, one walk, one construction form; these rows are all that differs.
#pragma once
#include "construction12.h"
#include "construction19.h"
#include "construction4.h"

struct Program {
  const char* dataFile;          // read from the working directory
  const Construction& construction;
  bool echo;                     // print the data row before the search
  bool accumulate;               // Gray steps OR their rows into changGr instead of storing them
  bool progressOnRescreenOnly;   // progress lines only at steps that were screened again
};

inline constexpr Program matsearch12{"ZarnuCode12", construction12, false, false, false};
inline constexpr Program matsearch19{"ZarnuAllcode19", construction19, true, true, false};
inline constexpr Program matsearch4{"ZarnuAllCode4", construction4, true, true, true};
