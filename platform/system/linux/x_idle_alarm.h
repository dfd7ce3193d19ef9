#pragma once

#include <memory>
#include <optional>

typedef struct _GdkDisplay GdkDisplay;

namespace orvane::system {

// The X server's time since the last input (the SYNC extension's IDLETIME counter), told by an
// alarm instead of asked for: the alarm fires once no input came for a second, and again at the
// next input. So while nobody types the time is known on the main thread without a round trip
// to the server, which a locked session asks for twice a second. Lives on the main thread; the
// alarm's events come through GDK's own connection.
class XIdleAlarm {
 public:
  // None when the display is not X11 or its SYNC extension has no IDLETIME counter.
  static std::unique_ptr<XIdleAlarm> start(GdkDisplay* display);
  ~XIdleAlarm();
  XIdleAlarm(const XIdleAlarm&) = delete;
  XIdleAlarm& operator=(const XIdleAlarm&) = delete;

  // Seconds since the last input once a second passed without any; none within a second of
  // input (or before the first alarm), when only the server can tell the time.
  std::optional<double> seconds_while_idle() const;

 private:
  struct Connection;
  explicit XIdleAlarm(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
};

}  // namespace orvane::system
