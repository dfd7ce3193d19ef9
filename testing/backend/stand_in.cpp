/*
 * Runs a Node server as a test backend and talks to it over HTTPS. start() spawns the process with
 * a fresh temporary TLS folder, takes the port from the first JSON line it prints, reads ca.pem
 * from that folder and builds a client given that CA text. Every later request goes through
 * fetch(), which runs the client's coroutine on a single worker thread and blocks the caller until
 * the reply arrives. Most methods are thin wrappers that post JSON to a /__control route through
 * control() and return the reply or its error text. The destructor undoes start in reverse:
 * client, workers, process, folder.
 */
#include "testing/backend/stand_in.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/json/parse.h"
#include "platform/runtime/spawn.h"

// Declared so that posix_spawn can hand node the test's own environment.
extern char** environ;

namespace orvane::test_backend {

namespace {

// The limits of the stand-in's start and of a control request: they only end a hang, as a
// busy machine may take long for either.
constexpr auto kStartLimit = std::chrono::seconds(120);
constexpr auto kControlLimit = std::chrono::seconds(120);

// The first line the process writes to `fd`, waiting at most `limit`.
Result<std::string> read_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return std::unexpected(std::string("the stand-in did not start in time"));
    pollfd ready{fd, POLLIN, 0};
    // poll returns 0 on timeout and a negative value on error. Both loop back, and the deadline
    // check above is what ends the wait.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    // Reading one byte at a time takes nothing past the newline.
    auto n = read(fd, &c, 1);
    // A result of 0 means end of file: every writer of the pipe has closed it, which happens when
    // the process exits before printing a line.
    if (n <= 0) return std::unexpected(std::string("the stand-in ended before it listened"));
    if (c == '\n') return line;
    line += c;
  }
}

// Reads the whole file as bytes; a file that can't be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The request is taken by value, so the coroutine owns it while suspended. reply must outlive the
// coroutine, which fetch ensures by waiting on its future.
asio::awaitable<void> fetch_into(http::Client& client, http::Request request,
                                 std::promise<http::Result<http::Response>>& reply) {
  reply.set_value(co_await client.fetch(std::move(request)));
}

}  // namespace

// If launch fails, the half-built StandIn is destroyed on return, and its destructor stops any
// started process and removes the TLS folder.
Result<std::unique_ptr<StandIn>> StandIn::start(StartOptions options) {
  std::unique_ptr<StandIn> stand_in(new StandIn());
  if (auto launched = stand_in->launch(options); !launched) {
    return std::unexpected(launched.error());
  }
  return stand_in;
}

Result<void> StandIn::launch(const StartOptions& options) {
  // mkdtemp replaces the XXXXXX in place, so it needs the pattern as a writable string; tls_dir_
  // is set only once the folder exists.
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-stand-in-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    return std::unexpected(std::string("could not make the stand-in's TLS folder"));
  }
  tls_dir_ = pattern;

  int out[2];
  if (pipe(out) != 0) return std::unexpected(std::string("could not make a pipe"));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets the pipe's write end as its stdout and keeps neither original descriptor. The
  // parent closes its own copy below, leaving the process as the only writer, so read_line sees
  // end of file if the process exits.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<std::string> args = {
      ORVANE_NODE_EXECUTABLE, ORVANE_STAND_IN_SERVER, "--tls-dir", tls_dir_.string(), "--port", "0",
      "--publishable-key",    publishable_key_,
      "--keep-alive-seconds", std::to_string(options.keep_alive.count())};
  std::vector<char*> argv;
  // argv points into the strings held by args, so args must stay alive until posix_spawn returns.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int spawned = posix_spawn(&pid_, ORVANE_NODE_EXECUTABLE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  // posix_spawn returns an error number rather than setting errno. pid_ is reset so the destructor
  // signals nothing.
  if (spawned != 0) {
    close(out[0]);
    pid_ = -1;
    return std::unexpected(std::string("could not start node"));
  }
  auto line = read_line(out[0], kStartLimit);
  close(out[0]);  // the stand-in writes nothing more to stdout
  if (!line) return std::unexpected(line.error());
  // The start line must be JSON with an unsigned "port"; anything else is reported together with
  // the line itself.
  auto announced = json::parse(*line);
  if (!announced || !announced->contains("port") || !(*announced)["port"].is_number_unsigned()) {
    return std::unexpected("unexpected start line from the stand-in: " + *line);
  }
  base_url_ = "https://127.0.0.1:" + std::to_string((*announced)["port"].get<unsigned>());
  ca_pem_ = read_file(tls_dir_ / "ca.pem");

  workers_ = std::make_unique<runtime::Workers>(1);
  // One worker thread runs every request's coroutine. kControlLimit bounds each request, and the
  // CA text read above goes in as an extra root.
  auto client =
      http::Client::create(clock_, {.timeout = kControlLimit, .extra_roots_pem = ca_pem_});
  if (!client) return std::unexpected(client.error());
  client_ = std::move(*client);
  return {};
}

