// The application updater: reads the manifest at the configured endpoint, downloads an offered
// package and checks its signature. Requests go through the backend's HTTP client (https only,
// built-in roots, no redirects) with the updater's own time-out, which covers each whole
// transfer.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/client.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"
#include "platform/updater/manifest.h"
#include "platform/updater/minisign.h"
#include "platform/updater/version.h"

namespace orvane::updater {

inline constexpr std::size_t kManifestCap = 1024 * 1024;
inline constexpr std::size_t kPackageCap = 256 * 1024 * 1024;

// The configuration document's "plugins" → "updater" section.
struct UpdaterSection {
  std::string pubkey;    // Base64 of the public-key file
  std::string endpoint;  // the first of "endpoints"
};
std::expected<UpdaterSection, std::string> read_updater_section(std::string_view config_text);

// The trusted comment a release of `version` is signed with.
std::string trusted_comment_for(std::string_view version);

struct UpdaterOptions {
  std::string running_version;
  runtime::Duration timeout;
  // Development and test builds: the port every request connects to (see http::Request).
  std::optional<std::uint16_t> connect_port{};
  std::size_t package_cap = kPackageCap;
};

// Called after each received chunk: its length and the announced total length, if any.
using ChunkCallback = std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)>;

class Updater {
 public:
  // Fails when the key, the endpoint or the running version cannot be read. The client must
  // outlive the updater.
  static std::expected<Updater, std::string> create(http::Client& client,
                                                    const UpdaterSection& section,
                                                    UpdaterOptions options);

  // Nothing when no newer version is offered for this platform.
  asio::awaitable<std::expected<std::optional<Offer>, std::string>> check();

  // The whole package, collected in memory; fails once it streams past the package cap, on a
  // status outside 2xx or a broken transfer.
  asio::awaitable<std::expected<std::vector<std::uint8_t>, std::string>> download(
      const Offer& offer, ChunkCallback on_chunk);

  // The offer's signature by the configured key over `package`, naming the offer's version.
  std::expected<void, std::string> verify(std::span<const std::uint8_t> package,
                                          const Offer& offer) const;

 private:
  Updater(http::Client& client, PublicKey key, std::string endpoint, Version running,
          UpdaterOptions options);

  http::Client* client_;
  PublicKey key_;
  std::string endpoint_;
  Version running_;
  UpdaterOptions options_;
};

}  // namespace orvane::updater
