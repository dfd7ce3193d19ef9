// The orvane program.

#include "desktop/app/run_app.h"

int main(int argc, char** argv) { return orvane::desktop::run_app(argc, argv); }
