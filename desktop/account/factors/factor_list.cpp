/*
 * Turns the service's user record into a FactorList. read_user_record reads the user id and skips
 * elements that are not TOTP factors. It rebuilds each TOTP element through factor_record and
 * fails the whole list on any unreadable one. fetch_factors fetches the record, factor_in_list
 * searches the result, and start_factor_command combines id normalisation, session refresh and
 * listing for the per-factor commands.
 */
#include "desktop/account/factors/factor_list.h"

#include "desktop/account/factors/auth_reading.h"
#include "desktop/account/factors/auth_request.h"
#include "desktop/account/factors/factor_texts.h"
#include "platform/runtime/uuid.h"

namespace orvane::account {
namespace {

using ListResult = std::expected<FactorList, std::string>;

std::unexpected<std::string> invalid_list() {
  return std::unexpected(std::string(kAuthInvalidResponse));
}

bool is_totp(const nlohmann::json& element) {
  if (!element.is_object()) return false;
  auto type = element.find("factor_type");
  // Elements that are not objects also count as "not TOTP", so they are skipped rather than
  // failing the list.
  return type != element.end() && type->is_string() && *type == "totp";
}

std::expected<nlohmann::json, std::string> factor_record(const nlohmann::json& element) {
  auto id = read_uuid_member(element, "id");
  if (!id) return std::unexpected(id.error());
  auto status = element.find("status");
  // Any status other than exactly "verified" or "unverified" fails the whole list.
  if (status == element.end() || !status->is_string() ||
      (*status != "verified" && *status != "unverified")) {
    return invalid_list();
  }
  nlohmann::json name = nullptr;
  // A missing or null friendly_name gives null. An empty string or a non-string fails instead.
  if (auto given = element.find("friendly_name"); given != element.end() && !given->is_null()) {
    if (!given->is_string()) return invalid_list();
    const auto& text = given->get_ref<const std::string&>();
    if (text.empty() || text.size() > kMaxFactorNameBytes) return invalid_list();
    name = text;
  }
  // The record is rebuilt with four keys, so other members sent by the service never pass through.
  nlohmann::json record = nlohmann::json::object();
  record["factor_type"] = "totp";
  record["friendly_name"] = std::move(name);
  record["id"] = std::move(*id);
  record["status"] = *status;
  return record;
}

}  // namespace

ListResult read_user_record(const nlohmann::json& user) {
  auto user_id = read_uuid_member(user, "id");
  if (!user_id) return std::unexpected(user_id.error());
  FactorList list{std::move(*user_id)};
  auto factors = user.find("factors");
  // A missing or null "factors" gives an empty list, but any other non-array value fails.
  if (factors == user.end() || factors->is_null()) return list;
  if (!factors->is_array()) return invalid_list();
  for (const auto& element : *factors) {
    if (!is_totp(element)) continue;
    auto record = factor_record(element);
    if (!record) return std::unexpected(record.error());
    list.factors.push_back(std::move(*record));
  }
  return list;
}

asio::awaitable<ListResult> fetch_factors(shell::AppState& state, std::string access_token) {
  AuthRequest request{.method = http::Method::get,
                      .path = "/auth/v1/user",
                      .access_token = std::move(access_token)};
  auto user = co_await send_auth_request_for_success(state, std::move(request));
  if (!user) co_return std::unexpected(user.error());
  co_return read_user_record(*user);
}

bool factor_in_list(const nlohmann::json& factors, std::string_view id) {
  if (!factors.is_array()) return false;
  for (const auto& element : factors) {
    if (!element.is_object()) continue;
    auto member = element.find("id");
    // The comparison is byte for byte against the lower-case hyphenated ids of the list, so
    // callers must first normalise the id, as start_factor_command does.
    if (member != element.end() && member->is_string() && *member == id) return true;
  }
  return false;
}

asio::awaitable<std::expected<FactorCommandStart, std::string>> start_factor_command(
    std::shared_ptr<shell::AppState> state, std::string_view factor_id) {
  // The id is read before any request, so a malformed id costs no refresh or fetch.
  auto uuid = runtime::Uuid::parse(factor_id);
  if (!uuid) co_return std::unexpected(std::string(kInvalidFactorId));
  std::string id = uuid->hyphenated();
  auto stamp = co_await refresh_session(state, std::nullopt);
  if (!stamp) co_return std::unexpected(std::move(stamp.error()));
  auto list = co_await fetch_factors(*state, stamp->access_token);
  if (!list) co_return std::unexpected(std::move(list.error()));
  co_return FactorCommandStart{std::move(id), std::move(*stamp), std::move(*list)};
}

}  // namespace orvane::account
