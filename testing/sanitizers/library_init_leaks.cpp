// Linked into every program of an address-sanitizer build: what the shared libraries allocate in
// their own constructors, while they load, is left out of the leak check. GLib makes its first
// block of quark slots there and drops it by design once a process passes 2,048 quarks (the GTK
// save panel does); Debian's GLib has no frame pointers, so a stack recorded the fast way ends in
// g_malloc, exactly like a leak of ours through GLib, and no suppression can tell the two apart.
// The dynamic linker runs a program's pre-initialisers before any library's constructor and the
// program's own constructors after all of them: everything our code allocates stays checked.
#include <sanitizer/lsan_interface.h>

namespace {

void ignore_library_constructors(int, char**, char**) { __lsan_disable(); }

// Before every other constructor of the program, so that its own static objects are checked.
[[gnu::constructor(101)]] void check_from_here_on() { __lsan_enable(); }

[[gnu::section(".preinit_array"), gnu::used]] void (*const ignore_from_load)(int, char**, char**) =
    ignore_library_constructors;

}  // namespace
