// The orvane program itself, started from an empty home folder under Xvfb and a session bus:
// the first start creates the private data folder, the record and the first log line; a
// second start raises the first one's window and ends; a start without a display fails, and one
// whose data folder cannot be created says why in a dialog.

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (Bool, None, Status) that its code would trip over.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/native/tests/headless_compositor.h"
#include "desktop/native/tests/stub_process.h"
#include "testing/support/files.h"
#include "testing/support/temp_dir.h"

extern char** environ;

namespace orvane::desktop {
namespace {

using namespace std::chrono_literals;

using testing_support::mode_of;
using testing_support::read_file;

// Real time: these tests watch another process.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The program with this home folder and display (and Wayland display and XDG data folder, when
// given), its standard error going to a file.
pid_t start_program(const std::filesystem::path& home, const char* display,
                    const std::filesystem::path& error_file, const char* wayland_display = nullptr,
                    const std::filesystem::path& data_home = {}) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text = *entry;
    if (text.starts_with("HOME=") || text.starts_with("XDG_DATA_HOME=") ||
        text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=")) {
      continue;
    }
    env.emplace_back(text);
  }
  env.push_back("HOME=" + home.string());
  if (display) env.push_back(std::string("DISPLAY=") + display);
  if (wayland_display) env.push_back(std::string("WAYLAND_DISPLAY=") + wayland_display);
  if (!data_home.empty()) env.push_back("XDG_DATA_HOME=" + data_home.string());
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  char program[] = ORVANE_PROGRAM;
  char* argv[] = {program, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The exit status, once the program has ended within the limit.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit = 60s) {
  int status = 0;
  bool ended = wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
  if (!ended || !WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// The program's normal top-level windows titled "orvane", by the process id GTK sets on them
// (its client leader window has the same title, but no window type), wherever a window
// manager has put them in the tree.
class Screen {
 public:
  // A window of another client may be destroyed while the tree is walked; Xlib's own handler
  // would end the test for it, and such a window is simply not one of the program's.
  Screen() : display_(XOpenDisplay(nullptr)) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Screen() {
    if (display_) XCloseDisplay(display_);
  }
  bool open() const { return display_ != nullptr; }

  std::vector<Window> windows_of(pid_t pid) {
    std::vector<Window> found;
    add_windows_of(pid, DefaultRootWindow(display_), found);
    return found;
  }

  bool viewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable;
  }

  // What a window manager sends when the person closes the window.
  void request_close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  void add_windows_of(pid_t pid, Window parent_window, std::vector<Window>& found) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, parent_window, &root, &parent, &children, &count)) return;
    const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
    const Atom type_atom = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    for (unsigned i = 0; i < count; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(display_, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type,
                             &format, &items, &after, &value) == Success &&
          value && items == 1 &&
          *reinterpret_cast<unsigned long*>(value) == static_cast<unsigned long>(pid)) {
        char* name = nullptr;
        if (has_property(children[i], type_atom) && XFetchName(display_, children[i], &name) &&
            name && std::strcmp(name, "orvane") == 0) {
          found.push_back(children[i]);
        }
        if (name) XFree(name);
      }
      if (value) XFree(value);
      add_windows_of(pid, children[i], found);
    }
    if (children) XFree(children);
  }

  bool has_property(Window window, Atom property) {
    int count = 0;
    Atom* properties = XListProperties(display_, window, &count);
    bool found = false;
    for (int i = 0; i < count; ++i) found = found || properties[i] == property;
    if (properties) XFree(properties);
    return found;
  }

  Display* display_;
};

class Program : public ::testing::Test {
 protected:
  void TearDown() override {
    if (first_ > 0) {
      ::kill(first_, SIGTERM);
      ::waitpid(first_, nullptr, 0);
    }
  }

  // Declared first, so that it stops after the program.
  std::optional<native::HeadlessCompositor> compositor_;
  testing_support::TempDir home_;
  std::filesystem::path folder_ = home_.path() / ".local" / "share" / "com.orvane.desktop";
  pid_t first_ = -1;
};