StandIn::~StandIn() {
  // The client goes before the worker pool that runs its coroutines, and both go before the
  // process is stopped.
  client_.reset();
  workers_.reset();
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Polls every 50 ms until waitpid reaps the child or reports an error, escalating from SIGTERM
    // to SIGKILL at the 100th poll; reaping leaves no zombie behind.
    for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
      if (waited == 100) kill(pid_, SIGKILL);  // after 5 s
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!tls_dir_.empty()) {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(tls_dir_, ignored);
  }
}

// Only non-GET requests carry the body and its Content-Type. A transport failure, a status other
// than 200 or a body that isn't JSON each becomes an error naming the route.
Result<nlohmann::json> StandIn::control(http::Method method, std::string_view path,
                                        std::string body, std::string_view content_type) {
  http::Request request{.method = method, .url = base_url_ + std::string(path)};
  if (method != http::Method::get) {
    request.headers.push_back({"Content-Type", std::string(content_type)});
    request.body = std::move(body);
  }
  auto response = fetch(std::move(request));
  if (!response) {
    return std::unexpected("control route " + std::string(path) + ": " +
                           std::string(http::describe(response.error().code)));
  }
  if (response->status != 200) {
    return std::unexpected("control route " + std::string(path) + " answered " +
                           std::to_string(response->status) + ": " + response->body);
  }
  auto parsed = json::parse(response->body);
  if (!parsed) return std::unexpected("control route " + std::string(path) + ": not JSON");
  return *parsed;
}

http::Result<http::Response> StandIn::fetch(http::Request request) {
  // The promise lives in this frame, and get() blocks until the coroutine sets it, so the
  // reference fetch_into holds stays valid.
  std::promise<http::Result<http::Response>> reply;
  auto answer = reply.get_future();
  runtime::spawn(workers_->executor(), fetch_into(*client_, std::move(request), reply));
  return answer.get();
}

