#pragma once

#include <functional>

namespace orvane::surface {

// What layers and animations need from the driver that shows them: its media clock, and a
// way to run work after the event being handled (where animation stop callbacks go). The
// driver installs itself when made; until then the clock reads 0 and posted work waits for
// run_posted_events.
struct RenderContext {
  // The driver that installed it.
  const void* owner = nullptr;
  std::function<double()> media_time;
  std::function<void(std::function<void()>)> post;
};

// Replaces the context (main thread); an empty member falls back to the default above.
void install_render_context(RenderContext context);
// Goes back to the default when the owner's context is still installed, dropping work still
// waiting in the default queue.
void remove_render_context(const void* owner);
double media_time_now();
void post_after_current_event(std::function<void()> work);
// Runs the work posted to the default queue, including work posted while it runs; gives how
// many ran.
int run_posted_events();

}  // namespace orvane::surface
