#include "platform/http/engine.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/http/keep_alive.h"

namespace orvane::http::detail {

namespace {

using Completion = runtime::detail::PendingCompletion<boost::system::error_code>;

// curl's own time-out only catches a clock that never fires; the Clock's deadline decides.
constexpr auto kBackstopMargin = std::chrono::seconds(60);

ErrorCode code_for(CURLcode outcome) {
  switch (outcome) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return ErrorCode::connect_failed;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return ErrorCode::tls_failed;
    case CURLE_OPERATION_TIMEDOUT:
      return ErrorCode::timed_out;
    case CURLE_FILESIZE_EXCEEDED:
      return ErrorCode::too_large;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return ErrorCode::bad_request;
    default:
      return ErrorCode::transfer_failed;
  }
}

std::string trim(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {  // a new reply begins (after a 1xx, the final one)
    transfer.incoming = {};
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return length;  // an interim reply; the final one follows
    transfer.incoming.status = static_cast<int>(status);
    Completion done;
    {
      std::lock_guard lock(transfer.mutex);
      transfer.head = std::move(transfer.incoming);
      done = transfer.take_satisfied_waiter();
    }
    if (done) done.complete({});
    return length;
  }
  auto& headers = transfer.incoming.headers;
  if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {  // folded line
    headers.back().value += ' ' + trim(line);
    return length;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  headers.push_back({lower(line.substr(0, colon)), trim(line.substr(colon + 1))});
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  size_t length = size * count;
  Completion done;
  {
    std::lock_guard lock(transfer.mutex);
    if (transfer.ended) return 0;  // failed on the requesting side; curl stops the transfer
    if (transfer.streaming && transfer.body.size() >= kStreamHighWater) {
      transfer.paused = true;  // curl keeps these bytes and offers them again after resume
      return CURL_WRITEFUNC_PAUSE;
    }
    if (length > transfer.request.body_cap - transfer.received) {
      transfer.over_cap = true;
      return 0;
    }
    transfer.received += length;
    transfer.body.append(data, length);
    done = transfer.take_satisfied_waiter();
  }
  if (done) done.complete({});
  return length;
}

// curl sends a request again by itself when a reused connection closes before any reply byte,
// which is sound only when the server never saw it. A POST or DELETE may already have taken
// effect there (a heartbeat counted, a device registered), so it goes once: a second send ends
// the exchange as a broken connection, and its caller decides what to do about it.
int on_send(void* data, char*, char*, int, int) {
  auto& transfer = *static_cast<Transfer*>(data);
  bool again = ++transfer.sends > 1;
  return again && transfer.request.method != Method::get ? CURL_PREREQFUNC_ABORT
                                                         : CURL_PREREQFUNC_OK;
}

// The certificates in `pem` as a store of their own, or null when it cannot be read. Chains may
// end at any certificate in it, as they may in the store curl makes itself.
X509_STORE* read_roots(const std::string& pem) {
  X509_STORE* store = X509_STORE_new();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  STACK_OF(X509_INFO)* infos =
      bio != nullptr ? PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  bool read = store != nullptr && infos != nullptr;
  for (int i = 0; read && i < sk_X509_INFO_num(infos); ++i) {
    X509* certificate = sk_X509_INFO_value(infos, i)->x509;
    read = certificate == nullptr || X509_STORE_add_cert(store, certificate) == 1;
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  read = read && X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN) == 1;
  if (!read) {
    X509_STORE_free(store);
    return nullptr;
  }
  return store;
}

// Gives each connection the roots read once in place of the store curl made for it.
CURLcode use_roots(CURL*, void* ssl_context, void* roots) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_context), static_cast<X509_STORE*>(roots));
  return CURLE_OK;
}

