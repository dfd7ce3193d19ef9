/*
 * Turns the authentication service's enrolment and challenge replies into the JSON a command
 * answers, and checks the claims of a newly issued access token. Every member is reached through
 * member_or_null, so a missing member or a reply that is no object reads as null and fails the
 * type test that follows instead of throwing. Each answer is a new object holding only members
 * that passed their checks, with ids in the form read_uuid_member returns. check_new_token decodes
 * the token with parse_token_claims and compares its claims with the caller's user and session
 * ids.
 */
#include "desktop/account/factors/factor_replies.h"

#include "desktop/account/factors/auth_reading.h"
#include "desktop/account/factors/factor_texts.h"
#include "platform/runtime/failure.h"

namespace orvane::account {
namespace {

using runtime::fail;

// The member, or null when there is none (or `object` is no object).
const nlohmann::json& member_or_null(const nlohmann::json& object, std::string_view name) {
  // A static null gives every caller a reference that outlives the call; returning a local or
  // temporary null here would leave a dangling reference.
  static const nlohmann::json kNull = nullptr;
  if (!object.is_object()) return kNull;
  auto member = object.find(name);
  return member == object.end() ? kNull : *member;
}

// Text of 1 to max_bytes bytes: with a limit of 1024, an empty string and a 1025-byte string both
// fail, and so does a number or a missing member.
bool is_text_of(const nlohmann::json& object, std::string_view name, std::size_t max_bytes) {
  const auto& member = member_or_null(object, name);
  if (!member.is_string()) return false;
  auto size = member.get_ref<const std::string&>().size();
  return size >= 1 && size <= max_bytes;
}

}  // namespace

std::expected<nlohmann::json, std::string> enrolment_reply(const nlohmann::json& reply) {
  // A missing "type" reads as null, which never equals "totp", so such a reply fails here.
  if (member_or_null(reply, "type") != "totp") return fail(kAuthInvalidResponse);
  auto id = read_uuid_member(reply, "id");
  if (!id) return fail(id.error());
  const auto& totp = member_or_null(reply, "totp");
  if (!is_text_of(totp, "qr_code", kMaxQrCodeBytes) ||
      !is_text_of(totp, "secret", kMaxSecretBytes)) {
    return fail(kAuthInvalidResponse);
  }
  // Only the three checked members are copied, so any other member in the reply never reaches the
  // answer.
  nlohmann::json answer = nlohmann::json::object();
  answer["id"] = std::move(*id);
  answer["totp"]["qr_code"] = member_or_null(totp, "qr_code");
  answer["totp"]["secret"] = member_or_null(totp, "secret");
  return answer;
}

std::expected<nlohmann::json, std::string> challenge_reply(const nlohmann::json& reply,
                                                           std::uint64_t now) {
  auto id = read_uuid_member(reply, "id");
  if (!id) return fail(id.error());
  const auto& expires_at = member_or_null(reply, "expires_at");
  // expires_at goes to challenge_expiry_ok even when it is missing; a null expiry fails there.
  if (!challenge_expiry_ok(expires_at, now)) return fail(kAuthInvalidResponse);
  nlohmann::json answer = nlohmann::json::object();
  answer["expires_at"] = expires_at;
  answer["id"] = std::move(*id);
  return answer;
}

std::expected<void, std::string> check_new_token(const std::string& access_token,
                                                 const std::string& user_id,
                                                 const std::string& session_id) {
  auto claims = parse_token_claims(access_token);
  if (!claims) return fail(claims.error());
  auto sub = read_uuid_member(*claims, "sub");
  // A missing or unreadable "sub" counts as another person's token and asks for reauthentication,
  // whereas an unreadable "session_id" below passes on read_uuid_member's own error.
  if (!sub || *sub != user_id) return fail(kReauthenticationRequiredCode);
  auto session = read_uuid_member(*claims, "session_id");
  if (!session) return fail(session.error());
  if (*session != session_id) return fail(kReauthenticationRequiredCode);
  auto aal = claims->find("aal");
  // Only the exact string "aal2" passes; a missing claim, a number or any other level asks for
  // reauthentication.
  if (aal == claims->end() || !aal->is_string() || *aal != "aal2") {
    return fail(kReauthenticationRequiredCode);
  }
  return {};
}

}  // namespace orvane::account
