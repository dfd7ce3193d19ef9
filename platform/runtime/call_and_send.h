// Runs a closure somewhere else (main thread, blocking pool) and answers on its one-shot
// channel. A closure that throws is reported under the task failure policy and its channel
// closes unsent.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "platform/runtime/one_shot.h"
#include "platform/runtime/spawn.h"

namespace orvane::runtime::detail {

template <typename Fn, typename Result = std::invoke_result_t<Fn&>>
void call_and_send(Fn& fn, OneShotSender<Result> reply) {
  try {
    if constexpr (std::is_void_v<Result>) {
      fn();
      std::move(reply).send();
    } else {
      std::move(reply).send(fn());
    }
  } catch (...) {
    report_task_failure(std::current_exception());
  }
}

}  // namespace orvane::runtime::detail
