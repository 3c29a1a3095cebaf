// Standard output of the programs: every complete line reaches it promptly, and a write that fails
// ends the run.
//
// Lines are printed with printf, puts and putchar into the C library's buffer; after each complete
// line the printing site calls lineWritten, which flushes the buffer when the last flush is a tenth
// of a second or more ago. So a run that prints many lines makes at most ten system calls a second
// for them (a flush per line would cost such a run two to three times its time), while a line never
// waits in the buffer longer than the work up to the next line. Where a long stretch of work without
// lines follows, or a line must not wait at all (a pass line, the end of the run), flushOutput
// flushes at once.
#pragma once

// The exit status of a run whose output could not be written (1 is that of the input errors).
inline constexpr int lostOutput = 2;

// Called after each complete line printed on standard output: when a write of standard output has
// failed, prints one line on standard error and ends the process at once with status lostOutput;
// otherwise flushes standard output if the last flush is a moment ago.
void lineWritten();

// Flushes standard output now, ending the process as lineWritten does when that fails.
void flushOutput();
