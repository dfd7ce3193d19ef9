/*
 * Turns a Session into compact JSON and reads it back from either an object or a four-element
 * array. read_session_text parses while keeping only the four keys. from_object then looks each
 * value up by name, and from_array takes them by position. Both hand an array of pointers to
 * from_values, which type-checks the values in kKeys order and ties any error to a member name or
 * an element index.
 */
#include "desktop/account/session_text.h"

#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/json/object_reader.h"
#include "platform/json/parse.h"
#include "platform/json/read.h"
#include "platform/json/write.h"

namespace orvane::account {

namespace {

// The order matters: it is the array form's positional order and the order in which from_values
// reads the values.
constexpr std::array<std::string_view, 4> kKeys = {"access_token", "refresh_token", "expires_at",
                                                   "project_url"};

// The four values in declared order; `in_array` says how an error names its place.
json::Result<Session> from_values(const std::array<const nlohmann::json*, 4>& values,
                                  bool in_array) {
  // For example, a bad expires_at is reported at element 2 in the array form and at member
  // "expires_at" in the object form.
  auto place = [&](std::size_t i, const json::Error& error) {
    return std::unexpected(in_array ? error.in_element(i) : error.in_member(kKeys[i]));
  };
  auto access_token = json::read<std::string>(*values[0]);
  if (!access_token) return place(0, access_token.error());
  auto refresh_token = json::read<std::string>(*values[1]);
  if (!refresh_token) return place(1, refresh_token.error());
  // Reading expires_at as std::uint64_t is what limits it to the range 0 to 2^64 - 1.
  auto expires_at = json::read<std::uint64_t>(*values[2]);
  if (!expires_at) return place(2, expires_at.error());
  auto project_url = json::read<std::string>(*values[3]);
  if (!project_url) return place(3, project_url.error());
  return Session{std::move(*access_token), std::move(*refresh_token), *expires_at,
                 std::move(*project_url)};
}

json::Result<Session> from_object(const nlohmann::json& value) {
  auto reader = json::ObjectReader::open(value);
  if (!reader) return std::unexpected(reader.error());
  std::array<const nlohmann::json*, 4> values{};
  // Keys are looked up in kKeys order, so when several are missing the first of them is the one
  // reported.
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    values[i] = reader->find(kKeys[i]);
    if (values[i] == nullptr) {
      return std::unexpected(json::Error{std::string(kKeys[i]), "is required"});
    }
  }
  return from_values(values, false);
}

json::Result<Session> from_array(const nlohmann::json& value) {
  // An array of any other length, including an empty one, is rejected here; the value[i] accesses
  // below rely on this check.
  if (value.size() != kKeys.size()) {
    return std::unexpected(json::Error{"", "must hold exactly four values"});
  }
  std::array<const nlohmann::json*, 4> values{};
  for (std::size_t i = 0; i < kKeys.size(); ++i) values[i] = &value[i];
  return from_values(values, true);
}

}  // namespace

std::expected<std::string, std::string> write_session_text(const Session& session) {
  // ordered_json keeps insertion order, so the keys come out in the order written here, which
  // matches kKeys.
  nlohmann::ordered_json text;
  text["access_token"] = session.access_token;
  text["refresh_token"] = session.refresh_token;
  text["expires_at"] = session.expires_at;
  text["project_url"] = session.project_url;
  return json::write(text, json::Layout::compact);
}

json::Result<Session> read_session_text(std::string_view text) {
  // Keys other than the four are skipped with their values, whatever those hold.
  auto value = json::parse_keeping(text, kKeys);
  if (!value) return std::unexpected(value.error());
  if (value->is_object()) return from_object(*value);
  if (value->is_array()) return from_array(*value);
  // A bare string, number or null is not a session in either form.
  return std::unexpected(json::Error{"", "must be an object or an array"});
}

}  // namespace orvane::account
