// The curl thread: one multi handle and the transfers on it. Other threads hand it commands
// (submit, withdraw, resume) through a queue and wake it with curl_multi_wakeup; only this
// thread touches the multi and easy handles.
#pragma once

#include <curl/curl.h>
#include <openssl/x509.h>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/http/transfer.h"

namespace orvane::http::detail {

class Engine {
 public:
  // `trusted_pem`: the only roots servers are verified against. They are read once, here, and
  // every connection shares them: reading them for each one took the curl thread long enough,
  // on a busy machine, for the exchanges waiting behind it to time out.
  static std::expected<std::shared_ptr<Engine>, std::string> start(std::string trusted_pem);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Ends the thread; transfers still running end with ErrorCode::cancelled, and so does
  // anything submitted afterwards. Idempotent; not from the curl thread.
  void shutdown();

  void submit(std::shared_ptr<Transfer> transfer);
  // Removes the transfer from the multi handle now; nothing when it has ended.
  void withdraw(std::shared_ptr<Transfer> transfer);
  // Lets a paused streaming transfer deliver again.
  void resume(std::shared_ptr<Transfer> transfer);

 private:
  using Command = std::move_only_function<void()>;

  Engine(CURLM* multi, X509_STORE* roots);
  bool post(Command command);
  void run();
  void begin(std::shared_ptr<Transfer> transfer);
  void finish(CURL* easy, CURLcode outcome);
  void release(Transfer& transfer);

  CURLM* multi_;
  X509_STORE* const roots_;
  std::mutex mutex_;
  std::vector<Command> commands_;
  bool stopping_ = false;
  // Curl thread only: the transfers on the multi handle, and the idle time-out each
  // destination's last reply stated (see keep_alive.h).
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> running_;
  std::unordered_map<std::string, long> idle_timeouts_;
  std::thread thread_;
};

}  // namespace orvane::http::detail
