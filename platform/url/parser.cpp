// The basic URL parser's state machine, without state overrides (nothing here edits a URL in
// place). It walks UTF-8 bytes: every decision is on ASCII, and each byte of a non-ASCII code
// point is percent-encoded, which is what encoding the code point would give.
#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/runtime/utf8.h"
#include "platform/url/host.h"
#include "platform/url/percent_encode.h"
#include "platform/url/record.h"
#include "platform/url/utf8.h"

namespace orvane::url {
namespace {

using detail::EncodeSet;
using detail::Host;
using detail::Record;

// Bytes are passed as unsigned char values 0 to 255, so -1 can never be mistaken for input.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Two bytes, an ASCII letter followed by ':' or '|'; "C|" counts, and in_path later rewrites it to
// "C:".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The drive letter must be the whole text or be followed by a delimiter: "C:/x" and "C:" match,
// "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// Only a is lowered, so b must already be lowercase; "%2E" matches "%2e".
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != b[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_case(s, "%2e");
}

// Any mix of '.' and "%2e" in either case: ".%2E", "%2e." and "%2E%2e" all count as "..".
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// Paths are stored as "/seg/seg", so the leading slash is dropped and the text up to the next
// slash is returned: "/C:/x" gives "C:", and "" gives "".
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

// Ill-formed UTF-8 read as U+FFFD, leading and trailing C0 controls and spaces cut, and every
// tab and newline removed.
std::string prepare_input(std::string_view raw) {
  // The ASCII-only trimming and removal below do not change how the remaining UTF-8 is decoded,
  // because every byte of a multi-byte sequence is 0x80 or above.
  std::string repaired;
  std::string_view text = raw;
  if (!runtime::utf8_is_valid(raw)) {
    repaired = runtime::utf8_replace_invalid(raw);
    text = repaired;
  }
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  text = text.substr(begin, end - begin);
  const auto is_tab_or_newline = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  // When there is no tab or newline to remove, the trimmed text is copied once and returned.
  if (std::ranges::none_of(text, is_tab_or_newline)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!is_tab_or_newline(c)) out += c;
  }
  return out;
}

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// Reads one byte per step from input_ at p_. A state that has to see the same byte again
// decrements p_ before the loop in run increments it, and take_until lets a state consume a whole
// run of bytes in one step.
class Parser {
 public:
  // base may be null, and the states that read it check for that first.
  Parser(std::string input, const Record* base) : input_(std::move(input)), base_(base) {}

  std::optional<Record> run();

 private:
  // One step of the machine at `p_`; false is failure.
  bool step(int c);

  // special_ always follows the current scheme, because every scheme change goes through here.
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = detail::is_special_scheme(url_.scheme);
  }
  // A backslash ends the authority only for special schemes.
  bool is_end_of_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }
  // Looks at the byte after the pointer, not at the current one.
  bool remaining_starts_with(char c) const {
    return static_cast<std::size_t>(p_ + 1) < input_.size() && input_[p_ + 1] == c;
  }
  std::string_view from_pointer() const {
    return std::string_view(input_).substr(static_cast<std::size_t>(p_));
  }
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  void start_query() {
    url_.query.emplace();
    state_ = State::query;
  }
  void start_fragment() {
    url_.fragment.emplace();
    state_ = State::fragment;
  }
  // The bytes from the pointer up to the first stop (or the end), which the current state
  // treats alike; the pointer moves to the last of them.
  template <typename IsStop>
  std::string_view take_until(IsStop is_stop) {
    const std::string_view rest = from_pointer();
    std::size_t length = 0;
    while (length < rest.size() && !is_stop(rest[length])) ++length;
    // The loop in run adds one, so p_ ends up right after the run. When the run is empty, p_ moves
    // back one and the same byte is read again by the next step.
    p_ += static_cast<std::ptrdiff_t>(length) - 1;
    return rest.substr(0, length);
  }
  void shorten_path();
  bool parse_port();

  bool in_scheme_start(int c);
  bool in_scheme(int c);
  bool in_no_scheme(int c);
  void in_relative(int c);
  void in_relative_slash(int c);
  bool in_authority(int c);
  bool in_host(int c);
  bool in_port(int c);
  void in_file(int c);
  void in_file_slash(int c);
  bool in_file_host(int c);
  void in_path_start(int c);
  void in_path(int c);
  void in_opaque_path(int c);
  void in_query(int c);

  std::string input_;
  const Record* base_;
  Record url_;
  bool special_ = false;
  State state_ = State::scheme_start;
  std::string buffer_;
  // Signed because states rewind it to -1 or by a whole buffer's length before run increments it.
  std::ptrdiff_t p_ = 0;
  // Set by the first '@'; a later '@' makes the earlier one part of the credentials.
  bool at_sign_seen_ = false;
  // True while inside "[...]", so that the colons of an IPv6 address are not taken as the port
  // separator.
  bool inside_brackets_ = false;
  // Set by the first ':' in the credentials; every byte after it goes to the password.
  bool password_token_seen_ = false;
};

