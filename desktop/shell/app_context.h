#pragma once
// The generated application context: everything the web-view shell needs before the first
// window exists. Built once at start; read-only afterwards.

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desktop/shell/embedded_assets.h"
#include "platform/shell/application.h"

namespace orvane::desktop {

struct PackageInfo {
  std::string name;
  std::string version;
};

struct AppContext {
  std::string_view config_text;   // the configuration document, verbatim
  nlohmann::ordered_json config;  // and parsed, in document order
  std::string csp;                // the configured policy with the script hashes
  std::vector<std::string> script_hashes;
  std::map<std::string, std::vector<std::string>> inline_script_hashes;  // per page: none
  shell::Capability capability;
  PackageInfo package;
  std::vector<shell::WindowConfig> windows;
  std::unordered_map<std::string_view, const EmbeddedAsset*> assets;  // by request path
};

std::expected<AppContext, std::string> build_app_context();

// The policy with the hashes appended, in order, to the sources of script-src.
std::expected<std::string, std::string> policy_with_script_hashes(
    std::string_view policy, std::span<const std::string> hashes);

}  // namespace orvane::desktop
