# Writes the source that pins ArtDecoder's SHA-256 into the application.
# Inputs: DECODER (the built executable), OUTPUT (the source to write).
file(SHA256 "${DECODER}" digest)
string(REGEX REPLACE "(..)" "0x\\1, " bytes "${digest}")
file(WRITE "${OUTPUT}" "// Generated when ArtDecoder was linked: its SHA-256.
#include \"desktop/native/decode_client/pinned_decoder.h\"

namespace orvane::decode_client {

const Sha256 kPinnedDecoderSha256 = {${bytes}};

}  // namespace orvane::decode_client
")