// After the end of input, each state still gets a kEof step. A state that rewinds on kEof pulls p_
// back below size, so the loop goes on and kEof reaches the next state too, until a state leaves
// p_ at the end.
std::optional<Record> Parser::run() {
  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  for (p_ = 0;; ++p_) {
    const int c = p_ >= 0 && p_ < size ? static_cast<unsigned char>(input_[p_]) : kEof;
    if (!step(c)) return std::nullopt;
    // The kEof step has run and has not rewound the pointer, so parsing is complete.
    if (p_ >= size) break;
  }
  return std::move(url_);
}

bool Parser::step(int c) {
  switch (state_) {
    case State::scheme_start:
      return in_scheme_start(c);
    case State::scheme:
      return in_scheme(c);
    case State::no_scheme:
      return in_no_scheme(c);
    case State::special_relative_or_authority:
      // Two slashes after a scheme that matches the base's begin an authority; anything else is
      // resolved against the base.
      if (c == '/' && remaining_starts_with('/')) {
        state_ = State::special_authority_ignore_slashes;
        ++p_;
      } else {
        state_ = State::relative;
        --p_;
      }
      return true;
    case State::path_or_authority:
      if (c == '/') {
        state_ = State::authority;
      } else {
        state_ = State::path;
        --p_;
      }
      return true;
    case State::relative:
      in_relative(c);
      return true;
    case State::relative_slash:
      in_relative_slash(c);
      return true;
    case State::special_authority_slashes:
      state_ = State::special_authority_ignore_slashes;
      // Skips the second slash when both are present. Otherwise the byte is reread, and
      // special_authority_ignore_slashes then accepts it whether it is a slash or not.
      if (c == '/' && remaining_starts_with('/')) {
        ++p_;
      } else {
        --p_;
      }
      return true;
    case State::special_authority_ignore_slashes:
      // Any number of slashes and backslashes is skipped: "http:\\\\//host" still reaches the
      // authority.
      if (c != '/' && c != '\\') {
        state_ = State::authority;
        --p_;
      }
      return true;
    case State::authority:
      return in_authority(c);
    case State::host:
      return in_host(c);
    case State::port:
      return in_port(c);
    case State::file:
      in_file(c);
      return true;
    case State::file_slash:
      in_file_slash(c);
      return true;
    case State::file_host:
      return in_file_host(c);
    case State::path_start:
      in_path_start(c);
      return true;
    case State::path:
      in_path(c);
      return true;
    case State::opaque_path:
      in_opaque_path(c);
      return true;
    case State::query:
      in_query(c);
      return true;
    case State::fragment:
      if (c != kEof)
        append_encoded(*url_.fragment, take_until([](char) { return false; }), EncodeSet::fragment);
      return true;
  }
  // Only reached for a value outside the enumerators.
  return false;
}

bool Parser::in_scheme_start(int c) {
  if (is_alpha(c)) {
    buffer_ += to_lower(c);
    state_ = State::scheme;
  } else {
    state_ = State::no_scheme;
    // The byte is reread in no_scheme, which resolves the input against the base.
    --p_;
  }
  return true;
}

bool Parser::in_scheme(int c) {
  if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
    buffer_ += to_lower(c);
    return true;
  }
  if (c != ':') {
    // Not a scheme after all: start over, reading the input as relative.
    buffer_.clear();
    state_ = State::no_scheme;
    // The loop increments p_ to 0, so parsing restarts from the first byte. "a b" or "1:x" end up
    // here.
    p_ = -1;
    return true;
  }
  set_scheme(std::move(buffer_));
  buffer_.clear();
  if (url_.scheme == "file") {
    state_ = State::file;
  } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
    state_ = State::special_relative_or_authority;
  } else if (special_) {
    state_ = State::special_authority_slashes;
  } else if (remaining_starts_with('/')) {
    state_ = State::path_or_authority;
    // Skips the slash so that path_or_authority looks at the byte after it.
    ++p_;
  } else {
    // A non-special scheme with no slash after the colon, such as "mailto:x", gets an opaque path.
    url_.opaque_path = true;
    state_ = State::opaque_path;
  }
  return true;
}

bool Parser::in_no_scheme(int c) {
  // Without a base there is nothing to resolve against. With an opaque base, only a fragment-only
  // input such as "#x" can be resolved.
  if (base_ == nullptr || (base_->opaque_path && c != '#')) return false;
  if (base_->opaque_path) {
    set_scheme(base_->scheme);
    url_.path = base_->path;
    url_.opaque_path = true;
    url_.query = base_->query;
    start_fragment();
  } else {
    state_ = base_->scheme == "file" ? State::file : State::relative;
    --p_;
  }
  return true;
}

