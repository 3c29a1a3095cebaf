// Standard output of the programs: every line that a run prints reaches it within a moment, and a
// write that fails ends the run.
//
// The lines are printed with printf, puts and putchar into the C library's buffer; after each complete
// line the printing site calls lineWritten. A second thread flushes the buffer every tenth of a
// second when lines were added to it, so that a run stopped at any moment keeps every line printed
// before the last tenth of a second, while a run that prints a line at every step makes a system call
// only when the buffer is full, as before (flushing each line costs such a run two to three times its
// time). A pass line is flushed at once. At exit the thread flushes once more and reports a failure
// too, which the C library's own flush at exit would not.
#pragma once

// The exit status of a run whose output could not be written (1 is that of the input errors).
inline constexpr int lostOutput = 2;

enum class Flush { withinAMoment, atOnce };

// Called after each complete line printed on standard output. When a write or flush of standard
// output has failed, prints one line on standard error and ends the process at once with status
// lostOutput; otherwise sees to it that the line reaches standard output within a moment, or at
// once. Safe to call in a process forked after lines were printed.
void lineWritten(Flush when = Flush::withinAMoment);
