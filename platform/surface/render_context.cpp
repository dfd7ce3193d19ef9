/*
 * Keeps one process-wide context and one fallback queue, both never destroyed. Clock reads and
 * posted work go through the installed functions when they are set; otherwise the clock reads 0
 * and work waits in the queue until run_posted_events drains it.
 */
#include "platform/surface/render_context.h"

#include <deque>
#include <utility>

namespace orvane::surface {
namespace {

// Never destroyed: drivers held by other statics reach these while the process ends.
RenderContext& context() {
  static auto* installed = new RenderContext;
  return *installed;
}

std::deque<std::function<void()>>& default_queue() {
  static auto* queue = new std::deque<std::function<void()>>;
  return *queue;
}

}  // namespace

void install_render_context(RenderContext replacement) { context() = std::move(replacement); }

void remove_render_context(const void* owner) {
  // A driver removed after another installed its own context leaves the newer one in place.
  if (context().owner != owner) return;
  context() = {};
  default_queue().clear();
}

double media_time_now() { return context().media_time ? context().media_time() : 0; }

void post_after_current_event(std::function<void()> work) {
  if (context().post) {
    context().post(std::move(work));
  } else {
    default_queue().push_back(std::move(work));
  }
}

int run_posted_events() {
  int ran = 0;
  auto& queue = default_queue();
  while (!queue.empty()) {
    // Moved out and popped before running, so work that posts more appends safely and this loop
    // runs it too.
    auto work = std::move(queue.front());
    queue.pop_front();
    work();
    ++ran;
  }
  return ran;
}

}  // namespace orvane::surface
