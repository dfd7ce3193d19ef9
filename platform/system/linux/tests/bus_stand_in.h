#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

typedef struct _GSubprocess GSubprocess;
typedef struct _GDBusConnection GDBusConnection;

namespace orvane::system {

// A stand-in D-Bus service for a test, running until the test ends (its standard input then
// closes and it is stopped).
class StandIn {
 public:
  StandIn() = default;
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;
  ~StandIn();

  // Starts argv[0] with the arguments; false when it could not.
  bool spawn(const std::vector<std::string>& argv);
  // The first line it writes, or why there is none.
  std::string first_line();

 private:
  GSubprocess* process_ = nullptr;
};

// Whether the name has an owner on the bus (false when the bus does not answer).
bool name_has_owner(GDBusConnection* bus, const char* name);
// Runs the main loop until the condition holds or the time is up; gives the condition.
bool spin_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);
// Runs the main loop for this long.
void spin_for(std::chrono::milliseconds time);

}  // namespace orvane::system
