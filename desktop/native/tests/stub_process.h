#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvane::native {

// A helper process of a display test (a stand-in D-Bus service), running until its standard
// input closes or the test ends, when it is stopped and reaped.
class StubProcess {
 public:
  StubProcess() = default;
  StubProcess(const StubProcess&) = delete;
  StubProcess& operator=(const StubProcess&) = delete;
  ~StubProcess();

  // Starts argv[0] with the arguments and this process's environment; false when it could not.
  bool spawn(const std::vector<std::string>& argv);
  // The first line it writes, or why there is none (waits up to 10 s).
  std::string first_line();

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
};

}  // namespace orvane::native
