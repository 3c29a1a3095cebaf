#include "output.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto moment = std::chrono::milliseconds(100);
Clock::time_point lastFlush;  // the clock's epoch at first, so that the first line is flushed at once

[[noreturn]] void lost(int error) {
  std::fprintf(stderr, "error - standard output cannot be written: %s\n", std::strerror(error));
  std::_Exit(lostOutput);
}

}  // namespace

void flushOutput() {
  if (std::ferror(stdout) || std::fflush(stdout) != 0) lost(errno);
  lastFlush = Clock::now();
}

void lineWritten() {
  if (std::ferror(stdout)) lost(errno);
  if (Clock::now() - lastFlush >= moment) flushOutput();
}
