/*
 * Checks and reads values taken from authentication replies and tokens. Each reading failure
 * becomes kAuthInvalidResponse through invalid().
 */
#include "desktop/account/factors/auth_reading.h"

#include "desktop/account/epoch_seconds.h"
#include "desktop/account/factors/factor_texts.h"
#include "platform/json/parse.h"
#include "platform/json/read.h"
#include "platform/runtime/base64.h"
#include "platform/runtime/uuid.h"

namespace orvane::account {
namespace {

// This cap is applied before parsing, so an overlong text is refused without being parsed.
constexpr std::size_t kMaxUuidTextBytes = 64;

std::unexpected<std::string> invalid() {
  return std::unexpected(std::string(kAuthInvalidResponse));
}

}  // namespace

std::expected<nlohmann::json, std::string> parse_token_claims(std::string_view token) {
  auto first = token.find('.');
  if (first == std::string_view::npos) return invalid();
  std::string_view middle = token.substr(first + 1);
  // When there is no second ".", find gives npos and substr keeps the rest. For example, "a.b.c"
  // gives "b" and "a.b" gives "b".
  middle = middle.substr(0, middle.find('.'));
  auto bytes = runtime::base64url_decode(middle);
  // The cap is applied to the decoded bytes, after decoding.
  if (!bytes || bytes->size() > kMaxClaimsBytes) return invalid();
  auto claims =
      json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!claims) return invalid();
  return std::move(*claims);
}

std::expected<std::string, std::string> read_uuid_member(const nlohmann::json& value,
                                                         std::string_view name) {
  if (!value.is_object()) return invalid();
  auto member = value.find(name);
  if (member == value.end() || !member->is_string()) return invalid();
  const auto& text = member->get_ref<const std::string&>();
  if (text.empty() || text.size() > kMaxUuidTextBytes) return invalid();
  auto uuid = runtime::Uuid::parse(text);
  if (!uuid) return invalid();
  return uuid->hyphenated();
}

bool challenge_expiry_ok(const nlohmann::json& expires_at, std::uint64_t now) {
  auto at = json::read_unsigned(expires_at, 0, std::numeric_limits<std::uint64_t>::max());
  // With now = 1000, an expiry is accepted from 1001 to 87400. saturating_add keeps a huge `now`
  // from wrapping the upper bound.
  return at && *at > now && *at <= saturating_add(now, kMaxChallengeSeconds);
}

}  // namespace orvane::account
