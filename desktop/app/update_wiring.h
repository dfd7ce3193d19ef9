// The updater in the application: the update commands' settings over the install tree the
// program runs from, and what a successful start does there. The launcher at the tree's root
// watches a new version's first start; the program confirms it once its page and its engine
// have run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/shell/app_context.h"
#include "desktop/updates/update_settings.h"
#include "platform/shell/application.h"
#include "platform/updater/install_root.h"

namespace orvane::desktop {

// The install tree the program runs from, and its own version folder's name there.
struct InstallPlace {
  updater::InstallRoot root;
  std::string own;
};

// Nothing when the program runs from elsewhere (a build folder, say).
std::optional<InstallPlace> find_install_place();

updates::UpdateSettings update_settings(shell::Application& shell, const AppContext& context,
                                        const std::optional<InstallPlace>& install);

// A successful start in the install tree: this version's trial ends, and every version but
// the current, the previous and this one goes, with what interrupted installs left (not while
// an update operation runs, which may be unpacking a version). Empty when the program runs
// from elsewhere.
std::function<void(const std::shared_ptr<shell::AppState>&)> start_confirmation(
    const std::optional<InstallPlace>& install);

}  // namespace orvane::desktop
