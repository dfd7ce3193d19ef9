// A small GLib program for the leak check's own tests (CMakeLists.txt here).
//   lsan_probe quarks     makes 2,100 quarks: GLib then drops its first block of quark slots,
//                         made while the library loaded (not ours to check), and ends with 0
//   lsan_probe own-leak   leaks a string it had GLib copy, as a fault of ours would (reported)
#include <glib.h>

#include <cstring>
#include <string>

namespace {

char* volatile kept = nullptr;

// Not inlined: the leak's stack shows it, as it shows a function of ours.
[[gnu::noinline]] void leak_a_copy() {
  kept = g_strdup("a copy nobody frees");
  kept = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "quarks") == 0) {
    for (int i = 0; i < 2100; ++i)
      g_quark_from_string(("orvane-probe-" + std::to_string(i)).c_str());
    return 0;
  }
  if (std::strcmp(argv[1], "own-leak") == 0) {
    leak_a_copy();
    return 0;
  }
  return 2;
}
