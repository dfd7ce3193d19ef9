// What the forked child does before it becomes ArtDecoder: only async-signal-safe calls, and
// any step that fails ends the child with status 127 instead of starting a decoder that holds
// more than it should.
#pragma once

#include <sys/types.h>

namespace orvane::decode_client {

// The descriptors the child lays out: 0, 1 and 2 on /dev/null (the decoder reports through
// its socket only), the control socket, and the executable until the exec. Every other
// descriptor is closed, so the ones handed in must be numbered from kFirstClosedFd on.
inline constexpr int kExecutableFd = 4;
inline constexpr int kFirstClosedFd = 5;

struct ChildPlan {
  int executable;
  int control;
  int null;
  pid_t parent;          // the application, whose end takes the decoder with it
  int descriptor_limit;  // the highest descriptor number + 1 there can be; -1 when unknown
  char* const* environment;
};

// The descriptor limit for the plan, taken before the fork.
int descriptor_limit();

[[noreturn]] void exec_decoder(const ChildPlan& plan);

}  // namespace orvane::decode_client
