/*
 * Stores the main thread's id atomically; the debug check passes while no id has been recorded
 * (the default id) or when the caller is that thread.
 */
#include "desktop/native/main_thread.h"

#include <atomic>
#include <cassert>
#include <thread>

namespace orvane::native {
namespace {

std::atomic<std::thread::id> main_thread_id;

}  // namespace

void record_main_thread() { main_thread_id.store(std::this_thread::get_id()); }

void assert_main_thread() {
#ifndef NDEBUG
  std::thread::id recorded = main_thread_id.load();
  assert((recorded == std::thread::id() || recorded == std::this_thread::get_id()) &&
         "native layer called off the main thread");
#endif
}

}  // namespace orvane::native
