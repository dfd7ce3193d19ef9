// Any reply body of the authentication service, and any token's claims, are read without
// failing; what the factor commands would answer from them is always writable JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop/account/factors/auth_reading.h"
#include "desktop/account/factors/auth_request.h"
#include "desktop/account/factors/factor_list.h"
#include "desktop/account/factors/factor_replies.h"
#include "desktop/account/factors/security_status.h"
#include "desktop/account/token_reply.h"
#include "platform/json/parse.h"
#include "platform/json/write.h"
#include "platform/runtime/base64.h"

namespace {

using namespace orvane;

constexpr std::uint64_t kNow = 1'780'000'000;
const std::string kUser = "5b1c2f4e-8a7d-4c3b-9e6f-0a1b2c3d4e5f";
const std::string kSession = "0f9e8d7c-6b5a-4938-8271-605f4e3d2c1b";

void expect_writable(const nlohmann::json& answer) {
  if (!json::write(answer, json::Layout::compact)) std::abort();
}

void read_reply(const nlohmann::json& body, std::uint16_t status) {
  if (auto list = account::read_user_record(body)) {
    if (list->user_id.size() != 36 || !list->factors.is_array()) std::abort();
    expect_writable(list->factors);
  }
  if (auto enrolled = account::enrolment_reply(body)) expect_writable(*enrolled);
  if (auto challenge = account::challenge_reply(body, kNow)) expect_writable(*challenge);
  (void)account::validate_security_status(body, kNow);
  (void)account::map_auth_response_error(status, body);
  (void)account::action_error_text(body);
  for (std::string_view key : {"access_token", "refresh_token"}) {
    if (auto token = account::read_token_member(body, key)) {
      if (token->empty() || token->size() > account::kMaxTokenBytes) std::abort();
    }
  }
  if (account::token_lifetime(body) > account::kMaxTokenLifetimeSeconds) std::abort();
}

void read_claims(const std::string& token) {
  if (auto claims = account::parse_token_claims(token)) {
    (void)account::read_uuid_member(*claims, "sub");
    (void)account::read_uuid_member(*claims, "session_id");
  }
  (void)account::check_new_token(token, kUser, kSession);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the status the body came with; the rest is the body.
  const std::uint16_t status = static_cast<std::uint16_t>(100 + data[0] * 2);
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  if (auto value = json::parse(body)) read_reply(*value, status);
  // The same bytes as a whole token, and as the claims inside one.
  read_claims(std::string(body));
  read_claims("header." + runtime::base64url_encode(body) + ".signature");
  return 0;
}
