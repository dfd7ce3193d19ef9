#include "platform/updater/updater.h"

#include <charconv>

#include "platform/json/object_reader.h"
#include "platform/json/parse.h"

namespace orvane::updater {
namespace {

std::optional<std::uint64_t> announced_length(const http::ResponseHead& head) {
  auto text = head.header("content-length");
  if (!text) return std::nullopt;
  std::uint64_t length = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), length);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return length;
}

std::string failed(std::string_view what, const http::Error& error) {
  return std::string(what) + ": " + std::string(http::describe(error.code));
}

}  // namespace

std::expected<UpdaterSection, std::string> read_updater_section(std::string_view config_text) {
  auto document = json::parse(config_text);
  if (!document) return std::unexpected("configuration: " + document.error().describe());
  const nlohmann::json* section = nullptr;
  if (document->is_object() && document->contains("plugins") &&
      (*document)["plugins"].is_object() && (*document)["plugins"].contains("updater")) {
    section = &(*document)["plugins"]["updater"];
  }
  if (section == nullptr) return std::unexpected("configuration: no updater section");
  auto reader = json::ObjectReader::open(*section);
  if (!reader) return std::unexpected("configuration: " + reader.error().describe());
  auto pubkey = reader->required<std::string>("pubkey");
  if (!pubkey) return std::unexpected("configuration: " + pubkey.error().describe());
  const nlohmann::json* endpoints = reader->find("endpoints");
  if (endpoints == nullptr || !endpoints->is_array() || endpoints->empty() ||
      !endpoints->front().is_string()) {
    return std::unexpected("configuration: no update endpoint");
  }
  return UpdaterSection{std::move(*pubkey), endpoints->front().get<std::string>()};
}

std::string trusted_comment_for(std::string_view version) {
  return "orvane " + std::string(version) + " " + std::string(kPlatformKey);
}

std::expected<Updater, std::string> Updater::create(http::Client& client,
                                                    const UpdaterSection& section,
                                                    UpdaterOptions options) {
  auto key = read_public_key(section.pubkey);
  if (!key) return std::unexpected(key.error());
  auto running = parse_version(options.running_version);
  if (!running) return std::unexpected("the running version is not a semantic version");
  if (!section.endpoint.starts_with("https://")) {
    return std::unexpected("the update endpoint is not an https address");
  }
  return Updater(client, *key, section.endpoint, std::move(*running), std::move(options));
}

Updater::Updater(http::Client& client, PublicKey key, std::string endpoint, Version running,
                 UpdaterOptions options)
    : client_(&client),
      key_(key),
      endpoint_(std::move(endpoint)),
      running_(std::move(running)),
      options_(std::move(options)) {}

asio::awaitable<std::expected<std::optional<Offer>, std::string>> Updater::check() {
  http::Request request{.url = endpoint_,
                        .headers = {{"Accept", "application/json"}},
                        .timeout = options_.timeout,
                        .body_cap = kManifestCap,
                        .connect_port = options_.connect_port};
  auto reply = co_await client_->fetch(std::move(request));
  if (!reply) co_return std::unexpected(failed("manifest", reply.error()));
  // No content: nothing is offered.
  if (reply->status == 204) co_return std::nullopt;
  if (reply->status < 200 || reply->status > 299) {
    co_return std::unexpected("manifest: status " + std::to_string(reply->status));
  }
  co_return read_manifest(reply->body, running_);
}

asio::awaitable<std::expected<std::vector<std::uint8_t>, std::string>> Updater::download(
    const Offer& offer, ChunkCallback on_chunk) {
  http::Request request{.url = offer.url,
                        .headers = {{"Accept", "application/octet-stream"}},
                        .timeout = options_.timeout,
                        .body_cap = options_.package_cap,
                        .connect_port = options_.connect_port};
  auto stream = co_await client_->stream(std::move(request));
  if (!stream) co_return std::unexpected(failed("package", stream.error()));
  if (stream->head().status < 200 || stream->head().status > 299) {
    co_return std::unexpected("package: status " + std::to_string(stream->head().status));
  }
  const std::optional<std::uint64_t> total = announced_length(stream->head());
  std::vector<std::uint8_t> package;
  while (true) {
    auto piece = co_await stream->next();
    if (!piece) co_return std::unexpected(failed("package", piece.error()));
    if (!*piece) break;
    package.insert(package.end(), (*piece)->begin(), (*piece)->end());
    if (on_chunk) on_chunk((*piece)->size(), total);
  }
  co_return package;
}

std::expected<void, std::string> Updater::verify(std::span<const std::uint8_t> package,
                                                 const Offer& offer) const {
  auto signature = read_signature_base64(offer.signature);
  if (!signature) return std::unexpected(signature.error());
  return updater::verify(package, *signature, key_, trusted_comment_for(offer.version));
}

}  // namespace orvane::updater
