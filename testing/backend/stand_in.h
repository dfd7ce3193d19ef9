// The stand-in backend for native tests: starts testing/backend/server.mjs on a free port of
// 127.0.0.1 with a fresh test CA, gives its base URL and CA, talks to its control routes
// (blocking calls from the test's thread, over the application's own HTTP client on a thread
// of the fixture's) and stops it.
//
//   auto backend = StandIn::start();
//   ASSERT_TRUE(backend) << backend.error();
//   auto config = (*backend)->config();   // base URL, publishable key, CA as extra root
//   auto tokens = (*backend)->create_session();
//   (*backend)->queue_fault({{"route", "/auth/v1/token"}, {"hang", true}});
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http/backend_config.h"
#include "platform/http/client.h"
#include "platform/runtime/real_clock.h"
#include "platform/runtime/workers.h"

namespace orvane::test_backend {

template <class T>
using Result = std::expected<T, std::string>;

// What POST /__control/session gives: a new server session's first tokens.
struct SessionTokens {
  std::string user_id;
  std::string session_id;
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;
  std::int64_t expires_at = 0;
};

// The routes faults are queued for and log entries are filed under.
inline constexpr std::string_view kTokenRoute = "/auth/v1/token";
inline constexpr std::string_view kUserRoute = "/auth/v1/user";
inline constexpr std::string_view kLogoutRoute = "/auth/v1/logout";
inline constexpr std::string_view kActionRoute = "/functions/v1/api";
inline constexpr std::string_view kCreativesRoute = "/storage/v1/object/sign/creatives/";
inline constexpr std::string_view kSettingsRoute = "/auth/v1/settings";
inline constexpr std::string_view kAuthorizeRoute = "/auth/v1/authorize";
inline constexpr std::string_view kUpdateManifestRoute = "/functions/v1/desktop-update";
inline constexpr std::string_view kReleasesRoute = "/storage/v1/object/public/desktop-releases/";

// How the default replies of the delivery actions go (testing/backend/routes/delivery.mjs);
// the initial values are the stand-in's own.
struct DisplayScript {
  // The heartbeat whose "sequence" reaches this answers "completed"; earlier ones "displaying".
  std::uint64_t completed_at_sequence = 3;
  std::uint64_t display_lease_seconds = 30;  // in the "completed" reply
  std::uint64_t lease_seconds = 30;          // granted by "display_lease"
};

struct StartOptions {
  // How long the stand-in keeps an idle connection open before it closes it.
  std::chrono::seconds keep_alive{5};
};

class StandIn {
 public:
  static Result<std::unique_ptr<StandIn>> start(StartOptions options = {});
  ~StandIn();  // stops the process and removes its TLS folder
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  const std::string& base_url() const { return base_url_; }  // "https://127.0.0.1:<port>"
  const std::string& ca_pem() const { return ca_pem_; }
  const std::string& publishable_key() const { return publishable_key_; }
  http::BackendConfig config() const { return {base_url_, publishable_key_, ca_pem_}; }

