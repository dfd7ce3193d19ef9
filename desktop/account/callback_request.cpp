/*
 * Decides whether one raw request head is the sign-in callback. judge_callback_request checks
 * size, UTF-8 and the head terminator, splits CR LF lines, checks the request line and the single
 * Host header, then resolves the target under the loopback address and hands the query to
 * judge_query. Each failed check yields CallbackNotFound; only judge_query can yield
 * CallbackRefused or CallbackReceived.
 */
#include "desktop/account/callback_request.h"

#include <optional>
#include <span>
#include <vector>

#include "platform/runtime/utf8.h"
#include "platform/runtime/white_space.h"
#include "platform/url/url.h"

namespace orvane::account {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// The pieces of `text` between CR LF pairs; a lone CR or LF stays inside its piece.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find(kLineEnd);
    // With no CR LF left, substr(0, npos) takes the rest, so the last piece is kept even when
    // empty: "a\r\n" gives "a" and "".
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + kLineEnd.size());
  }
}

// The words of valid UTF-8 `text` between runs of Unicode White_Space.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_begin = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const runtime::Utf8Step step = runtime::utf8_decode_first(text.substr(at));
    if (runtime::is_white_space(step.scalar)) {
      if (at > word_begin) words.push_back(text.substr(word_begin, at - word_begin));
      // The next word starts after this scalar; a run of white space adds no empty words, because
      // at equals word_begin at each further space.
      word_begin = at + step.length;
    }
    at += step.length;
  }
  if (at > word_begin) words.push_back(text.substr(word_begin));
  return words;
}

bool is_host_name(std::string_view name) {
  constexpr std::string_view kHost = "host";
  // Case is folded for ASCII letters only, so "HOST" and "Host" both match.
  if (name.size() != kHost.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kHost[i]) return false;
  }
  return true;
}

// The value of the one Host line among `headers`, or nothing when there is none or more than one.
std::optional<std::string_view> single_host(std::span<const std::string_view> headers) {
  std::optional<std::string_view> host;
  for (const std::string_view line : headers) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !is_host_name(line.substr(0, colon))) continue;
    // A second Host line makes the head ambiguous, so no host is reported at all.
    if (host) return std::nullopt;
    host = runtime::trim_white_space(line.substr(colon + 1));
  }
  return host;
}

bool has_control_character(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const runtime::Utf8Step step = runtime::utf8_decode_first(text.substr(at));
    // Rejects C0 controls, DEL and the C1 range, judged on decoded scalars rather than bytes.
    if (step.scalar <= 0x1F || (step.scalar >= 0x7F && step.scalar <= 0x9F)) return true;
    at += step.length;
  }
  return false;
}

CallbackOutcome judge_query(std::string_view query) {
  const std::vector<url::FormField> pairs = url::form_urlencoded_parse(query);
  for (const url::FormField& pair : pairs) {
    // An error field wins even when a code is present too.
    if (pair.name == "error" || pair.name == "error_code") return CallbackRefused{};
  }
  const url::FormField* code = nullptr;
  for (const url::FormField& pair : pairs) {
    if (pair.name != "code") continue;
    // Two code fields are not a usable callback.
    if (code != nullptr) return CallbackNotFound{};
    code = &pair;
  }
  if (code == nullptr || code->value.empty() || code->value.size() > kMaxAuthorizationCode ||
      has_control_character(code->value)) {
    return CallbackNotFound{};
  }
  return CallbackReceived{code->value};
}

}  // namespace

CallbackOutcome judge_callback_request(std::string_view head, std::string_view loopback_address,
                                       std::string_view callback_path) {
  if (head.size() > kMaxCallbackHead || !runtime::utf8_is_valid(head) ||
      head.find(kHeadEnd) == std::string_view::npos) {
    return CallbackNotFound{};
  }
  const std::vector<std::string_view> lines = split_lines(head);
  // lines is never empty, since split_lines always pushes at least one piece.
  const std::vector<std::string_view> request_line = split_words(lines.front());
  if (request_line.size() != 3 || request_line[0] != "GET" || request_line[2] != "HTTP/1.1" ||
      !request_line[1].starts_with('/')) {
    return CallbackNotFound{};
  }
  std::size_t header_end = 1;
  while (header_end < lines.size() && !lines[header_end].empty()) ++header_end;
  const auto host =
      single_host(std::span<const std::string_view>(lines).subspan(1, header_end - 1));
  if (!host || *host != loopback_address) return CallbackNotFound{};

  // The target is parsed under the expected authority, so the path compared is the resolved
  // pathname, not the raw target text.
  const auto target =
      url::parse("http://" + std::string(loopback_address) + std::string(request_line[1]));
  if (!target || target->pathname() != callback_path || target->has_fragment()) {
    return CallbackNotFound{};
  }
  const std::string_view search = target->search();  // "?" and the query, or empty
  // Drops the leading "?" before the query is parsed.
  return judge_query(search.empty() ? search : search.substr(1));
}

}  // namespace orvane::account