void Parser::in_relative(int c) {
  set_scheme(base_->scheme);
  if (c == '/' || (special_ && c == '\\')) {
    state_ = State::relative_slash;
    return;
  }
  copy_authority_from_base();
  url_.path = base_->path;
  url_.query = base_->query;
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    // The last segment of the base path is dropped and the input is read as a new path: base path
    // "/a/b" with input "c" gives "/a", and the path state then appends "/c".
    url_.query.reset();
    shorten_path();
    state_ = State::path;
    --p_;
  }
}

void Parser::in_relative_slash(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::special_authority_ignore_slashes;
  } else if (c == '/') {
    state_ = State::authority;
  } else {
    copy_authority_from_base();
    state_ = State::path;
    --p_;
  }
}

bool Parser::in_authority(int c) {
  if (c == '@') {
    // "u@v@host" keeps the first '@' encoded: username "u%40v".
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    for (char b : buffer_) {
      // Only the first ':' separates username and password; later colons are encoded into the
      // password.
      if (b == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_encoded(password_token_seen_ ? url_.password : url_.username,
                     static_cast<unsigned char>(b), EncodeSet::userinfo);
    }
    buffer_.clear();
  } else if (is_end_of_authority(c)) {
    if (at_sign_seen_ && buffer_.empty()) return false;
    // Rewinds to the first byte of the buffered text so the host state reads it again. For
    // example, with the buffer at bytes 7 to 10 and '/' at 11, p_ becomes 6 and the next step
    // reads byte 7.
    p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::host;
  } else {
    // The bytes up to the next '@' or end of authority go into the buffer at once.
    buffer_ += take_until(
        [this](char b) { return b == '@' || is_end_of_authority(static_cast<unsigned char>(b)); });
  }
  return true;
}

bool Parser::in_host(int c) {
  // A colon outside brackets starts the port: "[::1]:80" keeps its inner colons.
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return false;
    std::optional<Host> host = detail::parse_host(buffer_, !special_);
    if (!host) return false;
    url_.host = std::move(host);
    buffer_.clear();
    state_ = State::port;
  } else if (is_end_of_authority(c)) {
    // The terminator is reread in path_start, which decides what follows the host.
    --p_;
    if (special_ && buffer_.empty()) return false;
    std::optional<Host> host = detail::parse_host(buffer_, !special_);
    if (!host) return false;
    url_.host = std::move(host);
    buffer_.clear();
    state_ = State::path_start;
  } else {
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    buffer_ += static_cast<char>(c);
    // The bytes up to the next one that matters here go in at once.
    ++p_;
    buffer_ += take_until([this](char b) {
      return b == ':' || b == '[' || b == ']' || is_end_of_authority(static_cast<unsigned char>(b));
    });
  }
  return true;
}

bool Parser::in_port(int c) {
  if (is_digit(c)) {
    buffer_ += static_cast<char>(c);
    return true;
  }
  // Any other byte, as in "h:8a", fails.
  if (!is_end_of_authority(c)) return false;
  // An empty port, as in "h:/", leaves the port unset.
  if (!buffer_.empty() && !parse_port()) return false;
  state_ = State::path_start;
  --p_;
  return true;
}

bool Parser::parse_port() {
  unsigned value = 0;
  for (char d : buffer_) {
    // Checked after each digit, so the value never goes past 655359 and cannot wrap. Leading zeros
    // are accepted: "08080" gives 8080.
    value = value * 10 + static_cast<unsigned>(d - '0');
    if (value > 65535) return false;
  }
  const auto port = static_cast<std::uint16_t>(value);
  if (port == detail::default_port(url_.scheme)) {
    url_.port.reset();
  } else {
    url_.port = port;
  }
  buffer_.clear();
  return true;
}

void Parser::in_file(int c) {
  set_scheme("file");
  url_.host = Host{HostKind::empty, ""};
  if (c == '/' || c == '\\') {
    state_ = State::file_slash;
    return;
  }
  // Without a file base, the input is a path of its own, and the host stays empty.
  if (base_ == nullptr || base_->scheme != "file") {
    state_ = State::path;
    --p_;
    return;
  }
  url_.host = base_->host;
  url_.path = base_->path;
  url_.query = base_->query;
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    url_.query.reset();
    // A drive letter in the input replaces the whole base path; otherwise the input is resolved
    // against the base path minus its last segment.
    if (starts_with_windows_drive_letter(from_pointer())) {
      url_.path.clear();
    } else {
      shorten_path();
    }
    state_ = State::path;
    --p_;
  }
}

