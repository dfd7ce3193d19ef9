#include "desktop/shell/diagnostic_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>

#include "desktop/shell/whole_file.h"
#include "platform/runtime/rfc3339.h"
#include "platform/runtime/utf8.h"

namespace orvane::shell {
namespace {

// Writes all of `text`, or gives up on the first error (the log swallows its own failures).
void write_whole_line(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A process killed mid-write can leave its last line cut short (the kernel stops a write between
// pages once the kill is pending): the next line then starts on a line of its own.
void append_line_to_file(const std::filesystem::path& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_APPEND, 0600);
  if (fd < 0) return;
  // The size of the file this descriptor opened, not of the path: another thread may have
  // replaced it since the caller looked.
  struct stat info {};
  char last = '\n';
  const bool cut_short = ::fstat(fd, &info) == 0 && info.st_size > 0 &&
                         ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
  write_whole_line(fd, (cut_short ? "\n" : "") + line + '\n');
  ::close(fd);
}

}  // namespace

std::string sanitise_log_message(std::string_view message) {
  const std::string valid = runtime::utf8_replace_invalid(message);
  std::string out;
  for (char c : runtime::utf8_cut(valid, kLogMessageMaxScalars)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  return out;
}

std::vector<std::string> load_log_lines(const std::filesystem::path& path) {
  const auto text = read_whole_file(path);
  if (!text) return {};
  return log_lines_from_text(*text);
}

std::vector<std::string> log_lines_from_text(std::string_view text) {
  if (!runtime::utf8_is_valid(text)) return {};

  std::deque<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (lines.size() > kLogLinesKept) lines.pop_front();
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return {std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end())};
}

DiagnosticLog::DiagnosticLog(std::filesystem::path path, std::vector<std::string> loaded,
                             const runtime::Clock& clock)
    : path_(std::move(path)),
      clock_(clock),
      lines_(std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end())) {}

void DiagnosticLog::append(std::string_view message) {
  std::string line =
      runtime::format_rfc3339_utc(clock_.wall_now()) + "  " + sanitise_log_message(message);

  std::string snapshot;
  lines_.with([&](std::deque<std::string>& lines) {
    lines.push_back(line);
    while (lines.size() > kLogLinesKept) lines.pop_front();
    for (const auto& kept : lines) snapshot += kept + '\n';
  });

  // The lock covers only the list: file work happens outside it.
  struct stat info {};
  if (::stat(path_.c_str(), &info) == 0 &&
      static_cast<std::uintmax_t>(info.st_size) > kLogFileRewriteAbove) {
    // Through a temporary file and a rename, so that a crash never leaves the log empty.
    replace_whole_file(path_, snapshot);
  } else {
    append_line_to_file(path_, line);
  }
}

std::vector<std::string> DiagnosticLog::lines() {
  return lines_.with([](const std::deque<std::string>& lines) {
    return std::vector<std::string>(lines.begin(), lines.end());
  });
}

}  // namespace orvane::shell
