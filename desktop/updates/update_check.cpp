/*
 * Runs the update check. check_for_update takes the updates lock and clears any pending offer. It
 * builds an updater from the configuration's updater section and runs its check within
 * kCheckDeadline. A found offer that was not rolled back must have a package URL that the address
 * rule accepts against the first configured endpoint. It is then stored with the check time as the
 * pending offer that install_update reads later. A JSON null answer means there is no update.
 */
#include "desktop/updates/update_check.h"

#include "desktop/updates/package_address.h"
#include "desktop/updates/update_texts.h"
#include "platform/json/parse.h"
#include "platform/runtime/failure.h"
#include "platform/runtime/utf8.h"

namespace orvane::updates {
namespace {

using Answer = std::expected<nlohmann::json, std::string>;

using runtime::fail;

// The first of "plugins" → "updater" → "endpoints", parsed.
std::expected<url::Url, std::string_view> update_endpoint(std::string_view config_text) {
  // Text that does not parse answers the generic failure. A missing or non-object level, or an
  // endpoints value that is not a non-empty array with a string first, answers kMissingEndpoint.
  // For example, {"plugins":{"updater":{"endpoints":[]}}} gives kMissingEndpoint.
  auto document = json::parse(config_text);
  if (!document) return std::unexpected(shell::kGenericFailure);
  const nlohmann::json* endpoints = nullptr;
  if (document->is_object()) {
    auto plugins = document->find("plugins");
    if (plugins != document->end() && plugins->is_object()) {
      auto updater = plugins->find("updater");
      if (updater != plugins->end() && updater->is_object()) {
        auto found = updater->find("endpoints");
        if (found != updater->end()) endpoints = &*found;
      }
    }
  }
  if (endpoints == nullptr || !endpoints->is_array() || endpoints->empty() ||
      !endpoints->front().is_string()) {
    return std::unexpected(kMissingEndpoint);
  }
  auto parsed = url::parse(endpoints->front().get_ref<const std::string&>());
  // Only a first endpoint that is not a parsable URL gets the generic failure.
  if (!parsed) return std::unexpected(shell::kGenericFailure);
  return std::move(*parsed);
}

}  // namespace

std::expected<updater::Updater, std::string> set_up_updater(shell::AppState& state,
                                                            const UpdateSettings& settings,
                                                            runtime::Duration timeout) {
  auto section = updater::read_updater_section(settings.config_text);
  // The section's own error text is returned here, though check_for_update answers the generic
  // text for any failure.
  if (!section) return std::unexpected(section.error());
  return updater::Updater::create(*state.backend_client, *section,
                                  {.running_version = settings.running_version,
                                   .timeout = timeout,
                                   .connect_port = settings.connect_port});
}

asio::awaitable<Answer> check_for_update(std::shared_ptr<shell::AppState> state,
                                         const UpdateSettings& settings) {
  // The guard lives for the whole coroutine, so a check or install started meanwhile gets
  // kAlreadyRunning.
  auto held = state->updates.lock.try_lock();
  if (!held) co_return fail(kAlreadyRunning);
  // Cleared first, so a failure, a time-out or a null answer leaves no offer to install.
  state->updates.pending.with([](auto& pending) { pending.reset(); });

  auto updater = set_up_updater(*state, settings, kCheckRequestTimeout);
  if (!updater) co_return fail(shell::kGenericFailure);
  // The result is handed out through a reference: g++ 12 draws a false mismatched-new-delete
  // warning for with_timeout over the offer's type.
  std::expected<std::optional<updater::Offer>, std::string> checked = std::nullopt;
  auto checking = [&]() -> asio::awaitable<void> { checked = co_await updater->check(); };
  // False means kCheckDeadline (20 s) passed before the check finished, whatever the 120 s request
  // time-out allows.
  if (!co_await runtime::with_timeout(state->clock, kCheckDeadline, checking())) {
    co_return fail(kCheckTimedOut);
  }
  if (!checked) co_return fail(kCheckFailed);
  // A version that failed its start here and was rolled back is not offered again.
  const auto& rolled_back = settings.ports.rolled_back;
  // rolled_back may be empty and is called only when set; a rolled-back version answers null, as
  // if nothing were offered.
  if (!*checked || (rolled_back && rolled_back((*checked)->version))) {
    co_return nlohmann::json(nullptr);
  }
  updater::Offer& offer = **checked;

  auto endpoint = update_endpoint(settings.config_text);
  if (!endpoint) co_return fail(endpoint.error());
  auto package = url::parse(offer.url);
  // A URL that does not parse and one the rule refuses both answer kAddressRefused, and no offer
  // is stored.
  if (!package || !package_address_allowed(*package, *endpoint, offer.version)) {
    co_return fail(kAddressRefused);
  }

  // Notes are cut to kNotesScalars (5000) Unicode scalars, and missing notes become "". The answer
  // is built before the offer is moved into the slot below.
  nlohmann::json answer = {
      {"notes", std::string(runtime::utf8_cut(offer.notes.value_or(""), kNotesScalars))},
      {"version", offer.version}};
  // checked_at records this time; install_update measures kOfferLifetime from it.
  const runtime::Instant now = state->clock.now();
  state->updates.pending.with([&](auto& pending) {
    pending = shell::PendingUpdate{std::move(offer), now};
  });
  co_return answer;
}

}  // namespace orvane::updates
