// Creative preparation: turns a reserved placement into the values its show needs, refusing it
// with an error text at the first check that fails.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/native/bridge/creative_image.h"
#include "desktop/native/bridge/prepared_creative.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/blocking_pool.h"

namespace orvane::delivery {

// The blocking-pool job: the decode client's thumbnail of `png`, null when it cannot be
// prepared. Blocks for up to about 3 s; never on the main thread. The bytes go with the call.
bridge::CreativeImage creative_prepare_job(std::vector<std::uint8_t> png);

// In order: the macOS gate (its message), the placement's fields (creative_fields.h), the image
// address (image_address.h), the download (image_download.h) and the decode on `pool` ("Invalid
// image." without a thumbnail, "The operation could not be completed." when the job ended
// without a result). A creative without a string "image_url" is prepared without an image and
// without any request. A text that cannot reach the native layer (one holding a NUL) is
// "Invalid ad."; the field checks refuse such texts already. Abandoned at an await, it holds
// nothing but a handle that its owner releases. `pool` must outlive the task.
asio::awaitable<std::expected<bridge::PreparedCreative, std::string>> prepare_creative(
    std::string mode, bool sound, nlohmann::json placement, std::shared_ptr<shell::AppState> state,
    runtime::BlockingPool& pool);

}  // namespace orvane::delivery
