#pragma once

namespace orvane::native {

// The native state is confined to the main thread: the thread that installed the drivers or
// called ov_init. Debug builds stop at once when another thread reaches it; release builds
// rely on the host's contract (every such call goes through the main-thread bridge).
void record_main_thread();
void assert_main_thread();

}  // namespace orvane::native
