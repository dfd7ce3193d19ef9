// ArtDecoder's sandbox, entered before it reads any input: no new privileges, tight resource
// limits, and a seccomp allow-list (through libseccomp) that kills the process on any other
// system call. Failing any step leaves the caller to refuse to serve.
#pragma once

#include <expected>
#include <string>

namespace orvane::decoder_service {

std::expected<void, std::string> enter_sandbox();

}  // namespace orvane::decoder_service
