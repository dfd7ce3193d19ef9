/*
 * Starts coroutines each on a strand of their own and reports a failed one as a single sanitised
 * line on stderr.
 */
#include "platform/runtime/spawn.h"

#include <boost/asio/strand.hpp>
#include <cstdio>
#include <string>

namespace orvane::runtime {

namespace {

constexpr std::size_t kMaxReportedChars = 200;

std::string printable(std::string_view text) {
  std::string out;
  // Only the first 200 characters are kept. Control characters and DEL become \x escapes, so a
  // newline prints as \x0a and the report stays on one line.
  for (char c : text.substr(0, kMaxReportedChars)) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  if (text.size() > kMaxReportedChars) out += "...";
  return out;
}

}  // namespace

void report_task_failure(std::exception_ptr failure) {
  // A thrown value that is not a std::exception keeps this text.
  std::string what = "unknown exception";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "orvane: task failed: %s\n", printable(what).c_str());
}

void spawn(const asio::any_io_executor& executor, asio::awaitable<void> task) {
  // The completion handler also runs on normal completion, with a null exception_ptr, so the check
  // keeps the report to failures only.
  asio::co_spawn(asio::make_strand(executor), std::move(task), [](std::exception_ptr failure) {
    if (failure) report_task_failure(failure);
  });
}

}  // namespace orvane::runtime
