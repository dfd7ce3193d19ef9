// Whether this build carries a sanitizer runtime (the asan and fuzz presets), which needs a
// few more system calls inside the sandbox than the decoder itself.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_SANITIZER_RUNTIME 1
#else
#define ORVANE_SANITIZER_RUNTIME 0
#endif
