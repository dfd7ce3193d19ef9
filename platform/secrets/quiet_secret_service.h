#pragma once

#include <glib-object.h>

// A libsecret service whose every prompt fails at once instead of showing a dialog, so no call
// through it can ever ask the person for a password.
GType orvane_quiet_secret_service_get_type();
