/*
 * Validates the token members and the lifetime of a token reply, turning every token failure into
 * the single kIncompleteCredentials text.
 */
#include "desktop/account/token_reply.h"

#include <algorithm>

namespace orvane::account {

std::expected<std::string, std::string> read_token_member(const nlohmann::json& reply,
                                                          std::string_view key) {
  auto incomplete = [] { return std::unexpected(std::string(kIncompleteCredentials)); };
  if (!reply.is_object()) return incomplete();
  auto member = reply.find(key);
  if (member == reply.end() || !member->is_string()) return incomplete();
  const auto& token = member->get_ref<const std::string&>();
  // An empty token or one longer than 16,384 bytes is rejected the same way as a missing one.
  if (token.empty() || token.size() > kMaxTokenBytes) return incomplete();
  return token;
}

std::uint64_t token_lifetime(const nlohmann::json& reply) {
  auto member = reply.find("expires_in");
  // Only an unsigned number counts, so negative, fractional or string values give 3,600.
  if (member == reply.end() || !member->is_number_unsigned()) return kDefaultTokenLifetimeSeconds;
  // Capped at a day: 90,000 becomes 86,400.
  return std::min(member->get<std::uint64_t>(), kMaxTokenLifetimeSeconds);
}

}  // namespace orvane::account
