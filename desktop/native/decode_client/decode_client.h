// The creative decode client: checks PNG bytes against the acceptance rules, then has the
// verified ArtDecoder decode them, one decode at a time, with bounded waits (1 s for the gate,
// 2 s for the reply). A decoder that times out, goes away or sends anything but the thumbnail
// of the expected size or a refusal is killed and reaped, and the next decode starts a fresh
// one.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "desktop/native/decode_client/creative_image.h"
#include "desktop/native/decode_client/decoder_identity.h"
#include "desktop/native/decode_client/decoder_process.h"

namespace orvane::decode_client {

// True on the process's main thread (the one whose thread id is the process id), where the
// event loop runs.
bool is_process_main_thread();

class DecodeClient {
 public:
  // `is_main_thread` tells whether the caller is on the event-loop thread, which is refused.
  DecodeClient(DecoderIdentity identity, std::function<bool()> is_main_thread);

  // The decoded thumbnail, or why there is none (never shown to anyone; null at the C interface).
  std::expected<std::unique_ptr<ov_creative_image>, std::string> prepare(
      std::span<const std::uint8_t> png);

  // Kills and reaps the decoder once the decode in flight, if any, has ended, and refuses
  // every later decode. For a restart by exec, which would otherwise leave the decoder behind
  // as an unknown child of the new program.
  void shut_down();

 private:
  const DecoderIdentity identity_;
  const std::function<bool()> is_main_thread_;
  std::timed_mutex gate_;
  DecoderProcess process_;  // used only under gate_
  bool shut_down_ = false;  // guarded by gate_
};

// shut_down() of the client behind ov_prepare_creative_image: the restart calls it just
// before its exec.
void shut_down_creative_decoder();

}  // namespace orvane::decode_client
