#include "desktop/delivery/image_download.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "desktop/delivery/creative_errors.h"

namespace orvane::delivery {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::unexpected<std::string> failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

// An announced length above the limit, including one too long to represent.
bool announces_too_much(const http::ResponseHead& head) {
  auto announced = head.header("content-length");
  if (!announced) return false;
  std::uint64_t length = 0;
  auto [end, error] =
      std::from_chars(announced->data(), announced->data() + announced->size(), length);
  if (error == std::errc::result_out_of_range) return true;
  return error == std::errc() && end == announced->data() + announced->size() &&
         length > kMaxCreativeImageBytes;
}

bool is_png_candidate(const std::vector<std::uint8_t>& body) {
  return body.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), body.begin());
}

}  // namespace

asio::awaitable<std::expected<std::vector<std::uint8_t>, std::string>> download_creative_image(
    http::Client& client, url::Url address) {
  // The client's cap stops the transfer itself at the limit; curl refuses an announced length
  // over it before the headers are complete, so that refusal is the announced-length case.
  // Named, not a temporary: g++ 12 mishandles temporaries inside a co_await expression.
  http::Request request{
      .method = http::Method::get, .url = address.href(), .body_cap = kMaxCreativeImageBytes};
  auto stream = co_await client.stream(std::move(request));
  if (!stream) {
    co_return failure(stream.error().code == http::ErrorCode::too_large ? kImageUnavailable
                                                                        : kOperationFailed);
  }
  const int status = stream->head().status;
  if (status < 200 || status > 299 || announces_too_much(stream->head())) {
    co_return failure(kImageUnavailable);
  }

  std::vector<std::uint8_t> body;
  for (;;) {
    auto piece = co_await stream->next();
    if (!piece) {
      co_return failure(piece.error().code == http::ErrorCode::too_large ? kInvalidImage
                                                                         : kOperationFailed);
    }
    if (!*piece) break;
    if ((*piece)->size() > kMaxCreativeImageBytes - body.size()) co_return failure(kInvalidImage);
    body.insert(body.end(), (*piece)->begin(), (*piece)->end());
  }
  if (!is_png_candidate(body)) co_return failure(kInvalidImage);
  co_return body;
}

}  // namespace orvane::delivery
