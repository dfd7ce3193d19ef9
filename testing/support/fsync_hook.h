// A step run while a file is being made durable, for landing another thread's work inside a
// write that holds a lock. The test program links fsync_hook.cpp with -Wl,--wrap=fsync
// (the orvane_fsync_hook library does both), so every fsync of the code under test comes here
// first.
#pragma once

#include <functional>

namespace orvane::testing_support {

// The next fsync of the process, on whichever thread, runs `step` first; once.
void before_next_fsync(std::function<void()> step);

}  // namespace orvane::testing_support
