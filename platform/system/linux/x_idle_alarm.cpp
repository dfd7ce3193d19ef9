#include "platform/system/linux/x_idle_alarm.h"

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <gdk/gdkx.h>

#include <cstdint>
#include <cstring>

namespace orvane::system {
namespace {

// Short enough that the server is asked only right after input, long enough that steady
// typing or pointing does not make the alarm fire at every event.
constexpr int threshold_ms = 1000;

std::int64_t milliseconds(const XSyncValue& value) {
  return (static_cast<std::int64_t>(XSyncValueHigh32(value)) << 32) |
         static_cast<std::int64_t>(XSyncValueLow32(value));
}

struct IdleCounter {
  XSyncCounter counter;
  int event_base;
};

std::optional<IdleCounter> idle_counter(Display* x) {
  int event_base = 0, error_base = 0, major = 0, minor = 0, count = 0;
  if (!XSyncQueryExtension(x, &event_base, &error_base) || !XSyncInitialize(x, &major, &minor)) {
    return std::nullopt;
  }
  XSyncSystemCounter* counters = XSyncListSystemCounters(x, &count);
  std::optional<IdleCounter> found;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(counters[i].name, "IDLETIME") == 0) found = {counters[i].counter, event_base};
  }
  if (counters) XSyncFreeSystemCounterList(counters);
  return found;
}

}  // namespace

struct XIdleAlarm::Connection {
  Display* x;
  int event_base;
  XSyncCounter counter;
  XSyncAlarm alarm = None;
  // g_get_monotonic_time() of the last input while the idle time is past the threshold.
  std::optional<std::int64_t> last_input_us;

  // Fires when the idle time reaches the threshold, or (for_input) falls below it; at once when
  // it already has, so nothing is missed between two alarms.
  void arm(bool for_input) {
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = counter;
    attributes.trigger.value_type = XSyncAbsolute;
    attributes.trigger.test_type = for_input ? XSyncNegativeComparison : XSyncPositiveComparison;
    XSyncIntToValue(&attributes.trigger.wait_value, threshold_ms);
    XSyncIntToValue(&attributes.delta, 0);
    attributes.events = True;
    const unsigned long fields = XSyncCACounter | XSyncCAValueType | XSyncCATestType |
                                 XSyncCAValue | XSyncCADelta | XSyncCAEvents;
    if (alarm == None) {
      alarm = XSyncCreateAlarm(x, fields, &attributes);
    } else {
      XSyncChangeAlarm(x, alarm, fields, &attributes);
    }
    XFlush(x);
  }

  // The counter's value in the event tells which way it crossed, so a late event cannot
  // confuse the state.
  void fired(const XSyncAlarmNotifyEvent& event) {
    const std::int64_t idle_ms = milliseconds(event.counter_value);
    const bool idle = idle_ms >= threshold_ms;
    if (idle) {
      last_input_us = g_get_monotonic_time() - idle_ms * 1000;
    } else {
      last_input_us.reset();
    }
    arm(idle);
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self) {
    auto* connection = static_cast<Connection*>(self);
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type != connection->event_base + XSyncAlarmNotify) return GDK_FILTER_CONTINUE;
    const auto& notify = *reinterpret_cast<const XSyncAlarmNotifyEvent*>(event);
    if (notify.alarm != connection->alarm) return GDK_FILTER_CONTINUE;
    if (notify.state != XSyncAlarmDestroyed) connection->fired(notify);
    return GDK_FILTER_REMOVE;
  }
};

std::unique_ptr<XIdleAlarm> XIdleAlarm::start(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  Display* x = gdk_x11_display_get_xdisplay(display);
  std::optional<IdleCounter> counter = idle_counter(x);
  if (!counter) return nullptr;
  auto connection = std::make_unique<Connection>(
      Connection{.x = x,
                 .event_base = counter->event_base,
                 .counter = counter->counter,
                 .alarm = None,
                 .last_input_us = std::nullopt});
  gdk_window_add_filter(nullptr, &Connection::filter, connection.get());
  connection->arm(false);
  return std::unique_ptr<XIdleAlarm>(new XIdleAlarm(std::move(connection)));
}

XIdleAlarm::XIdleAlarm(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

XIdleAlarm::~XIdleAlarm() {
  gdk_window_remove_filter(nullptr, &Connection::filter, connection_.get());
  XSyncDestroyAlarm(connection_->x, connection_->alarm);
  XFlush(connection_->x);
}

std::optional<double> XIdleAlarm::seconds_while_idle() const {
  if (!connection_->last_input_us) return std::nullopt;
  return static_cast<double>(g_get_monotonic_time() - *connection_->last_input_us) / 1e6;
}

}  // namespace orvane::system
