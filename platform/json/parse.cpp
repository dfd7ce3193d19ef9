#include "platform/json/parse.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace orvane::json {
namespace {

using nlohmann::json;

// Builds the value from nlohmann's SAX events, refusing what its own DOM builder lets through.
// With `kept` given, a top-level object keeps only the members named there; the others are
// read past without being built or judged.
class StrictBuilder final : public nlohmann::json_sax<json> {
 public:
  explicit StrictBuilder(std::optional<std::span<const std::string_view>> kept = std::nullopt)
      : kept_(kept) {}

  json take() { return std::move(root_); }
  Error error() const { return error_; }

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  // Non-negative integers arrive as unsigned, so a signed zero was written "-0"; like other
  // signed zeros it is a floating-point value, which keeps it from reading as an unsigned.
  bool number_integer(std::int64_t value) override { return value == 0 ? put(-0.0) : put(value); }
  bool number_unsigned(std::uint64_t value) override { return put(value); }
  bool number_float(double value, const std::string&) override { return put(value); }
  bool string(std::string& value) override { return put(std::move(value)); }
  bool binary(binary_t&) override { return fail(path(), "binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(std::string& name) override {
    if (skipping_) return true;
    Frame& frame = frames_.back();
    if (kept_ && frames_.size() == 1 && frame.container->is_object() &&
        std::ranges::find(*kept_, name) == kept_->end()) {
      const bool repeated = !skipped_.insert(name).second;
      frame.key = std::move(name);
      skipping_ = true;
      return repeated ? fail(path(), "duplicate key") : true;
    }
    const bool repeated = frame.container->contains(name);
    frame.key = std::move(name);
    return repeated ? fail(path(), "duplicate key") : true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::json::exception&) override {
    // nlohmann's message quotes the input, which may hold secrets; say only where.
    return fail(path(), "invalid JSON at byte " + std::to_string(position));
  }

 private:
  struct Frame {
    json* container;
    std::optional<std::string> key;  // the member being read, in an object
  };

  json* next_slot() {
    if (frames_.empty()) return &root_;
    Frame& frame = frames_.back();
    if (frame.container->is_array()) {
      frame.container->push_back(nullptr);
      return &frame.container->back();
    }
    return &(*frame.container)[*frame.key];
  }

  bool put(json value) {
    if (skipping_) {
      skipping_ = skip_depth_ > 0;
      return true;
    }
    *next_slot() = std::move(value);
    return true;
  }

  bool open(json empty) {
    if (skipping_) {
      ++skip_depth_;
      return true;
    }
    if (frames_.size() == kMaxDepth) return fail(path(), "nested too deeply");
    json* slot = next_slot();
    *slot = std::move(empty);
    frames_.push_back({slot, {}});
    return true;
  }

  bool close() {
    if (skipping_) {
      skipping_ = --skip_depth_ > 0;
      return true;
    }
    frames_.pop_back();
    return true;
  }

  // Where the parser is: the member or element being read in each open container.
  std::string path() const {
    Error at{};
    for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
      if (frame->container->is_object()) {
        if (frame->key) at = at.in_member(*frame->key);
      } else if (!frame->container->empty()) {
        at = at.in_element(frame->container->size() - 1);
      }
    }
    return at.key;
  }

  bool fail(std::string key, std::string message) {
    error_ = {std::move(key), std::move(message)};
    return false;
  }

  json root_;
  std::vector<Frame> frames_;
  Error error_;
  std::optional<std::span<const std::string_view>> kept_;
  std::set<std::string, std::less<>> skipped_;  // the top-level names read past so far
  bool skipping_ = false;
  std::size_t skip_depth_ = 0;  // containers open inside the member read past
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

Result<nlohmann::json> parse_with(std::string_view text, StrictBuilder& builder) {
  if (text.starts_with(kByteOrderMark)) return std::unexpected(Error{"", "byte order mark"});
  // nlohmann's lexer takes a NUL byte for the end of the input and ignores what follows.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) {
    return std::unexpected(Error{"", "NUL at byte " + std::to_string(nul)});
  }
  try {
    if (!json::sax_parse(text.begin(), text.end(), &builder))
      return std::unexpected(builder.error());
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(Error{"", "invalid JSON"});
  }
  return builder.take();
}

}  // namespace

Result<nlohmann::json> parse(std::string_view text) {
  StrictBuilder builder;
  return parse_with(text, builder);
}

Result<nlohmann::json> parse_keeping(std::string_view text,
                                     std::span<const std::string_view> members) {
  StrictBuilder builder(members);
  return parse_with(text, builder);
}

}  // namespace orvane::json
