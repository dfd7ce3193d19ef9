#include "platform/shell/main_dispatcher.h"

#include <glib.h>

namespace orvane::shell {
namespace {

struct Posted {
  std::shared_ptr<GlibMainDispatcher> owner;
  std::move_only_function<void()> fn;
};

}  // namespace

std::shared_ptr<GlibMainDispatcher> GlibMainDispatcher::create() {
  return std::shared_ptr<GlibMainDispatcher>(new GlibMainDispatcher());
}

bool GlibMainDispatcher::try_post(std::move_only_function<void()> fn) {
  // A refused fn is destroyed by the caller, after the lock is released.
  std::lock_guard lock(accepting_);
  if (closed_.load(std::memory_order_acquire)) return false;
  auto* posted = new Posted{shared_from_this(), std::move(fn)};
  // A default-priority idle source, not g_main_context_invoke: a post from the main thread
  // itself must also wait its turn instead of running inside the caller.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Posted*>(data);
        if (!p->owner->closed_.load(std::memory_order_acquire)) p->fn();
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<Posted*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  return true;
}

bool GlibMainDispatcher::is_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

void GlibMainDispatcher::close() {
  {
    std::lock_guard lock(accepting_);
    closed_.store(true, std::memory_order_release);
  }
  // Destroy what is still queued, here on the main thread.
  while (g_main_context_iteration(g_main_context_default(), FALSE)) {
  }
}

}  // namespace orvane::shell
