// The updater in the application: the update commands' settings over the install tree the
// program runs from, and that tree's trial of a new version at start.
#pragma once

#include <optional>

#include "desktop/shell/app_context.h"
#include "desktop/updates/update_settings.h"
#include "platform/shell/application.h"
#include "platform/updater/install_root.h"

namespace orvane::desktop {

// What the start found in the install tree (nothing when the program runs from elsewhere).
struct InstallStart {
  std::optional<updater::InstallRoot> root;
  updater::InstallRoot::Start start = updater::InstallRoot::Start::settled;
};

// Reads the trial for the running version. A version that was started once without
// confirming is rolled back: the caller then starts `current` again, the previous version.
InstallStart begin_install_start();

updates::UpdateSettings update_settings(shell::Application& shell, const AppContext& context,
                                        const InstallStart& install);

}  // namespace orvane::desktop