  // Forgets accounts, sessions, faults, scripted replies, storage and the log; real time again.
  Result<void> reset();
  // A new server session; `options` may hold user_id (reuses that account), email, aal
  // ("aal1"), expires_in (3600) and factors ([]).
  Result<SessionTokens> create_session(nlohmann::json options = nlohmann::json::object());
  Result<void> revoke_session(std::string_view session_id);
  // The service's refresh-token reuse interval: a used token presented again within `seconds`
  // of its first use gets a new pair of its session; none (the default) when not given.
  Result<void> set_refresh_reuse_interval(std::optional<std::int64_t> seconds);
  // One scripted reply for the next matching request (see testing/backend/faults.mjs):
  // {route, action?, status?, body?, body_text?, delay_ms?, hang?, drop?, bad_body?,
  //  commit_then_drop?, hold?, body_bytes?}.
  Result<void> queue_fault(nlohmann::json fault);
  // Lets every request held by a "hold" fault go on.
  Result<void> release_held();
  // The reply of every later call of `action`, until reset.
  Result<void> set_action_reply(std::string_view action, int status, nlohmann::json body);
  // The reply of one later call of `action`: queued replies are taken one per call, in order,
  // before the one set above or the default. An error is a non-2xx `status` with
  // {"error": code}.
  Result<void> queue_action_reply(std::string_view action, int status, nlohmann::json body);
  // The default replies of "reserve", "begin", "heartbeat", "display_lease" and "cancel" make
  // whole displays of the stand-in's own creatives; this sets how a display ends.
  Result<void> script_display(const DisplayScript& script);
  // The stand-in's clock (seconds since the epoch), frozen once set.
  Result<std::int64_t> set_clock(std::int64_t now_seconds);
  Result<std::int64_t> advance_clock(std::int64_t seconds);
  // A TOTP factor of the account with a fresh secret, unverified unless asked (see
  // testing/backend/routes/factors.mjs); gives its id.
  Result<std::string> add_factor(std::string_view user_id, std::string_view friendly_name,
                                 bool verified = false);
  // The code an authenticator shows for the factor at the stand-in's now.
  Result<std::string> factor_code(std::string_view factor_id);
  // Members that replace those of the derived "security_status" reply, until reset
  // (testing/backend/routes/security_status.mjs).
  Result<void> script_security_status(nlohmann::json fields);
  // Stores a creative under the signed creatives path. `content_length` frames its reply:
  // empty for its exact Content-Length, "none" for a chunked body without one, or decimal
  // digits to announce whatever the bytes are (the connection then closes after them).
  Result<void> put_creative(std::string_view path, std::string bytes,
                            std::string_view content_length = {});
  // The signed address of a path under the creatives path, as the backend hands one out: its
  // token names that path and is good for an hour on the stand-in's clock.
  Result<std::string> signed_creative_url(std::string_view path);
  // The update manifest served from now on; null withdraws it (the route then answers 204).
  Result<void> publish_update(nlohmann::json manifest);
  // Stores a package under the releases path ("0.1.7/orvane.app.tar.gz"), framed as
  // put_creative frames its bytes.
  Result<void> put_release(std::string_view path, std::string bytes,
                           std::string_view content_length = {});
  // How the next authorisation request redirects (see testing/backend/routes/google.mjs):
  // {redirect: "code" | "error" | "none", error?, error_code?, user_id?, email?}. Unscripted,
  // it approves at once with a fresh code.
  Result<void> script_authorize(nlohmann::json script);
  // GET `url` as a browser opens it: no key, no redirect followed (a 302 is the answer).
  Result<http::Response> browse(std::string url);
  // A POST to a backend route as another client of the backend sends it: the key, `json_body`
  // when not empty, the bearer when given. For what happens to a session behind the
  // application's back (its refresh token used elsewhere, a sign-out on another machine).
  Result<http::Response> post(std::string_view path_and_query, std::string json_body,
                              std::string_view access_token = {});

  // The request log, or its entries for one route (see testing/backend/log.mjs).
  Result<nlohmann::json> log(std::string_view route = {});
  // The payloads of the calls of `action` received so far (also those answered by a queued or
  // set reply), in order of arrival.
  Result<std::vector<nlohmann::json>> action_payloads(std::string_view action);
  // What the service recorded of each placement its default delivery replies answered, oldest
  // first: {placement_id, reserved, begun, sequences, recorded, cancels,
  // cancelled_after_completion, leases} (see testing/backend/routes/delivery.mjs).
  Result<std::vector<nlohmann::json>> displays();
  // Refresh-token grants that issued a new pair (committed, whether or not the reply arrived),
  // forgiven reuses of a used token included.
  Result<std::size_t> refresh_exchanges();
  // Waits (real time) until an entry of `route` has `outcome` ("hung", "client_closed",
  // "replied", ...) and gives it. The limit only ends a hang.
  Result<nlohmann::json> wait_for_outcome(
      std::string_view route, std::string_view outcome,
      std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Waits (real time) until `count` entries of `route` have `outcome` at the same time.
  Result<void> wait_for_count(std::string_view route, std::string_view outcome, std::size_t count,
                              std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  StandIn() = default;
  Result<void> launch(const StartOptions& options);
  Result<nlohmann::json> control(http::Method method, std::string_view path, std::string body,
                                 std::string_view content_type = "application/json");
  http::Result<http::Response> fetch(http::Request request);

  std::filesystem::path tls_dir_;
  pid_t pid_ = -1;
  std::string base_url_;
  std::string ca_pem_;
  std::string publishable_key_ = "stand-in-publishable-key";
  runtime::RealClock clock_;
  std::unique_ptr<runtime::Workers> workers_;
  std::unique_ptr<http::Client> client_;
};

}  // namespace orvane::test_backend
