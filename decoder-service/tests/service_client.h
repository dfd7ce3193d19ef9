// A frame-level client of a spawned ArtDecoder for tests: no deadline of its own, so tests see
// exactly what the service does and when.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane::decoder_service::testing {

struct ReplyFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

class ServiceProcess {
 public:
  // Starts `path` with its control socket; `hook` sets ORVANE_DECODER_TEST_HOOK when not empty.
  explicit ServiceProcess(const std::string& path, const std::string& hook = "");
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  pid_t pid() const { return pid_; }
  // A fresh connection: one end of a new socketpair handed over the control socket.
  int connect();
  // Waits for the process to end and gives its wait status.
  int wait_for_exit();

 private:
  pid_t pid_ = -1;
  int control_ = -1;
};

bool send_request(int connection, std::uint32_t max_pixel_size, std::span<const std::uint8_t> png);
// The next reply, or nothing when the connection closed first.
std::optional<ReplyFrame> receive_reply(int connection);

}  // namespace orvane::decoder_service::testing
