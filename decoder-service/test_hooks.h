// Only in the test builds of ArtDecoder (ArtDecoder_test_hooks, ArtDecoder_release_filter):
// lets tests steer a decode after it took the gate, chosen by ORVANE_DECODER_TEST_HOOK:
//   "hold:<ms>"    hold the gate that long
//   "hold_later:<ms>"  the same, for every decode but the process's first
//   "exit"         end the process mid-decode
//   "call:<name>"  make one system call the release filter forbids (see test_hooks.cpp)
//   "wrong_size"   reply with a 144 x 144 thumbnail whatever the image
#pragma once

#include <optional>

#include "decoder-service/image.h"

namespace orvane::decoder_service::test_hooks {

void during_decode();

// May replace the thumbnail about to be sent.
void before_reply(std::optional<Image>& thumbnail);

}  // namespace orvane::decoder_service::test_hooks
