/*
 * Builds a PreparedCreative from a reserved placement and refuses with an error text at the first
 * failed step. prepare_creative checks the macOS gate, reads and validates the fields, converts
 * the texts for the native layer and picks the text colour from the background. Only when
 * image_url is present does prepare_image run: it resolves the address against the backend base,
 * downloads the PNG and decodes it on the blocking pool through creative_prepare_job. The image
 * handle is moved into the result last, so any refusal before that point leaves no image in the
 * result.
 */
#include "desktop/delivery/creative_preparation.h"

#include <utility>

#include "core/text_colour.h"
#include "desktop/delivery/creative_errors.h"
#include "desktop/delivery/creative_fields.h"
#include "desktop/delivery/image_address.h"
#include "desktop/delivery/image_download.h"
#include "platform/runtime/failure.h"

namespace orvane::delivery {
namespace {

using Prepared = std::expected<bridge::PreparedCreative, std::string>;

using runtime::fail;

// Steps of the image: its address, the download and the decode.
asio::awaitable<std::expected<bridge::CreativeImage, std::string>> prepare_image(
    std::string url, const shell::AppState& state, runtime::BlockingPool& pool) {
  // The URL must be accepted against backend_base; if it is not, that refusal text is passed on
  // unchanged.
  auto address = trusted_image_address(url, state.backend_base);
  if (!address) co_return std::unexpected(std::move(address.error()));
  // Without a backend client no download can be made.
  if (!state.backend_client) co_return fail(kOperationFailed);
  auto png = co_await download_creative_image(*state.backend_client, std::move(*address));
  if (!png) co_return std::unexpected(std::move(png.error()));
  // Named, not a temporary: g++ 12 mishandles temporaries inside a co_await expression.
  auto job = [bytes = std::move(*png)]() mutable { return creative_prepare_job(std::move(bytes)); };
  auto image = co_await pool.run(std::move(job));
  // No value from the pool means the job ended without giving a result.
  if (!image) co_return fail(kOperationFailed);
  // A value holding a null image means the PNG could not be prepared.
  if (!*image) co_return fail(kInvalidImage);
  co_return std::move(*image);
}

}  // namespace

bridge::CreativeImage creative_prepare_job(std::vector<std::uint8_t> png) {
  // png is owned by this call, so its pointer and size stay valid until the native call returns.
  return bridge::CreativeImage(ov_prepare_creative_image(png.data(), png.size()));
}

asio::awaitable<Prepared> prepare_creative(std::string mode, bool sound, nlohmann::json placement,
                                           std::shared_ptr<shell::AppState> state,
                                           runtime::BlockingPool& pool) {
  // The gate is checked before anything is parsed, so on an unsupported macOS every placement is
  // refused with the gate's own message.
  if (state->macos_gate.status != shell::GateStatus::supported) {
    co_return fail(shell::macos_version_gate(state->macos_gate));
  }
  auto fields = read_creative_fields(placement);
  if (!fields) co_return std::unexpected(std::move(fields.error()));

  auto placement_id = bridge::NativeText::from(std::move(fields->placement_id));
  auto headline = bridge::NativeText::from(std::move(fields->headline));
  auto background = bridge::NativeText::from(std::move(fields->background));
  // The field checks already keep NUL out of these texts: the id by UUID parsing, the headline as
  // a control character, the background as a non-hex digit.
  if (!placement_id || !headline || !background) co_return fail(kInvalidAd);

  const auto [red, green, blue] = fields->background_rgb;
  // Any mode other than exactly "card" gives card false. Dark text is chosen from the parsed
  // background bytes.
  bridge::PreparedCreative prepared{.image = nullptr,
                                    .placement = std::move(*placement_id),
                                    .headline = std::move(*headline),
                                    .background = std::move(*background),
                                    .card = mode == "card",
                                    .cover = fields->cover,
                                    .sound = sound,
                                    .dark_text = core::prefers_dark_text(red, green, blue)};
  // Without an image_url no address, download or decode happens, and image stays null.
  if (fields->image_url) {
    auto image = co_await prepare_image(std::move(*fields->image_url), *state, pool);
    if (!image) co_return std::unexpected(std::move(image.error()));
    prepared.image = std::move(*image);
  }
  co_return prepared;
}

}  // namespace orvane::delivery