void Parser::in_file_slash(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::file_host;
    return;
  }
  if (base_ != nullptr && base_->scheme == "file") {
    url_.host = base_->host;
    const std::string_view base_drive = first_segment(base_->path);
    if (!starts_with_windows_drive_letter(from_pointer()) &&
        is_normalized_windows_drive_letter(base_drive)) {
      url_.path += '/';
      url_.path += base_drive;
    }
  }
  state_ = State::path;
  --p_;
}

bool Parser::in_file_host(int c) {
  // Host bytes are collected one by one until a delimiter.
  if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
    buffer_ += static_cast<char>(c);
    return true;
  }
  --p_;
  // The buffer is kept for the path state, which sees the delimiter next and appends the letter as
  // a segment, normalised to "C:".
  if (is_windows_drive_letter(buffer_)) {
    // "file://C|/": the drive letter stays in the buffer and becomes the first segment.
    state_ = State::path;
    return true;
  }
  if (buffer_.empty()) {
    url_.host = Host{HostKind::empty, ""};
  } else {
    std::optional<Host> host = detail::parse_host(buffer_, false);
    if (!host) return false;
    if (host->text == "localhost") host = Host{HostKind::empty, ""};
    url_.host = std::move(host);
    buffer_.clear();
  }
  state_ = State::path_start;
  return true;
}

void Parser::in_path_start(int c) {
  if (special_) {
    state_ = State::path;
    // The path state adds a '/' before each segment, so a leading slash is consumed here to avoid
    // an empty first segment.
    if (c != '/' && c != '\\') --p_;
  } else if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    state_ = State::path;
    // Only '/' is consumed here, because a backslash is data in non-special paths.
    if (c != '/') --p_;
  }
}

void Parser::in_path(int c) {
  const bool slash = c == '/' || (special_ && c == '\\');
  if (!(slash || c == kEof || c == '?' || c == '#')) {
    const bool special = special_;
    const auto ends_segment = [special](char b) {
      return b == '/' || b == '?' || b == '#' || (special && b == '\\');
    };
    // Segment bytes are encoded with the path set as they are gathered, so a dot segment written
    // "%2e" is still recognised by the dot checks.
    append_encoded(buffer_, take_until(ends_segment), EncodeSet::path);
    return;
  }
  if (is_double_dot_segment(buffer_)) {
    shorten_path();
    // At the end of the path, ".." leaves a trailing slash: "/a/b/.." gives "/a/".
    if (!slash) url_.path += '/';
  } else if (is_single_dot_segment(buffer_)) {
    // A final "." leaves a trailing slash as well, and a "." followed by a slash adds nothing:
    // "/a/./b" gives "/a/b".
    if (!slash) url_.path += '/';
  } else {
    if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
      buffer_[1] = ':';
    }
    url_.path += '/';
    url_.path += buffer_;
  }
  buffer_.clear();
  if (c == '?') start_query();
  if (c == '#') start_fragment();
}

void Parser::in_opaque_path(int c) {
  if (c == '?') {
    start_query();
  } else if (c == '#') {
    start_fragment();
  } else if (c == ' ') {
    // A space before the query or fragment is encoded, so the path cannot end in a space.
    url_.path += remaining_starts_with('?') || remaining_starts_with('#') ? "%20" : " ";
  } else if (c != kEof) {
    append_encoded(url_.path, static_cast<unsigned char>(c), EncodeSet::c0_control);
  }
}

void Parser::in_query(int c) {
  if (c == '#') {
    start_fragment();
  } else if (c != kEof) {
    // Special schemes also encode the apostrophe in queries.
    append_encoded(*url_.query, take_until([](char b) { return b == '#'; }),
                   special_ ? EncodeSet::special_query : EncodeSet::query);
  }
}

void Parser::shorten_path() {
  const std::string_view path = url_.path;
  const bool single_segment = !path.empty() && path.find('/', 1) == std::string_view::npos;
  // A path that is just a normalised drive letter, "/C:", is never shortened, so ".." cannot climb
  // above the drive.
  if (url_.scheme == "file" && single_segment &&
      is_normalized_windows_drive_letter(first_segment(path))) {
    return;
  }
  const std::size_t last = url_.path.rfind('/');
  // Removes the last segment and its slash: "/a/b" gives "/a" and "/a" gives "". An empty path
  // stays as it is.
  if (last != std::string::npos) url_.path.erase(last);
}

}  // namespace

std::optional<Url> parse(std::string_view input, const Url* base) {
  std::optional<Record> base_record;
  // The base is turned into a Record that lives until the parse is done, and the parser keeps a
  // pointer to it.
  if (base != nullptr) base_record = UrlBuilder::record_of(*base);
  std::optional<Record> record =
      Parser(prepare_input(input), base_record ? &*base_record : nullptr).run();
  if (!record) return std::nullopt;
  return UrlBuilder::build(*record);
}

}  // namespace orvane::url
