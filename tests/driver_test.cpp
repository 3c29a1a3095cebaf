// The run of a program: the real programs as processes for the runs that end before the search, and
// readRow on a file whose read fails; run<P> in this process, with a short walk, for the data row it
// searches, its echo and its output; and the lines that survive a run stopped right after them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "support.h"

namespace {

// A fresh directory, removed with its files at the end of the test.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/matsearch_driver_XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~TempDir() {
    for (const std::string& f : files_) std::remove((path_ + "/" + f).c_str());
    ::rmdir(path_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(path_ + "/" + name, std::ios::binary) << content;
    files_.push_back(name);
  }
  void folder(const std::string& name) {
    if (::mkdir((path_ + "/" + name).c_str(), 0700) != 0) throw std::runtime_error("mkdir failed");
    files_.push_back(name);  // std::remove removes an empty folder too
  }
  std::string read(const std::string& name) const { return fileContent(path_ + "/" + name); }

  static std::string fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

// Where a program's standard output goes.
enum class Stdout { pipe, full, closed };  // a pipe read by the test, /dev/full, or a closed descriptor

struct ProcessResult {
  std::string out;  // standard output, when it is a pipe
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when the process did not exit normally
};

// Runs program with args in directory dir, its standard input /dev/null (so that with standard output
// closed the next file it opens gets descriptor 1); returns what it printed and its exit status. A
// program that prints a line of the walk has begun a search of 2^36 steps, and so has one still
// running after 10 seconds: it is killed there.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                         Stdout to = Stdout::pipe) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int full = ::open("/dev/full", O_WRONLY);
    if (in < 0 || full < 0 || ::chdir(dir.c_str()) != 0 || ::dup2(in, STDIN_FILENO) < 0 ||
        ::dup2(to == Stdout::full ? full : out[1], STDOUT_FILENO) < 0 || ::dup2(err[1], STDERR_FILENO) < 0)
      ::_exit(126);
    for (const int fd : {in, full, out[0], out[1], err[0], err[1]}) ::close(fd);
    if (to == Stdout::closed) ::close(STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProcessResult r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* text[] = {&r.out, &r.err};
  bool killed = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    using std::chrono::milliseconds;
    const long left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (!killed && (left <= 0 || r.out.find("],\n") != std::string::npos)) killed = ::kill(pid, SIGKILL) == 0;
    if (::poll(fds, 2, killed ? -1 : static_cast<int>(std::max(left, 1l))) < 0 && errno != EINTR) break;
    for (int n = 0; n < 2; ++n) {
      if (fds[n].fd < 0 || fds[n].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[n].fd, buffer, sizeof buffer);
      if (got > 0) {
        text[n]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[n].fd);
        fds[n].fd = -1;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Runs f in a forked child with standard output the file at path, and stops the child without the
// flush at exit: at once when f returns (stopAtOnce), or else once the file holds `want` or 10 seconds
// have passed. Returns what the file holds then.
std::string outputOfStoppedChild(const std::string& path, const std::function<void()>& f, bool stopAtOnce,
                                 const std::string& want = "") {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
    ::close(fd);
    f();
    if (stopAtOnce) ::_exit(0);
    for (;;) ::pause();
  }
  if (!stopAtOnce) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TempDir::fileContent(path) != want && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return TempDir::fileContent(path);
}

std::string join(const std::vector<std::string>& numbers, const std::string& sep) {
  std::string s;
  for (std::size_t n = 0; n < numbers.size(); ++n) s += (n ? sep : "") + numbers[n];
  return s;
}

std::vector<std::string> countingNumbers(int from, int count) {
  std::vector<std::string> v;
  for (int n = 0; n < count; ++n) v.push_back(std::to_string(from + n));
  return v;
}

// ---------------------------------------------------------------------------------------------
// (a) The programs as processes: runs that end before anything is searched.

struct ProcessProgram {
  const char* name;
  const char* dataFile;
};

void PrintTo(const ProcessProgram& p, std::ostream* os) { *os << p.name; }

const ProcessProgram processPrograms[] = {
    {"matsearch12", "ZarnuCode12"},
    {"matsearch19", "ZarnuAllcode19"},
    {"matsearch4", "ZarnuAllCode4"},
};

constexpr const char* notInteger = "error - not an integer\n";
constexpr const char* noFile = "no input file \n";
constexpr const char* zeroInterval = "error - the progress interval must be at least 1\n";
constexpr const char* badFirstRow = "error - the data file does not begin with a complete row of 36 numbers\n";
constexpr const char* rowTooLarge = "error - the row number is too large\n";
constexpr const char* intervalTooLarge = "error - the progress interval is too large\n";
constexpr const char* outputFull = "error - standard output cannot be written: No space left on device\n";
constexpr const char* outputClosed = "error - standard output cannot be written: Bad file descriptor\n";

std::string textInRow(int row) {
  return "error - data row " + std::to_string(row) + " holds text that is not a number\n";
}
std::string tooLargeInRow(int row) {
  return "error - data row " + std::to_string(row) + " holds a number that is too large\n";
}
std::string cannotRead(const std::string& why) { return "error - the data file cannot be read: " + why + "\n"; }

const std::string twoRows = join(countingNumbers(1, 72), " ") + "\n";
const std::string oneRow = join(countingNumbers(1, 36), " ") + "\n";
const std::string numbers35 = join(countingNumbers(2, 35), " ") + "\n";
// A row of 1 to 35 and then `last`.
std::string rowEndingIn(const std::string& last) { return join(countingNumbers(1, 35), " ") + " " + last + "\n"; }

struct EarlyEnd {
  const char* name;
  std::vector<std::string> args;
  bool dataFile;         // whether the data file exists
  std::string content;   // its content
  std::string out;       // the whole standard output
  Stdout to = Stdout::pipe;
  int status = 1;
  std::string err = "";  // the whole standard error
  bool folder = false;   // a folder of the data file's name in its place
};

void PrintTo(const EarlyEnd& c, std::ostream* os) { *os << c.name; }

const EarlyEnd earlyEnds[] = {
    {"MissingFile", {"1", "1"}, false, "", noFile},
    {"MissingFileBothArgumentsBad", {"x", "y"}, false, "", std::string(notInteger) + notInteger + noFile},
    {"MissingFileNoArguments", {}, false, "", std::string(notInteger) + notInteger + noFile},
    {"MissingFileIntervalZero", {"1", "0"}, false, "", noFile},
    {"NoArguments", {}, true, twoRows, std::string(notInteger) + notInteger},
    {"IntervalMissing", {"1"}, true, twoRows, notInteger},
    {"RowNotANumber", {"abc", "5"}, true, twoRows, notInteger},
    {"RowEmpty", {"", "5"}, true, twoRows, notInteger},
    {"IntervalZero", {"1", "0"}, true, twoRows, zeroInterval},
    {"IntervalNotANumber", {"1", "abc"}, true, twoRows, notInteger},
    {"RowNotANumberIntervalZero", {"abc", "0"}, true, twoRows, std::string(notInteger) + zeroInterval},
    {"FirstRowIncomplete", {"1", "1"}, true, join(countingNumbers(1, 35), " ") + "\n", badFirstRow},
    {"FirstRowNotNumbers", {"2", "1"}, true, "1 2 3 x 5 6\n" + twoRows, badFirstRow},
    {"EmptyFile", {"1", "1"}, true, "", badFirstRow},
    {"DataFileIsAFolder", {"1", "1"}, false, "", cannotRead("Is a directory"), Stdout::pipe, 1, "", true},
    // Text before the row asked for is complete: the row it stands in.
    {"HexNumberInRowTwo", {"2", "1"}, true, oneRow + "0x1 " + numbers35, textInRow(2)},
    {"DecimalNumberInRowTwoRowFortyAsked", {"40", "1000000000"}, true, oneRow + "1.0 " + numbers35, textInRow(2)},
    {"TextStartsRowThree", {"3", "1"}, true, twoRows + "x\n", textInRow(3)},
    {"TextEndsRowTwo", {"9", "1"}, true, oneRow + numbers35 + "- 5\n", textInRow(2)},
    // Text stuck to the last number of the row asked for, after which nothing is read.
    {"TextStuckToTheEndOfTheRowAsked", {"2", "1"}, true, oneRow + rowEndingIn("36e3") + oneRow, textInRow(2)},
    {"TextStuckToTheEndOfRowOneAsked", {"1", "1"}, true, rowEndingIn("36,") + oneRow, badFirstRow},
    {"TextStuckToTheEndOfAShortFile", {"9", "1"}, true, oneRow + rowEndingIn("36abc"), textInRow(3)},
    // Numbers of magnitude 2^64 or more.
    {"NumberTooLargeInRowOne", {"1", "1"}, true, "18446744073709551616 " + numbers35, tooLargeInRow(1)},
    {"NegativeNumberTooLargeInRowTwo", {"3", "1"}, true, oneRow + "-18446744073709551616 " + numbers35 + oneRow,
     tooLargeInRow(2)},
    {"NumberTooLargeInPartialLastRow", {"5", "1"}, true, twoRows + "7 99999999999999999999999\n", tooLargeInRow(3)},
    // Arguments of magnitude 2^32 or more, reported after the data file check.
    {"RowTooLarge", {"4294967296", "1"}, true, twoRows, rowTooLarge},
    {"RowFarTooLarge", {"99999999999999999999999", "1"}, true, twoRows, rowTooLarge},
    {"RowTooLargeNegative", {"-4294967296", "1"}, true, twoRows, rowTooLarge},
    {"RowNegativeBeyond64Bits", {"-99999999999999999999", "1"}, true, twoRows, rowTooLarge},
    {"IntervalTooLarge", {"1", "4294967296"}, true, twoRows, intervalTooLarge},
    {"IntervalTenBillion", {"1", "10000000000"}, true, twoRows, intervalTooLarge},
    {"BothTooLarge", {"4294967296", "4294967297"}, true, twoRows, std::string(rowTooLarge) + intervalTooLarge},
    {"RowNotANumberIntervalTooLarge", {"x", "4294967296"}, true, twoRows, std::string(notInteger) + intervalTooLarge},
    {"RowTooLargeIntervalNotANumber", {"4294967296", "x"}, true, twoRows, std::string(notInteger) + rowTooLarge},
    {"RowTooLargeEmptyFile", {"4294967296", "1"}, true, "", rowTooLarge},
    {"MissingFileRowTooLarge", {"4294967296", "1"}, false, "", noFile},
    // Standard output that cannot be written: whether the run would search or end with a message.
    {"OutputFull", {"1", "1"}, true, twoRows, "", Stdout::full, 2, outputFull},
    {"OutputFullLargeInterval", {"1", "1000000000"}, true, twoRows, "", Stdout::full, 2, outputFull},
    {"OutputClosed", {"1", "1000000000"}, true, twoRows, "", Stdout::closed, 2, outputClosed},
    {"OutputFullMessagesOnly", {"x", "y"}, false, "", "", Stdout::full, 2, outputFull},
    {"OutputClosedMessageOnly", {"1", "0"}, true, twoRows, "", Stdout::closed, 2, outputClosed},
};

class EarlyEndProcess : public ::testing::TestWithParam<std::tuple<ProcessProgram, EarlyEnd>> {};

TEST_P(EarlyEndProcess, PrintsTheMessagesAndExitsWithItsStatus) {
  const auto& [program, c] = GetParam();
  TempDir dir;
  if (c.dataFile) dir.write(program.dataFile, c.content);
  if (c.folder) dir.folder(program.dataFile);
  const ProcessResult r = runProcess(std::string(PROGRAM_DIR) + "/" + program.name, c.args, dir.path(), c.to);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
  if (c.dataFile) {
    EXPECT_EQ(dir.read(program.dataFile), c.content) << "the data file changed";
  }
}

INSTANTIATE_TEST_SUITE_P(All, EarlyEndProcess,
                         ::testing::Combine(::testing::ValuesIn(processPrograms), ::testing::ValuesIn(earlyEnds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A data file whose read fails once, after its first `failAt` bytes, as a disk or a network file
// system can fail (EIO), and then goes on.
struct FailingOnce {
  std::string text;
  std::size_t failAt;
  std::size_t at = 0;
  bool failed = false;
};

std::FILE* openFailingOnce(FailingOnce& file) {
  cookie_io_functions_t io = {};
  io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    FailingOnce& file = *static_cast<FailingOnce*>(cookie);
    if (!file.failed && file.at == file.failAt) {
      file.failed = true;
      errno = EIO;
      return -1;
    }
    const std::size_t n = std::min(size, (file.failed ? file.text.size() : file.failAt) - file.at);
    std::memcpy(buffer, file.text.data() + file.at, n);
    file.at += n;
    return static_cast<ssize_t>(n);
  };
  return ::fopencookie(&file, "r", io);
}

// Rows 1 and 2, 2 as the row asked for, from a file whose read fails once after any number of bytes:
// between numbers or inside one (where fscanf keeps the digits before the failure), the failure is an
// error, never the end of the file, until the byte after row 2, which ends its last number.
TEST(ReadRow, AReadThatFailsIsAnErrorWhereverItFails) {
  const std::string text = twoRows + oneRow;
  for (std::size_t n = 0; n <= text.size(); ++n) {
    FailingOnce file{text, n};
    std::FILE* f = openFailingOnce(file);
    ASSERT_NE(f, nullptr);
    Parameters A = {};
    Read read = readRow(f, A, false);
    if (read == Read::row) read = readRow(f, A, true);
    const int error = errno;
    std::fclose(f);
    const std::string what = "failing after " + std::to_string(n) + " bytes";
    if (n < twoRows.size()) {
      EXPECT_EQ(static_cast<int>(read), static_cast<int>(Read::error)) << what;
      EXPECT_EQ(error, EIO) << what;
    } else {
      ASSERT_EQ(static_cast<int>(read), static_cast<int>(Read::row)) << what;
      for (int k = 1; k <= pairs; ++k) EXPECT_EQ(A[k], 36u + k) << what;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// (b) run<P> in this process, with a short walk, in a temporary working directory.

constexpr word shortWalk = word{1} << 10;

struct InProcessProgram {
  const char* name;
  const char* dataFile;
  bool echo;
  int (*run)(int argc, char** argv, word end);
  // The output of the first screen and walk of the short run on the data row `numbers`, with kratno
  // as it stands.
  std::string (*walkOutput)(const std::vector<unsigned long>& numbers);
};

void PrintTo(const InProcessProgram& p, std::ostream* os) { *os << p.name; }

template <const Program& P>
InProcessProgram inProcess(const char* name) {
  return {name, P.dataFile, P.echo, [](int argc, char** argv, word end) { return run<P>(argc, argv, end); },
          [](const std::vector<unsigned long>& numbers) {
            Parameters A = {};
            for (int k = 1; k <= pairs; ++k) A[k] = numbers.at(k - 1);
            build<P.construction>(A);
            return captureStdout([] { referenceWalk<P>(shortWalk); });
          }};
}

const InProcessProgram inProcessPrograms[] = {
    inProcess<matsearch12>("matsearch12"),
    inProcess<matsearch19>("matsearch19"),
    inProcess<matsearch4>("matsearch4"),
};

struct RunResult {
  int status;
  std::string out;
};

class RunInProcess : public ::testing::TestWithParam<InProcessProgram> {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    home_ = here;
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(home_.c_str()), 0); }

  void writeData(const std::string& content) {
    dir_.write(GetParam().dataFile, content);
  }

  RunResult runWith(std::vector<std::string> args) {
    args.insert(args.begin(), GetParam().name);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunResult r{-1, ""};
    r.out = captureStdout([&] { r.status = GetParam().run(static_cast<int>(args.size()), argv.data(), shortWalk); });
    return r;
  }

  // What the run of data row `numbers` prints: the echo with `shownRow` (19 and 4), then the walk.
  std::string expected(std::int32_t shownRow, const std::vector<unsigned long>& numbers, word interval) {
    std::string out;
    if (GetParam().echo) {
      out = "ROW " + std::to_string(shownRow) + "; A=";
      for (unsigned long v : numbers) out += std::to_string(v) + " ";
      for (int k = 0; k < pairs; ++k) out += "0 ";
      out += "\n";
    }
    kratno = interval;
    return out + GetParam().walkOutput(numbers);
  }

  // Runs with args and checks status 0, kratno and the whole output; returns the output.
  std::string expectRun(const std::vector<std::string>& args, std::int32_t shownRow,
                        const std::vector<unsigned long>& numbers, word interval, const std::string& what) {
    const RunResult r = runWith(args);
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(kratno, interval) << what;
    EXPECT_EQ(r.out, expected(shownRow, numbers, interval)) << what;
    return r.out;
  }

  // What the file of standard output holds when a run with args and a walk up to `end`, in a forked
  // child, is stopped without the flush at exit: once the file holds `want`, or after 10 seconds.
  std::string outputOfStoppedRun(std::vector<std::string> args, const std::string& want, word end = shortWalk) {
    dir_.write("out", "");
    return outputOfStoppedChild(
        dir_.path() + "/out",
        [&] {
          args.insert(args.begin(), GetParam().name);
          std::vector<char*> argv;
          for (std::string& a : args) argv.push_back(a.data());
          argv.push_back(nullptr);
          GetParam().run(static_cast<int>(args.size()), argv.data(), end);
        },
        false, want);
  }

 private:
  TempDir dir_;
  std::string home_;
};

using Row = std::vector<unsigned long>;

// Data rows with numbers of every size, including 0, 1, 2 and 2^64 - 1; the parities differ between
// rows, so that each row builds its own matrix.
std::vector<Row> dataRows(int count, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<Row> out(count, Row(pairs));
  for (Row& row : out)
    for (unsigned long& v : row) {
      const word x = rng();
      v = x % 5 == 0 ? x % 3 : x % 5 == 1 ? ~0ul - (x >> 62) : x >> (x % 64);
    }
  return out;
}

std::vector<std::string> asText(const Row& row) {
  std::vector<std::string> v;
  for (unsigned long x : row) v.push_back(std::to_string(x));
  return v;
}

// All numbers of `rows` with `sep` between numbers, then the numbers of `partial`.
std::string fileOf(const std::vector<Row>& rows, const std::string& sep, const Row& partial = {}) {
  std::vector<std::string> all;
  for (const Row& row : rows)
    for (const std::string& s : asText(row)) all.push_back(s);
  for (const std::string& s : asText(partial)) all.push_back(s);
  return join(all, sep) + "\n";
}

TEST_P(RunInProcess, RowOneIsTheFirst36Numbers) {
  const auto data = dataRows(3, 1);
  writeData(fileOf(data, "  "));
  expectRun({"1", "7"}, 1, data[0], 7, "row 1");
}

TEST_P(RunInProcess, RowThreeSkips72NumbersHoweverTheLinesBreak) {
  const auto data = dataRows(4, 2);
  // One line, one number per line, and lines that cut across the rows.
  std::string ragged;
  int n = 0;
  for (const Row& row : data)
    for (unsigned long v : row) ragged += std::to_string(v) + (++n % 5 == 0 ? "\n" : " \t");
  std::string previous;
  for (const std::string& content : {fileOf(data, " "), fileOf(data, "\n"), ragged}) {
    writeData(content);
    const std::string out = expectRun({"3", "5"}, 3, data[2], 5, "row 3");
    if (!previous.empty()) {
      EXPECT_EQ(out, previous);
    }
    previous = out;
  }
}

TEST_P(RunInProcess, RowPastTheEndSearchesTheLastCompleteRow) {
  const auto data = dataRows(3, 3);
  writeData(fileOf(data, "\n"));
  expectRun({"4", "3"}, 4, data[2], 3, "row 4 of 3");
  expectRun({"9", "3"}, 9, data[2], 3, "row 9 of 3");
}

TEST_P(RunInProcess, PartialTrailingRowOverwritesOnlyTheEntriesItReaches) {
  const auto data = dataRows(3, 4);
  const Row partial(data[2].begin(), data[2].begin() + 10);  // 10 numbers of a third row
  writeData(fileOf({data[0], data[1]}, " ", partial));
  Row mixed = data[1];
  std::copy(partial.begin(), partial.end(), mixed.begin());
  expectRun({"2", "1"}, 2, data[1], 1, "row 2");
  expectRun({"3", "1"}, 3, mixed, 1, "row 3, the partial one");
  expectRun({"6", "1"}, 6, mixed, 1, "row 6");
}

TEST_P(RunInProcess, RowZeroAndTheLargestRowStartAtOnceOnAShortFile) {
  const auto data = dataRows(2, 5);
  writeData(fileOf(data, " "));
  // Both ask for more rows than the file holds: the reads stop storing after row 2.
  expectRun({"0", "100"}, 0, data[1], 100, "row 0");
  expectRun({"4294967295", "100"}, -1, data[1], 100, "row 4294967295");
  expectRun({"4294967294", "100"}, -2, data[1], 100, "row 4294967294");
}

TEST_P(RunInProcess, ArgumentsConvertAsUnsignedNumbers) {
  const auto data = dataRows(3, 6);
  writeData(fileOf(data, " "));
  expectRun({"2x", "9"}, 2, data[1], 9, "row 2x");
  expectRun({" +3", "9abc"}, 3, data[2], 9, "row +3, kratno 9abc");
  expectRun({"1", "-1"}, 1, data[0], 4294967295u, "kratno -1");
  expectRun({"1", " -1"}, 1, data[0], 4294967295u, "kratno -1 after a blank");
  expectRun({"1", "4294967295"}, 1, data[0], 4294967295u, "kratno 4294967295");
  expectRun({"-4294967295", "0004294967295"}, 1, data[0], 4294967295u, "row -4294967295, kratno with zeros");
  expectRun({"1", "1e9"}, 1, data[0], 1, "kratno 1e9");
  expectRun({"2", "6", "ignored"}, 2, data[1], 6, "a third argument");
  EXPECT_EQ(runWith({"2", "6", "ignored", "too"}).out, runWith({"2", "6"}).out);
}

TEST_P(RunInProcess, NegativeDataNumbersWrapAroundAndKeepTheirParity) {
  Row row = dataRows(1, 7)[0];
  std::vector<std::string> text = asText(row);
  text[0] = "-1", row[0] = ~0ul;
  text[1] = "-18446744073709551615", row[1] = 1;
  text[35] = "-18446744073709551614", row[35] = 2;
  writeData(join(text, " ") + "\n");
  expectRun({"1", "8"}, 1, row, 8, "row 1");
}

TEST_P(RunInProcess, NothingAfterTheRowAskedForIsRead) {
  const auto data = dataRows(2, 8);
  writeData(fileOf(data, " ") + "x 1.0 18446744073709551616\n");
  expectRun({"2", "6"}, 2, data[1], 6, "row 2");
  std::string ending = fileOf(data, " ");
  ending.pop_back();  // the row's last number ends the file
  writeData(ending);
  expectRun({"2", "6"}, 2, data[1], 6, "row 2 ending the file");
}

// The run stopped (without the flush at exit) after it has printed its lines, every progress line
// among them, leaves them all in the file.
TEST_P(RunInProcess, LinesReachTheFileOfARunStoppedAfterThem) {
  const auto data = dataRows(2, 9);
  writeData(fileOf(data, " "));
  const std::string want = expected(2, data[1], 7);
  ASSERT_NE(want.find("],\n["), std::string::npos) << "no progress line";
  EXPECT_EQ(outputOfStoppedRun({"2", "7"}, want), want);
}

INSTANTIATE_TEST_SUITE_P(All, RunInProcess, ::testing::ValuesIn(inProcessPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// The echo line of matsearch19 and matsearch4, spelled out.
class EchoLine : public RunInProcess {};

TEST_P(EchoLine, ShowsTheRowNumberSignedAndTheEntriesAsStored) {
  Row row(pairs, 1);
  writeData(fileOf({Row(pairs, 5), Row(pairs, 6), row}, " "));
  std::string ones, zeros;
  for (int k = 0; k < pairs; ++k) ones += "1 ", zeros += "0 ";
  std::string out = runWith({"3", "1000"}).out;
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "ROW 3; A=" + ones + zeros + "\n");

  row[0] = ~0ul;  // 2^64 - 1, in full
  row[1] = 2;     // even, shown as stored
  row[35] = 18446744073709551614ul;
  writeData(fileOf({row}, "\n"));
  out = runWith({"4294967294", "1000"}).out;
  EXPECT_EQ(out.substr(0, out.find('\n') + 1),
            "ROW -2; A=18446744073709551615 2 " + ones.substr(6) + "18446744073709551614 " + zeros + "\n");
  EXPECT_EQ(out, expected(-2, row, 1000));

  out = runWith({"2147483648", "1000"}).out;
  EXPECT_EQ(out.substr(0, 22), "ROW -2147483648; A=184");
}

INSTANTIATE_TEST_SUITE_P(EchoingPrograms, EchoLine, ::testing::Values(inProcessPrograms[1], inProcessPrograms[2]),
                         [](const auto& info) { return std::string(info.param.name); });

// matsearch19 and matsearch4, whose opening line follows the echo at once and so waits in the buffer.
class StoppedSearch : public RunInProcess {};

// A run stopped while it searches a whole walk keeps the lines printed before the search: the search
// of this data row takes a few tenths of a second (no set of its rows fails in every matrix, which
// would end it at once), and the file holds the echo and the opening line, whole, all that while.
TEST_P(StoppedSearch, KeepsTheLinesPrintedBeforeTheSearch) {
  const Row row = {0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0,
                   1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0};
  writeData(fileOf({row}, " "));
  const std::string all = expected(1, row, 4000000000u);
  const std::string want = all.substr(0, all.find('\n', all.find('\n') + 1) + 1);
  ASSERT_EQ(lines(want).size(), 2u);
  ASSERT_EQ(want.find("passed"), std::string::npos) << "no search: the first screen passes";
  EXPECT_EQ(outputOfStoppedRun({"1", "4000000000"}, want, fullWalk), want);
}

INSTANTIATE_TEST_SUITE_P(EchoingPrograms, StoppedSearch,
                         ::testing::Values(inProcessPrograms[1], inProcessPrograms[2]),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// (c) A pass line survives a run stopped right after it.

TEST(StoppedRun, KeepsThePassLineAndEveryLineBeforeIt) {
  TempDir dir;
  dir.write("out", "");
  kratno = 1;
  load(program4(), passesAtStep16In4);
  const std::string all = captureStdout([] { referenceWalk<matsearch4>(17); });
  const std::size_t pass = all.find("That one passed: 16\n");
  ASSERT_NE(pass, std::string::npos) << all;
  ASSERT_GT(pass, 0u);
  const std::string upToPass = all.substr(0, all.find('\n', pass) + 1);

  load(program4(), passesAtStep16In4);
  const std::string got = outputOfStoppedChild(dir.path() + "/out", [] { walk<matsearch4>(17); }, true);
  EXPECT_EQ(got.substr(0, upToPass.size()), upToPass);
  EXPECT_EQ(all.substr(0, got.size()), got);  // and then perhaps lines that follow, whole
}

// Lines wait in the buffer for at most a moment: one printed more than a tenth of a second after the
// last flush takes every line before it out with it, and one printed right after that waits.
TEST(StoppedRun, LinesWaitForTheNextLineAMomentAfterTheLastFlush) {
  TempDir dir;
  dir.write("out", "");
  const std::string got = outputOfStoppedChild(
      dir.path() + "/out",
      [] {
        for (const char* line : {"a", "b"}) {
          std::puts(line);
          lineWritten();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (const char* line : {"c", "d"}) {
          std::puts(line);
          lineWritten();
        }
      },
      true);
  EXPECT_EQ(got, "a\nb\nc\n");
}

}  // namespace