Result<void> StandIn::reset() {
  auto done = control(http::Method::post, "/__control/reset", "{}");
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<SessionTokens> StandIn::create_session(nlohmann::json options) {
  auto made = control(http::Method::post, "/__control/session", options.dump());
  if (!made) return std::unexpected(made.error());
  const auto& m = *made;
  // Each field is read by name from the reply and converted to the SessionTokens member it fills.
  return SessionTokens{m["user_id"],       m["session_id"], m["access_token"],
                       m["refresh_token"], m["expires_in"], m["expires_at"]};
}

Result<void> StandIn::revoke_session(std::string_view session_id) {
  auto done = control(http::Method::post, "/__control/session/revoke",
                      nlohmann::json{{"session_id", session_id}}.dump());
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<void> StandIn::set_refresh_reuse_interval(std::optional<std::int64_t> seconds) {
  // The key is always sent, with null when seconds is empty.
  nlohmann::json rules = {{"reuse_interval_seconds", nullptr}};
  if (seconds) rules["reuse_interval_seconds"] = *seconds;
  auto done = control(http::Method::post, "/__control/refresh", rules.dump());
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<void> StandIn::queue_fault(nlohmann::json fault) {
  auto done = control(http::Method::post, "/__control/faults", fault.dump());
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<void> StandIn::release_held() {
  auto done = control(http::Method::post, "/__control/release", "{}");
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<void> StandIn::set_action_reply(std::string_view action, int status, nlohmann::json body) {
  auto done =
      control(http::Method::post, "/__control/actions",
              nlohmann::json{{"action", action}, {"status", status}, {"body", body}}.dump());
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<void> StandIn::queue_action_reply(std::string_view action, int status, nlohmann::json body) {
  auto done =
      control(http::Method::post, "/__control/actions/queue",
              nlohmann::json{{"action", action}, {"status", status}, {"body", body}}.dump());
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<void> StandIn::script_display(const DisplayScript& script) {
  auto done = control(http::Method::post, "/__control/display",
                      nlohmann::json{{"completed_at_sequence", script.completed_at_sequence},
                                     {"display_lease_seconds", script.display_lease_seconds},
                                     {"lease_seconds", script.lease_seconds}}
                          .dump());
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<std::int64_t> StandIn::set_clock(std::int64_t now_seconds) {
  auto done =
      control(http::Method::post, "/__control/clock", nlohmann::json{{"now", now_seconds}}.dump());
  if (!done) return std::unexpected(done.error());
  return (*done)["now"].get<std::int64_t>();
}

Result<std::int64_t> StandIn::advance_clock(std::int64_t seconds) {
  auto done =
      control(http::Method::post, "/__control/clock", nlohmann::json{{"advance", seconds}}.dump());
  if (!done) return std::unexpected(done.error());
  return (*done)["now"].get<std::int64_t>();
}

Result<std::string> StandIn::add_factor(std::string_view user_id, std::string_view friendly_name,
                                        bool verified) {
  nlohmann::json body{{"user_id", user_id}, {"friendly_name", friendly_name},
                      {"verified", verified}};
  auto added = control(http::Method::post, "/__control/factors", body.dump());
  if (!added) return std::unexpected(added.error());
  return (*added)["id"].get<std::string>();
}

Result<std::string> StandIn::factor_code(std::string_view factor_id) {
  auto read = control(http::Method::get,
                      "/__control/factors/code?factor_id=" + std::string(factor_id), {});
  if (!read) return std::unexpected(read.error());
  return (*read)["code"].get<std::string>();
}

Result<void> StandIn::script_security_status(nlohmann::json fields) {
  auto done = control(http::Method::post, "/__control/security", fields.dump());
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<void> StandIn::put_creative(std::string_view path, std::string bytes,
                                   std::string_view content_length) {
  std::string route = "/__control/storage/creatives/" + std::string(path);
  // The content_length query parameter is added only when given; the bytes are sent as
  // application/octet-stream.
  if (!content_length.empty()) route += "?content_length=" + std::string(content_length);
  auto done = control(http::Method::post, route, std::move(bytes), "application/octet-stream");
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<std::string> StandIn::signed_creative_url(std::string_view path) {
  auto read = control(http::Method::post, "/__control/storage/sign",
                      nlohmann::json{{"path", path}}.dump());
  if (!read) return std::unexpected(read.error());
  return (*read)["url"].get<std::string>();
}

Result<void> StandIn::publish_update(nlohmann::json manifest) {
  auto done = control(http::Method::post, "/__control/updates/manifest",
                      nlohmann::json{{"manifest", std::move(manifest)}}.dump());
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<void> StandIn::put_release(std::string_view path, std::string bytes,
                                  std::string_view content_length) {
  std::string route = "/__control/updates/releases/" + std::string(path);
  if (!content_length.empty()) route += "?content_length=" + std::string(content_length);
  auto done = control(http::Method::post, route, std::move(bytes), "application/octet-stream");
  if (!done) return std::unexpected(done.error());
  return {};
}

Result<void> StandIn::script_authorize(nlohmann::json script) {
  auto done = control(http::Method::post, "/__control/authorize", script.dump());
  if (!done) return std::unexpected(done.error());
  return {};
}

// Unlike control, any URL can be fetched and the status is not checked; only a transport failure
// is an error.
Result<http::Response> StandIn::browse(std::string url) {
  auto response = fetch({.method = http::Method::get, .url = std::move(url)});
  if (!response) {
    return std::unexpected("browsing the stand-in: " +
                           std::string(http::describe(response.error().code)));
  }
  return std::move(*response);
}

Result<http::Response> StandIn::post(std::string_view path_and_query, std::string json_body,
                                     std::string_view access_token) {
  http::Request request{.method = http::Method::post,
                        .url = base_url_ + std::string(path_and_query)};
  // Every request carries publishable_key_. As with browse, a status other than 200 is returned to
  // the caller rather than treated as a failure.
  request.headers.push_back({"apikey", publishable_key_});
  if (!json_body.empty()) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(json_body);
  }
  if (!access_token.empty()) {
    request.headers.push_back({"Authorization", "Bearer " + std::string(access_token)});
  }
  auto response = fetch(std::move(request));
  if (!response) {
    return std::unexpected("posting to the stand-in: " +
                           std::string(http::describe(response.error().code)));
  }
  return std::move(*response);
}

// An empty route reads the whole log; otherwise the route is passed as a query filter, and the
// reply's "entries" is returned.
Result<nlohmann::json> StandIn::log(std::string_view route) {
  std::string path = "/__control/log";
  if (!route.empty()) path += "?route=" + std::string(route);  // routes need no escaping
  auto read = control(http::Method::get, path, {});
  if (!read) return std::unexpected(read.error());
  return (*read)["entries"];
}

Result<std::vector<nlohmann::json>> StandIn::action_payloads(std::string_view action) {
  // Keeps, in log order, the kActionRoute entries whose "action" matches. An entry without
  // "payload" contributes a null JSON value.
  auto entries = log(kActionRoute);
  if (!entries) return std::unexpected(entries.error());
  std::vector<nlohmann::json> payloads;
  for (const auto& entry : *entries) {
    if (entry.value("action", "") != action) continue;
    auto payload = entry.find("payload");
    payloads.push_back(payload == entry.end() ? nlohmann::json() : *payload);
  }
  return payloads;
}

Result<std::vector<nlohmann::json>> StandIn::displays() {
  auto reply = control(http::Method::get, "/__control/displays", "");
  if (!reply) return std::unexpected(reply.error());
  // The reply's "displays" array is copied element by element.
  const auto& records = (*reply)["displays"];
  return std::vector<nlohmann::json>(records.begin(), records.end());
}

Result<std::size_t> StandIn::refresh_exchanges() {
  auto entries = log(kTokenRoute);
  if (!entries) return std::unexpected(entries.error());
  std::size_t count = 0;
  for (const auto& entry : *entries) {
    // Counts the kTokenRoute entries whose "exchanged" is true; a missing flag counts as false.
    if (entry.value("exchanged", false)) ++count;
  }
  return count;
}

Result<nlohmann::json> StandIn::wait_for_outcome(std::string_view route, std::string_view outcome,
                                                 std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // The log is read before the deadline is checked, so a zero limit still reads it once. The
    // first matching entry is returned, and between reads the thread sleeps 20 ms.
    auto entries = log(route);
    if (!entries) return std::unexpected(entries.error());
    for (const auto& entry : *entries) {
      if (entry.value("outcome", "") == outcome) return entry;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected("no request to " + std::string(route) + " became " +
                             std::string(outcome));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Result<void> StandIn::wait_for_count(std::string_view route, std::string_view outcome,
                                     std::size_t count, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto entries = log(route);
    if (!entries) return std::unexpected(entries.error());
    // Matches are counted anew on every read, so entries logged before the call count too; a count
    // of zero succeeds after the first read.
    std::size_t found = 0;
    for (const auto& entry : *entries) {
      if (entry.value("outcome", "") == outcome) ++found;
    }
    if (found >= count) return {};
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::unexpected(std::to_string(found) + " of " + std::to_string(count) +
                             " requests to " + std::string(route) + " became " +
                             std::string(outcome));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace orvane::test_backend
