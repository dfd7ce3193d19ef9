/*
 * Stores observers in the order they come and calls them synchronously when the test posts an
 * event or a path report.
 */
#include "platform/system/headless_driver.h"

#include <utility>

namespace orvane::system {

void HeadlessDriver::observe(std::function<void(Event)> observer) {
  observers_.push_back(std::move(observer));
}

void HeadlessDriver::observe_network_path(std::function<void(bool)> observer) {
  path_observers_.push_back(std::move(observer));
}

void HeadlessDriver::post(Event event) {
  // By index: an observer may add another observer.
  for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i](event);
}

void HeadlessDriver::post_network_path(bool satisfied) {
  // After stop_network_path, reports are dropped while the observers stay registered.
  if (path_stopped_) return;
  for (std::size_t i = 0; i < path_observers_.size(); ++i) path_observers_[i](satisfied);
}

}  // namespace orvane::system
