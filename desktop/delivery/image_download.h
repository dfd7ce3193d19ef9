// The download of a creative's image: one GET with the backend client's defaults (no session
// token, no key, no redirect followed), bounded before and while the body is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "platform/http/client.h"
#include "platform/runtime/asio.h"
#include "platform/url/url.h"

namespace orvane::delivery {

inline constexpr std::size_t kMaxCreativeImageBytes = 2'000'000;

// The body when it is a PNG candidate: 8 to 2,000,000 bytes beginning with the PNG signature.
// Failures: a status outside 200 to 299, or an announced length over the limit, give "Image
// unavailable." before the body is read; a body past the limit (found while reading, the
// buffer never growing past it), shorter than 8 bytes or without the signature gives "Invalid
// image."; a transport failure gives "The operation could not be completed.".
asio::awaitable<std::expected<std::vector<std::uint8_t>, std::string>> download_creative_image(
    http::Client& client, url::Url address);

}  // namespace orvane::delivery
