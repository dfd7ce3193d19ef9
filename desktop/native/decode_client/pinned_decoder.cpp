/*
 * Finds ArtDecoder in libexec beside the running executable, read through /proc/self/exe, and
 * pairs it with the digest it must match.
 */
#include "desktop/native/decode_client/pinned_decoder.h"

#include <filesystem>

namespace orvane::decode_client {

DecoderIdentity pinned_decoder_identity() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {"", kPinnedDecoderSha256};  // opens nothing, so nothing runs
  return {(executable.parent_path() / "libexec" / "ArtDecoder").string(), kPinnedDecoderSha256};
}

}  // namespace orvane::decode_client
