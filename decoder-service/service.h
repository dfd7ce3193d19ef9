// ArtDecoder's serving: connections arrive over the control socket and are served at once,
// several at a time; one decode at a time runs under the decode gate and the watchdog.
#pragma once

#include <optional>

#include "decoder-service/image.h"
#include "decoder-service/request_frame.h"

namespace orvane::decoder_service {

// What a request is answered with: a thumbnail, or the refusal when `thumbnail` is empty.
struct Reply {
  std::optional<Image> thumbnail;
};

// The reply to one request; nothing when the watchdog has claimed the decode and is ending the
// process, in which case no reply may be sent.
std::optional<Reply> answer_request(const Request& request);

// Receives connections on the control socket until it closes.
void serve(int control_fd);

}  // namespace orvane::decoder_service
