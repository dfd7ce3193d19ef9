// The program's entry: builds the application context, lets one instance run at a time,
// builds the web-view application, registers its pieces and runs it with the set-up hook.
#pragma once

namespace orvane::desktop {

// Returns once the application has ended: its exit status; 0 for a later start that asked the
// running instance to raise its window; 1, after "orvane could not start." and the error on
// standard error, when the application could not be built or run.
int run_app(int argc, char** argv);

}  // namespace orvane::desktop
