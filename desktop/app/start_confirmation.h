// When a start has succeeded: once the workspace page has loaded and run its own script, and
// the delivery engine has run its first pass. Set-up alone proves neither: a version whose page
// cannot load, or which fails in the web view or the engine after set-up, has not started.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

namespace orvane::desktop {

class StartConfirmation {
 public:
  // `confirm` runs once, on the thread of whichever of the two comes last.
  explicit StartConfirmation(std::function<void()> confirm) : confirm_(std::move(confirm)) {}

  // Any thread, any number of times.
  void page_started() { arrived(kPage); }
  void engine_passed() { arrived(kEngine); }

 private:
  static constexpr unsigned kPage = 1;
  static constexpr unsigned kEngine = 2;

  void arrived(unsigned one) {
    const unsigned before = seen_.fetch_or(one, std::memory_order_acq_rel);
    if ((before & one) == 0 && (before | one) == (kPage | kEngine)) confirm_();
  }

  std::function<void()> confirm_;
  std::atomic<unsigned> seen_{0};
};

}  // namespace orvane::desktop
