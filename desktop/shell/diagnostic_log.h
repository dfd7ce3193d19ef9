// The diagnostic log: one short phrase a line, kept in memory (the last 200 lines) and in
// "delivery.log". The log never fails its caller; its own errors are swallowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/short_lock.h"

namespace orvane::shell {

inline constexpr std::size_t kLogLinesKept = 200;
// Past this size the file is rewritten from the lines in memory before the next append.
inline constexpr std::uintmax_t kLogFileRewriteAbove = 262'144;
// Messages carry backend texts (reserve reasons, error sentences); longer ones are cut.
inline constexpr std::size_t kLogMessageMaxScalars = 500;

// The message as it is written: invalid UTF-8 replaced, control characters escaped (so no
// outside text can forge a line), cut at kLogMessageMaxScalars.
std::string sanitise_log_message(std::string_view message);

// The last kLogLinesKept lines of the file, or none when it is missing, unreadable or not
// UTF-8. LF ends a line, a CR before it is dropped; the file is not changed.
std::vector<std::string> load_log_lines(const std::filesystem::path& path);

// The same for the file's content.
std::vector<std::string> log_lines_from_text(std::string_view text);

class DiagnosticLog {
 public:
  DiagnosticLog(std::filesystem::path path, std::vector<std::string> loaded,
                const runtime::Clock& clock);

  // "<RFC 3339 UTC time>  <message>", kept in memory and written to the file.
  void append(std::string_view message);

  std::vector<std::string> lines();

 private:
  std::filesystem::path path_;
  const runtime::Clock& clock_;
  runtime::ShortLock<std::deque<std::string>> lines_;
};

}  // namespace orvane::shell
