/*
 * Installs the pending update. The order is: take the updates lock, copy the pending offer, check
 * its version and age, require the install port, and confirm with a fresh backend check. Then it
 * takes the account lock, pauses delivery, hides the placement, emits the event, downloads with
 * paced progress, verifies, installs, drops the offer and restarts. Any failure returns a text and
 * frees both locks as their guards leave scope. The offer is dropped only on a version or age
 * mismatch, a changed confirmation or success.
 */
#include "desktop/updates/update_install.h"

#include <limits>

#include "desktop/updates/progress_pacer.h"
#include "desktop/updates/update_check.h"
#include "desktop/updates/update_texts.h"
#include "platform/runtime/failure.h"

namespace orvane::updates {
namespace {

using Answer = std::expected<nlohmann::json, std::string>;

using runtime::fail;

void drop_pending(shell::AppState& state) {
  state.updates.pending.with([](auto& pending) { pending.reset(); });
}

// Notes are not compared, so a change in notes alone still lets the install proceed.
bool same_offer(const updater::Offer& a, const updater::Offer& b) {
  return a.version == b.version && a.url == b.url && a.signature == b.signature;
}

}  // namespace

asio::awaitable<Answer> install_update(std::shared_ptr<shell::AppState> state,
                                       const UpdateSettings& settings, std::string version,
                                       ProgressSink progress) {
  auto held = state->updates.lock.try_lock();
  if (!held) co_return fail(kAlreadyRunning);
  // A copy, so the offer stays usable here whatever happens to the slot later.
  auto pending = state->updates.pending.with([](auto& slot) { return slot; });
  if (!pending) co_return fail(kCheckFirst);
  // The comparison is strict: an offer exactly kOfferLifetime old still passes.
  if (version != pending->offer.version ||
      state->clock.now() - pending->checked_at > kOfferLifetime) {
    drop_pending(*state);
    co_return fail(kCheckExpired);
  }

  // A copy that runs from no install tree has nowhere to install to: it refuses here, before
  // delivery is paused or anything downloaded.
  if (!settings.ports.install) co_return fail(shell::kGenericFailure);
  // The two updaters differ only in request time-out: 20 s to confirm, 120 s to download.
  auto confirming = set_up_updater(*state, settings, kConfirmRequestTimeout);
  auto downloading = set_up_updater(*state, settings, kCheckRequestTimeout);
  if (!confirming || !downloading) co_return fail(shell::kGenericFailure);
  auto confirmed = co_await confirming->check();
  if (!confirmed) co_return fail(kConfirmFailed);
  if (!*confirmed || !same_offer(**confirmed, pending->offer)) {
    drop_pending(*state);
    co_return fail(kNoLongerOffered);
  }

  // This awaits rather than tries, so it waits for other account work, and it is held until
  // return.
  auto account = co_await state->account_lock.lock();
  if (auto paused = settings.ports.pause_delivery(state); !paused) {
    co_return std::unexpected(paused.error());
  }
  if (!co_await settings.ports.hide_on_main(state)) co_return fail(shell::kGenericFailure);
  settings.ports.emit_engine_event(*state, "Ads paused.", {{"reason", "update"}});

  std::uint64_t downloaded = 0;
  ProgressPacer pacer;
  runtime::Clock& clock = state->clock;
  // downloaded saturates instead of wrapping: at max - 10 a chunk of 20 gives max.
  auto on_chunk = [&](std::size_t chunk, std::optional<std::uint64_t> total) {
    downloaded = chunk > std::numeric_limits<std::uint64_t>::max() - downloaded
                     ? std::numeric_limits<std::uint64_t>::max()
                     : downloaded + chunk;
    // A message is sent only when the pacer reports the current time as due.
    if (!pacer.due(clock.now())) return;
    progress({{"downloaded", downloaded},
              {"stage", "downloading"},
              {"total", total ? nlohmann::json(*total) : nlohmann::json(nullptr)}});
  };
  auto package = co_await downloading->download(pending->offer, on_chunk);
  if (!package) co_return fail(kDownloadFailed);
  // The downloaded bytes are checked against the offer's signature before anything is installed.
  if (!downloading->verify(*package, pending->offer)) co_return fail(kDownloadFailed);
  progress({{"stage", "installing"}});
  if (!settings.ports.install(*package, pending->offer.version)) co_return fail(kInstallFailed);

  // Reached only after the install port succeeded.
  drop_pending(*state);
  settings.ports.restart();
  // The restart replaces the process; until then nothing answers and both locks stay held.
  co_await clock.sleep_until(runtime::Instant::max());
  // Reached only if the sleep ends.
  co_return fail(shell::kGenericFailure);
}

}  // namespace orvane::updates
