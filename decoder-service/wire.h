// The frames between the decode client and ArtDecoder, shared by both executables.
//
// ArtDecoder reads its connections from the control socket (descriptor kControlFd): each
// message there carries one end of a fresh socketpair (SCM_RIGHTS), and on that connection the
// client sends requests and reads one reply per request. Integers are big-endian 32-bit:
//   request: max pixel size, PNG length, PNG bytes
//   reply:   width, height, pixel length, pixels (0, 0, 0 and no pixels for a refusal)
// Readers check every length against its limit before they allocate anything.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace orvane::decoder_service {

inline constexpr int kControlFd = 3;
inline constexpr std::uint32_t kMaxPixelSize = 144;
inline constexpr std::uint32_t kMaxPngLength = 2'000'000;
inline constexpr std::uint32_t kMaxReplyPixelBytes = kMaxPixelSize * kMaxPixelSize * 4;
inline constexpr std::size_t kRequestHeaderLength = 8;
inline constexpr std::size_t kReplyHeaderLength = 12;

inline void put_u32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

inline std::uint32_t get_u32(const std::uint8_t* in) {
  return std::uint32_t{in[0]} << 24 | std::uint32_t{in[1]} << 16 | std::uint32_t{in[2]} << 8 |
         std::uint32_t{in[3]};
}

// Where a frame reader takes its bytes from: a connection, or memory in tests and fuzzers.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `into` completely; false at the end of the stream or on an error.
  virtual bool read_exact(std::span<std::uint8_t> into) = 0;
};

class SocketSource final : public ByteSource {
 public:
  explicit SocketSource(int fd) : fd_(fd) {}
  bool read_exact(std::span<std::uint8_t> into) override {
    std::size_t done = 0;
    while (done < into.size()) {
      const ssize_t got = ::recv(fd_, into.data() + done, into.size() - done, 0);
      if (got > 0) {
        done += static_cast<std::size_t>(got);
      } else if (got == 0 || errno != EINTR) {
        return false;
      }
    }
    return true;
  }

 private:
  int fd_;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
  bool read_exact(std::span<std::uint8_t> into) override {
    if (into.size() > rest_.size()) return false;
    if (into.empty()) return true;  // memcpy may not take the null data of an empty span
    std::memcpy(into.data(), rest_.data(), into.size());
    rest_ = rest_.subspan(into.size());
    return true;
  }

 private:
  std::span<const std::uint8_t> rest_;
};

// Sends every byte of the parts in order (never raising SIGPIPE); false on any error.
inline bool send_all(int fd, std::span<const std::span<const std::uint8_t>> parts) {
  for (auto part : parts) {
    while (!part.empty()) {
      const ssize_t sent = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      part = part.subspan(static_cast<std::size_t>(sent));
    }
  }
  return true;
}

}  // namespace orvane::decoder_service
