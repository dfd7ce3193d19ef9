// The running ArtDecoder: started on demand from the sealed copy of its verified executable,
// with a control socket over which every connection is handed as one end of a fresh
// socketpair, and held by a pidfd so that killing and reaping it can never reach another
// process. Not thread-safe: its client uses it under the decode gate only.
#pragma once

#include <expected>
#include <string>

#include "desktop/native/decode_client/decoder_identity.h"
#include "desktop/native/decode_client/unique_fd.h"

namespace orvane::decode_client {

class DecoderProcess {
 public:
  DecoderProcess() = default;
  ~DecoderProcess() { stop(); }
  DecoderProcess(const DecoderProcess&) = delete;
  DecoderProcess& operator=(const DecoderProcess&) = delete;

  // A new connection to the decoder, starting it first (after verifying `identity`) when it
  // is not running.
  std::expected<UniqueFd, std::string> connect(const DecoderIdentity& identity);

  // Kills and reaps the decoder, if one runs.
  void stop();

 private:
  std::expected<void, std::string> start(const DecoderIdentity& identity);
  void reap_if_exited();

  UniqueFd process_;  // pidfd
  UniqueFd control_;
};

}  // namespace orvane::decode_client
