#include "desktop/delivery/image_download.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "desktop/delivery/creative_errors.h"
#include "platform/runtime/failure.h"

namespace orvane::delivery {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

using runtime::fail;

bool is_png_candidate(const std::vector<std::uint8_t>& body) {
  return body.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), body.begin());
}

}  // namespace

asio::awaitable<std::expected<std::vector<std::uint8_t>, std::string>> download_creative_image(
    http::Client& client, url::Url address) {
  // The client's cap bounds the body: curl refuses an announced length over it before the
  // headers are complete (too_large from stream()), and stops a body that grows past it
  // (too_large from next()).
  // Named, not a temporary: g++ 12 mishandles temporaries inside a co_await expression.
  http::Request request{
      .method = http::Method::get, .url = address.href(), .body_cap = kMaxCreativeImageBytes};
  auto stream = co_await client.stream(std::move(request));
  if (!stream) {
    co_return fail(stream.error().code == http::ErrorCode::too_large ? kImageUnavailable
                                                                        : kOperationFailed);
  }
  const int status = stream->head().status;
  if (status < 200 || status > 299) co_return fail(kImageUnavailable);

  std::vector<std::uint8_t> body;
  for (;;) {
    auto piece = co_await stream->next();
    if (!piece) {
      co_return fail(piece.error().code == http::ErrorCode::too_large ? kInvalidImage
                                                                         : kOperationFailed);
    }
    if (!*piece) break;
    body.insert(body.end(), (*piece)->begin(), (*piece)->end());
  }
  if (!is_png_candidate(body)) co_return fail(kInvalidImage);
  co_return body;
}

}  // namespace orvane::delivery
