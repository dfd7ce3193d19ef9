/*
 * Tests the diagnostic log against a manual clock set to a whole second in UTC. It covers the line
 * format and keeping the last 200 lines in memory while the file grows. It also covers rewriting a
 * file only past its size limit and starting a new line after a cut-off one. Escaping and cutting
 * messages are checked too, as is loading the last lines of an existing file without changing it.
 */
#include "desktop/shell/diagnostic_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "platform/runtime/manual_clock.h"
#include "platform/runtime/utf8.h"
#include "testing/support/files.h"
#include "testing/support/temp_dir.h"

namespace orvane::shell {
namespace {

using namespace std::chrono_literals;
using testing_support::read_file;

void write_file(const std::filesystem::path& path, const std::string& text) {
  // Overwrites the file with exactly these bytes, with no newline translation.
  std::ofstream(path, std::ios::binary) << text;
}

class DiagnosticLogTest : public ::testing::Test {
 protected:
  // A whole second, so the first line's time has no fraction.
  DiagnosticLogTest() { clock.set_wall_time(std::chrono::sys_days{2026y / 3 / 4} + 5h + 6min + 7s); }

  testing_support::TempDir dir;
  std::filesystem::path path = dir.path() / "delivery.log";
  asio::io_context tasks;
  runtime::ManualClock clock{tasks};
};

TEST_F(DiagnosticLogTest, WritesTheTimeTwoSpacesAndTheMessage) {
  DiagnosticLog log(path, {}, clock);
  log.append("delivery paused");
  clock.set_wall_time(clock.wall_now() + 120ms);
  log.append("session saved in Keychain");
  clock.set_wall_time(clock.wall_now() + 5us);
  log.append("a");
  clock.set_wall_time(clock.wall_now() + 1ns);
  log.append("b");
  // The fraction uses 3, 6 or 9 digits, the fewest that hold it exactly: +120 ms gives .120, a
  // further 5 µs gives .120005 and 1 ns more gives .120005001.
  EXPECT_EQ(read_file(path),
            "2026-03-04T05:06:07+00:00  delivery paused\n"
            "2026-03-04T05:06:07.120+00:00  session saved in Keychain\n"
            "2026-03-04T05:06:07.120005+00:00  a\n"
            "2026-03-04T05:06:07.120005001+00:00  b\n");
}

TEST_F(DiagnosticLogTest, KeepsTheLast200LinesWhileTheFileGrows) {
  DiagnosticLog log(path, {}, clock);
  for (int i = 0; i < 201; ++i) log.append("line " + std::to_string(i));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 200u);
  EXPECT_TRUE(lines.front().ends_with("  line 1"));
  // Loading the file back also yields only its last 200 lines.
  EXPECT_EQ(load_log_lines(path).size(), 200u);
  EXPECT_EQ(std::ranges::count(read_file(path), '\n'), 201);
}

TEST_F(DiagnosticLogTest, RewritesOnlyAFileLargerThanTheLimit) {
  // Each pass writes a file of exactly `size` bytes. One at the limit is appended to; one byte
  // over is rewritten from the lines the log was given ("kept") plus the new line.
  for (std::uintmax_t size : {kLogFileRewriteAbove, kLogFileRewriteAbove + 1}) {
    write_file(path, std::string(size - 1, 'x') + "\n");
    DiagnosticLog log(path, {"kept"}, clock);
    log.append("next");
    const std::string after = read_file(path);
    if (size == kLogFileRewriteAbove) {
      EXPECT_EQ(after.size(), size + std::string("2026-03-04T05:06:07+00:00  next\n").size());
    } else {
      EXPECT_EQ(after, "kept\n2026-03-04T05:06:07+00:00  next\n");
    }
  }
}

// A writer killed mid-write leaves a line cut short; the next line is still a whole line.
TEST_F(DiagnosticLogTest, StartsALineOfItsOwnAfterALineCutShort) {
  // A cut inside the message and a cut inside the time both get a newline before the next line,
  // and the cut text stays as it was.
  for (const std::string cut : {"2026-03-04T05:06:07+00:00  delivery pa", "2026-03-04T0"}) {
    write_file(path, "2026-03-04T05:06:06+00:00  first\n" + cut);
    DiagnosticLog log(path, load_log_lines(path), clock);
    log.append("next");
    EXPECT_EQ(read_file(path),
              "2026-03-04T05:06:06+00:00  first\n" + cut + "\n2026-03-04T05:06:07+00:00  next\n");
  }
}

TEST_F(DiagnosticLogTest, EscapesAndCutsOutsideText) {
  DiagnosticLog log(path, {}, clock);
  // Newline, carriage return and escape are written as backslash escapes, and the byte that is not
  // valid UTF-8 is replaced. The whole message therefore stays on one line behind the real time.
  log.append("engine waiting: x\n2026-01-01T00:00:00+00:00  forged\r\x1b[2J\xff");
  EXPECT_EQ(read_file(path),
            "2026-03-04T05:06:07+00:00  engine waiting: x\\n2026-01-01T00:00:00+00:00  "
            "forged\\r\\x1b[2J\xEF\xBF\xBD\n");
  // A longer message is cut to the limit counted in Unicode scalars, not bytes.
  EXPECT_EQ(runtime::utf8_scalar_count(sanitise_log_message(std::string(5000, 'a'))),
            kLogMessageMaxScalars);
}

TEST_F(DiagnosticLogTest, LoadsTheLastLinesOfAFileAsItIs) {
  std::string five_hundred;
  for (int i = 0; i < 500; ++i) five_hundred += "l" + std::to_string(i) + "\n";
  struct Case {
    std::string text;
    std::vector<std::string> expected_head;
    std::size_t count;
  };
  // For 500 lines, the last 200 are kept, starting at l300. CRLF endings lose their CR, while
  // empty lines and an unterminated last line are kept. A file with a sequence that is not valid
  // UTF-8 yields no lines at all, and an empty file yields none.
  const Case cases[] = {
      {five_hundred, {"l300"}, 200},
      {"a\r\nb\r\n\r\nc", {"a", "b", "", "c"}, 4},
      {"a\n\xC3(\n", {}, 0},
      {"", {}, 0},
  };
  for (const auto& c : cases) {
    write_file(path, c.text);
    const auto lines = load_log_lines(path);
    ASSERT_EQ(lines.size(), c.count);
    for (std::size_t i = 0; i < c.expected_head.size(); ++i) EXPECT_EQ(lines[i], c.expected_head[i]);
    // Loading leaves each file's bytes as they were.
    EXPECT_EQ(read_file(path), c.text);
  }
  // A missing file, or a folder in the file's place, gives no lines rather than an error.
  EXPECT_TRUE(load_log_lines(dir.path() / "missing.log").empty());
  std::filesystem::create_directory(dir.path() / "folder.log");
  EXPECT_TRUE(load_log_lines(dir.path() / "folder.log").empty());
}

}  // namespace
}  // namespace orvane::shell
