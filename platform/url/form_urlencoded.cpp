// application/x-www-form-urlencoded, UTF-8 only.
#include <algorithm>
#include <ranges>

#include "platform/runtime/utf8.h"
#include "platform/url/percent_encode.h"
#include "platform/url/url.h"
#include "platform/url/utf8.h"

namespace orvane::url {
namespace {

void append_form_encoded(std::string& out, std::string_view text) {
  for (char c : runtime::utf8_replace_invalid(text)) {
    if (c == ' ') {
      out += '+';
    } else {
      detail::append_encoded(out, static_cast<unsigned char>(c), detail::EncodeSet::form);
    }
  }
}

std::string form_decode(std::string_view text) {
  std::string spaced(text);
  std::ranges::replace(spaced, '+', ' ');
  return runtime::utf8_replace_invalid(detail::percent_decode(spaced));
}

}  // namespace

std::string form_urlencoded_serialize(std::span<const FormField> fields) {
  std::string out;
  for (const FormField& field : fields) {
    if (!out.empty()) out += '&';
    append_form_encoded(out, field.name);
    out += '=';
    append_form_encoded(out, field.value);
  }
  return out;
}

std::vector<FormField> form_urlencoded_parse(std::string_view text) {
  std::vector<FormField> fields;
  for (auto piece : std::views::split(text, '&')) {
    const std::string_view sequence(piece.begin(), piece.end());
    if (sequence.empty()) continue;
    const std::size_t equals = sequence.find('=');
    const std::string_view name = sequence.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : sequence.substr(equals + 1);
    fields.push_back({form_decode(name), form_decode(value)});
  }
  return fields;
}

}  // namespace orvane::url
