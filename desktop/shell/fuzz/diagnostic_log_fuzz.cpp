// Any "delivery.log" loads as at most the last 200 lines of the file, each without its line
// end, or as nothing when it is not UTF-8; any message is written as one line of valid UTF-8
// that no outside text can break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/shell/diagnostic_log.h"
#include "platform/runtime/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::shell;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> lines = log_lines_from_text(text);
  if (lines.size() > kLogLinesKept) std::abort();
  if (!orvane::runtime::utf8_is_valid(text) && !lines.empty()) std::abort();
  std::string tail;
  for (const std::string& line : lines) {
    if (line.find('\n') != std::string::npos) std::abort();
    tail += line;
    tail += '\n';
  }
  // The lines are the end of the file, with CR LF read as LF and a missing last LF added.
  std::string normalised;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    normalised += text[at];
  }
  if (!normalised.empty() && normalised.back() != '\n') normalised += '\n';
  if (!lines.empty() && !normalised.ends_with(tail)) std::abort();

  const std::string message = sanitise_log_message(text);
  if (!orvane::runtime::utf8_is_valid(message)) std::abort();
  for (const char c : message) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  }
  return 0;
}
