// The ArtDecoder this application was built with: its SHA-256, generated into the build once
// ArtDecoder is linked, and its place next to the application, in libexec/.
#pragma once

#include "desktop/native/decode_client/decoder_identity.h"

namespace orvane::decode_client {

extern const Sha256 kPinnedDecoderSha256;

// <directory of the running executable>/libexec/ArtDecoder with the pinned digest.
DecoderIdentity pinned_decoder_identity();

}  // namespace orvane::decode_client