// Every option that makes the exchange what client.h promises, and how long an idle connection
// to its destination may be reused (the time-out the server stated, when it did). False when
// curl refused one.
bool configure(Transfer& transfer, X509_STORE* roots, std::optional<long> idle_timeout) {
  CURL* easy = transfer.easy;
  const Request& request = transfer.request;
  auto limit = *request.timeout + kBackstopMargin;  // resolved by the client
  auto backstop_ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();

  for (auto& header : request.headers) {
    auto line = header.name + ": " + header.value;
    transfer.header_list = curl_slist_append(transfer.header_list, line.c_str());
  }
  // No "Expect: 100-continue" round trip, and no form content type that nobody asked for.
  transfer.header_list = curl_slist_append(transfer.header_list, "Expect:");
  bool has_content_type = std::ranges::any_of(
      request.headers, [](const Header& h) { return lower(h.name) == "content-type"; });
  if (request.method == Method::post && !has_content_type) {
    transfer.header_list = curl_slist_append(transfer.header_list, "Content-Type:");
  }

  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_PRIVATE, static_cast<void*>(&transfer));
  set(CURLOPT_URL, transfer.url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_NOPROXY, "*");
  set(CURLOPT_PROXY, "");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // The built-in list (and the configured extra roots) only: no system file or folder.
  set(CURLOPT_CAINFO, static_cast<char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<char*>(nullptr));
  set(CURLOPT_SSL_CTX_FUNCTION, &use_roots);
  set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(roots));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(backstop_ms));
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.body_cap));
  set(CURLOPT_HTTPHEADER, transfer.header_list);
  if (!transfer.resolve.empty()) {
    transfer.resolve_list = curl_slist_append(nullptr, transfer.resolve.c_str());
    ok = ok && transfer.resolve_list != nullptr;  // never let curl look the name up itself
    set(CURLOPT_RESOLVE, transfer.resolve_list);
  }
  if (!transfer.connect_port.empty()) {
    const std::string entry = ":" + transfer.port + "::" + transfer.connect_port;
    transfer.connect_to_list = curl_slist_append(nullptr, entry.c_str());
    ok = ok && transfer.connect_to_list != nullptr;
    set(CURLOPT_CONNECT_TO, transfer.connect_to_list);
  }
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
  set(CURLOPT_ERRORBUFFER, transfer.curl_error);
  set(CURLOPT_PREREQFUNCTION, &on_send);
  set(CURLOPT_PREREQDATA, static_cast<void*>(&transfer));
  if (idle_timeout) {
    if (auto reusable = reusable_idle_seconds(*idle_timeout)) {
      set(CURLOPT_MAXAGE_CONN, *reusable);
    } else {
      set(CURLOPT_FRESH_CONNECT, 1L);
      set(CURLOPT_FORBID_REUSE, 1L);
    }
  }
  switch (request.method) {
    case Method::get:
      set(CURLOPT_HTTPGET, 1L);
      break;
    case Method::post:
      set(CURLOPT_POST, 1L);
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      set(CURLOPT_POSTFIELDS, request.body.data());
      break;
    case Method::delete_:
      set(CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  return ok;
}

}  // namespace

std::expected<std::shared_ptr<Engine>, std::string> Engine::start(std::string trusted_pem) {
  X509_STORE* roots = read_roots(trusted_pem);
  if (roots == nullptr) return std::unexpected(std::string("the trusted roots could not be read"));
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    X509_STORE_free(roots);
    return std::unexpected(std::string("curl could not start"));
  }
  std::shared_ptr<Engine> engine(new Engine(multi, roots));
  engine->thread_ = std::thread([raw = engine.get()] { raw->run(); });
  return engine;
}

Engine::Engine(CURLM* multi, X509_STORE* roots) : multi_(multi), roots_(roots) {}

Engine::~Engine() {
  shutdown();
  curl_multi_cleanup(multi_);
  X509_STORE_free(roots_);
}

void Engine::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(multi_);
  if (thread_.joinable()) thread_.join();
}

bool Engine::post(Command command) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    commands_.push_back(std::move(command));
  }
  curl_multi_wakeup(multi_);
  return true;
}

