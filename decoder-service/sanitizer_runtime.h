// Whether this build carries a sanitizer runtime (the asan and fuzz presets), which needs a
// few more system calls inside the sandbox than the decoder itself, and no address-space limit.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)  // g++
#define ORVANE_SANITIZER_RUNTIME 1
#elif defined(__has_feature)  // clang
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANE_SANITIZER_RUNTIME 1
#endif
#endif

#ifndef ORVANE_SANITIZER_RUNTIME
#define ORVANE_SANITIZER_RUNTIME 0
#endif
