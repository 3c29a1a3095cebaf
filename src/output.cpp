#include "output.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stop_token>
#include <thread>

namespace {

constexpr std::chrono::milliseconds moment{100};

std::atomic<bool> unflushed{false};  // lines were written after the flusher's last flush

// Started with the first line; its destructor, at exit and before the C library's own flush, stops
// it, and it flushes once more.
std::jthread flusher;

// Reports the error on standard error and ends the process; when two threads notice it, one reports.
[[noreturn]] void lost(int error) {
  static std::mutex reporting;
  reporting.lock();
  std::fprintf(stderr, "error - standard output cannot be written: %s\n", std::strerror(error));
  std::_Exit(lostOutput);
}

void flush() {
  if (std::fflush(stdout) != 0) lost(errno);
}

// Every moment, flushes the lines written since the last flush; once more when asked to stop.
void flushEachMoment(std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any woken;
  std::unique_lock lock(m);
  for (bool stopping = false; !stopping;) {
    stopping = woken.wait_for(lock, stop, moment, [&stop] { return stop.stop_requested(); });
    if (unflushed.exchange(false)) flush();
  }
}

void startFlusher() {
  // A forked child has no thread of its parent's: it lets go of the flusher's handle, and its own
  // next line starts one.
  static const int forkHandled = pthread_atfork(nullptr, nullptr, [] {
    if (flusher.joinable()) flusher.detach();
  });
  (void)forkHandled;
  flusher = std::jthread(flushEachMoment);
}

}  // namespace

void lineWritten(Flush when) {
  if (std::ferror(stdout)) lost(errno);
  if (when == Flush::atOnce) {
    flush();
    return;
  }
  if (!flusher.joinable()) startFlusher();
  unflushed.store(true, std::memory_order_relaxed);
}