void Engine::submit(std::shared_ptr<Transfer> transfer) {
  auto* raw = transfer.get();
  if (!post([this, transfer]() mutable { begin(std::move(transfer)); })) {
    raw->fail({ErrorCode::cancelled, "the HTTP client has shut down"});
  }
}

void Engine::withdraw(std::shared_ptr<Transfer> transfer) {
  post([this, transfer = std::move(transfer)] {
    if (transfer->easy == nullptr) return;  // ended already
    transfer->fail({ErrorCode::cancelled, "the request was withdrawn"});
    release(*transfer);
  });
}

void Engine::resume(std::shared_ptr<Transfer> transfer) {
  post([transfer = std::move(transfer)] {
    if (transfer->easy != nullptr) curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
  });
}

void Engine::begin(std::shared_ptr<Transfer> transfer) {
  transfer->easy = curl_easy_init();
  auto idle_timeout = idle_timeouts_.find(transfer->destination);
  if (transfer->easy == nullptr ||
      !configure(*transfer, roots_,
                 idle_timeout == idle_timeouts_.end() ? std::nullopt
                                                      : std::optional(idle_timeout->second)) ||
      curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
    transfer->fail({ErrorCode::transfer_failed, "curl refused the request's settings"});
    release(*transfer);
    return;
  }
  running_.emplace(transfer->easy, std::move(transfer));
}

void Engine::finish(CURL* easy, CURLcode outcome) {
  auto found = running_.find(easy);
  if (found == running_.end()) return;
  auto transfer = found->second;
  Completion done;
  {
    std::lock_guard lock(transfer->mutex);
    if (!transfer->ended) {
      transfer->ended = true;
      if (transfer->over_cap) {
        transfer->error = Error{ErrorCode::too_large, "the reply body is larger than allowed"};
      } else if (outcome != CURLE_OK) {
        std::string detail =
            transfer->curl_error[0] != '\0' ? transfer->curl_error : curl_easy_strerror(outcome);
        transfer->error = Error{code_for(outcome), std::move(detail)};
      } else if (!transfer->head) {
        transfer->error = Error{ErrorCode::transfer_failed, "the reply had no status"};
      }
      if (transfer->head) {
        if (auto timeout = keep_alive_timeout(*transfer->head)) {
          idle_timeouts_[transfer->destination] = *timeout;
        } else {
          idle_timeouts_.erase(transfer->destination);
        }
      }
      done = transfer->take_satisfied_waiter();
    }
  }
  if (done) done.complete({});
  release(*transfer);
}

void Engine::release(Transfer& transfer) {
  CURL* easy = std::exchange(transfer.easy, nullptr);
  if (easy == nullptr) return;
  curl_multi_remove_handle(multi_, easy);  // harmless for a handle that was never added
  curl_easy_cleanup(easy);
  curl_slist_free_all(std::exchange(transfer.header_list, nullptr));
  curl_slist_free_all(std::exchange(transfer.resolve_list, nullptr));
  curl_slist_free_all(std::exchange(transfer.connect_to_list, nullptr));
  running_.erase(easy);  // may drop the last reference to `transfer`: nothing after this
}

void Engine::run() {
  pthread_setname_np(pthread_self(), "orvane-http");
  for (;;) {
    std::vector<Command> commands;
    bool stopping;
    {
      std::lock_guard lock(mutex_);
      commands.swap(commands_);
      stopping = stopping_;
    }
    for (auto& command : commands) command();
    if (stopping) break;

    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
    }
    // Idle, the thread sleeps until curl_multi_wakeup (a command or shutdown): a laptop
    // running all day must not wake for nothing. In flight, curl shortens the wait to its own
    // next time-out.
    const int wait_ms = running_.empty() ? std::numeric_limits<int>::max() : 1000;
    curl_multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
  }
  while (!running_.empty()) {
    auto transfer = running_.begin()->second;
    transfer->fail({ErrorCode::cancelled, "the HTTP client has shut down"});
    release(*transfer);
  }
}

}  // namespace orvane::http::detail