TEST_F(Program, ASecondStartRaisesTheFirstAndEnds) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    GTEST_SKIP() << "run under xvfb-run inside dbus-run-session";
  }
  // The status item registers with a watcher, as on a desktop that shows one.
  native::StubProcess watcher;
  ASSERT_TRUE(watcher.spawn({ORVANE_DBUS_PYTHON, ORVANE_WATCHER_SCRIPT}));
  ASSERT_EQ(watcher.first_line(), "ready");
  Screen screen;
  ASSERT_TRUE(screen.open());
  first_ = start_program(home_.path(), display, home_.path() / "first.err");
  ASSERT_GT(first_, 0);

  const auto log = folder_ / "delivery.log";
  // The start, how the Keychain session was restored (which depends on the Secret Service this
  // bus may start), the engine's start and its first waiting reason, and the workspace's first
  // paint, which comes when the page has loaded, before or after the engine's lines.
  ASSERT_TRUE(wait_until([&] {
    const std::string text = read_file(log);
    return text.contains("engine waiting: ads are paused\n") &&
           text.contains("  workspace first paint ");
  })) << read_file(home_.path() / "first.err");
  EXPECT_EQ(mode_of(folder_), 0700u);
  EXPECT_EQ(mode_of(folder_ / "production-preferences.json"), 0600u);
  EXPECT_EQ(mode_of(log), 0600u);
  const std::string first_log = read_file(log);
  EXPECT_NE(first_log.find("+00:00  app started; ads are paused\n"), std::string::npos)
      << first_log;
  EXPECT_NE(first_log.find("Keychain"), std::string::npos) << first_log;

  ASSERT_TRUE(wait_until([&] { return screen.windows_of(first_).size() == 1; }));
  const Window main = screen.windows_of(first_).front();
  ASSERT_TRUE(wait_until([&] { return screen.viewable(main); }));
  screen.request_close(main);
  ASSERT_TRUE(wait_until([&] { return !screen.viewable(main); }));

  const pid_t second = start_program(home_.path(), display, home_.path() / "second.err");
  ASSERT_GT(second, 0);
  EXPECT_EQ(wait_for_exit(second), 0) << read_file(home_.path() / "second.err");
  EXPECT_TRUE(wait_until([&] { return screen.viewable(main); }));
  EXPECT_TRUE(screen.windows_of(second).empty());
  EXPECT_EQ(read_file(log), first_log);
  EXPECT_EQ(::waitpid(first_, nullptr, WNOHANG), 0);  // the first still runs
}

TEST_F(Program, WithoutAStatusNotifierHostItKeepsRunning) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    GTEST_SKIP() << "run under xvfb-run inside dbus-run-session";
  }
  Screen screen;
  ASSERT_TRUE(screen.open());
  first_ = start_program(home_.path(), display, home_.path() / "first.err");
  ASSERT_GT(first_, 0);
  ASSERT_TRUE(wait_until([&] { return screen.windows_of(first_).size() == 1; }))
      << read_file(home_.path() / "first.err");
  // The status item's tray fallback used to bring the process down within seconds.
  EXPECT_FALSE(wait_until([&] { return ::waitpid(first_, nullptr, WNOHANG) != 0; }, 5s))
      << read_file(home_.path() / "first.err");
}

TEST_F(Program, OnAWaylandSessionItsWindowsGoThroughXWayland) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "run inside dbus-run-session";
  if (!std::filesystem::exists(ORVANE_WESTON)) GTEST_SKIP() << "no weston (scripts/bootstrap)";
  std::string failure;
  ASSERT_TRUE(compositor_.emplace().start(ORVANE_WESTON, failure)) << failure;
  Screen screen;  // XWayland's
  ASSERT_TRUE(screen.open());
  first_ = start_program(home_.path(), std::getenv("DISPLAY"), home_.path() / "first.err",
                         std::getenv("WAYLAND_DISPLAY"));
  ASSERT_GT(first_, 0);
  EXPECT_TRUE(wait_until([&] { return screen.windows_of(first_).size() == 1; }))
      << "the main window on XWayland; " << read_file(home_.path() / "first.err");
}

// Started from the desktop, nobody reads standard error: the reason shows in a dialog too, and
// the program ends once the person closes it.
TEST_F(Program, AStartWhoseDataFolderCannotBeCreatedSaysWhyInADialog) {
  const char* display = std::getenv("DISPLAY");
  if (!display) GTEST_SKIP() << "run under xvfb-run";
  Screen screen;
  ASSERT_TRUE(screen.open());
  // A regular file where the data folder's parent belongs: no one, root included, can create it.
  const std::filesystem::path blocker = home_.path() / "not-a-folder";
  std::ofstream(blocker) << "x";
  first_ = start_program(home_.path(), display, home_.path() / "err", nullptr, blocker);
  ASSERT_GT(first_, 0);
  ASSERT_TRUE(wait_until([&] { return screen.windows_of(first_).size() == 1; }, 20s))
      << read_file(home_.path() / "err");
  const Window dialog = screen.windows_of(first_).front();
  ASSERT_TRUE(wait_until([&] { return screen.viewable(dialog); }));
  EXPECT_EQ(read_file(home_.path() / "err"),
            "orvane could not start. The data folder cannot be created.\n");
  screen.request_close(dialog);
  EXPECT_EQ(wait_for_exit(first_), 1);
  first_ = -1;
}

TEST_F(Program, AStartWithoutADisplayFailsWithTheReason) {
  const pid_t pid = start_program(home_.path(), nullptr, home_.path() / "err");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_for_exit(pid), 1);
  EXPECT_EQ(read_file(home_.path() / "err"),
            "orvane could not start. The display cannot be opened.\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "production-preferences.json"));
}

}  // namespace
}  // namespace orvane::desktop
