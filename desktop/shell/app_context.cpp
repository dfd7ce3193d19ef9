/*
 * Builds the AppContext from the embedded configuration document and the embedded tables, stopping
 * at the first problem with a one-line message. build_app_context parses the document and adds the
 * embedded script hashes to the configured content security policy. It then reads the product name
 * and version, fixes the single capability, turns each app.windows entry into a WindowConfig, and
 * indexes the embedded assets by key. The helpers member and text_at walk nested object keys and
 * return null or an error instead of throwing.
 */
#include "desktop/shell/app_context.h"

#include "desktop/shell/config_document.h"
#include "desktop/shell/trusted_origin.h"

namespace orvane::desktop {
namespace {

using Json = nlohmann::ordered_json;

// Follows the keys one level at a time; a non-object on the way or a missing key gives null. So
// {"app","security","csp"} needs both app and security to be objects.
const Json* member(const Json& object, std::initializer_list<std::string_view> path) {
  const Json* at = &object;
  for (std::string_view key : path) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

std::expected<std::string, std::string> text_at(const Json& document,
                                                std::initializer_list<std::string_view> path) {
  const Json* value = member(document, path);
  if (!value || !value->is_string()) {
    return std::unexpected("The configuration document lacks a text it needs.");
  }
  return value->get<std::string>();
}

std::expected<shell::WindowConfig, std::string> window_config(const Json& entry) {
  // Missing or mistyped fields fall back to an empty string or 0 rather than failing; only the
  // label is required.
  auto text = [&](std::string_view key) -> std::string {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto number = [&](std::string_view key) -> int {
    auto it = entry.find(key);
    return it != entry.end() && it->is_number_integer() ? it->get<int>() : 0;
  };
  shell::WindowConfig config;
  config.label = text("label");
  if (config.label.empty()) return std::unexpected("A window entry has no label.");
  config.title = text("title");
  config.width = number("width");
  config.height = number("height");
  config.min_width = number("minWidth");
  config.min_height = number("minHeight");
  auto center = entry.find("center");
  config.center = center != entry.end() && center->is_boolean() && center->get<bool>();
  // Only the exact text Dark selects the dark theme; "dark" or a missing theme leaves it off.
  config.dark_theme = text("theme") == "Dark";
  config.background_color = text("backgroundColor");
  return config;
}

}  // namespace

std::expected<std::string, std::string> policy_with_script_hashes(
    std::string_view policy, std::span<const std::string> hashes) {
  constexpr std::string_view kDirective = "script-src";
  std::size_t start = 0;
  while (start < policy.size()) {
    // Directives are split at each ';', and the last one runs to the end of the policy.
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    // Leading spaces are skipped. The name must end at the ';' or be followed by a space, so a
    // longer name that merely starts with script-src does not match.
    std::size_t name = policy.find_first_not_of(' ', start);
    if (name < end && policy.substr(name, kDirective.size()) == kDirective &&
        (name + kDirective.size() == end || policy[name + kDirective.size()] == ' ')) {
      // Example: the policy "default-src 'self'; script-src 'self'; img-src *" with hash H becomes
      // "default-src 'self'; script-src 'self' H; img-src *".
      std::string composed(policy.substr(0, end));
      for (const std::string& hash : hashes) composed += " " + hash;
      composed += policy.substr(end);
      return composed;
    }
    // Only the first matching directive receives the hashes.
    start = end + 1;
  }
  return std::unexpected("The content security policy has no script-src directive.");
}

std::expected<AppContext, std::string> build_app_context() {
  AppContext context;
  context.config_text = config_document_text();
  // Parsing with exceptions off yields a discarded value on bad input, which is checked next.
  context.config = Json::parse(context.config_text, nullptr, false);
  if (context.config.is_discarded() || !context.config.is_object()) {
    return std::unexpected("The configuration document is not valid JSON.");
  }

  for (std::string_view hash : embedded_script_hashes()) context.script_hashes.emplace_back(hash);
  // operator[] inserts an empty hash list for each page, so every page has an entry.
  for (std::string_view page : embedded_pages()) context.inline_script_hashes[std::string(page)];
  auto configured = text_at(context.config, {"app", "security", "csp"});
  if (!configured) return std::unexpected(configured.error());
  auto csp = policy_with_script_hashes(*configured, context.script_hashes);
  if (!csp) return std::unexpected(csp.error());
  context.csp = std::move(*csp);

  auto name = text_at(context.config, {"productName"});
  auto version = text_at(context.config, {"version"});
  // When both are missing, the name's error is the one reported.
  if (!name || !version) return std::unexpected(name ? version.error() : name.error());
  context.package = {*name, *version};

  // One capability: window "main", the application's own origin, the two event commands.
  context.capability = {
      .identifier = "main",
      .windows = {"main"},
      .commands = {std::string(shell::kListenCommand), std::string(shell::kUnlistenCommand)},
      .origin = is_trusted_origin_text};

  const Json* windows = member(context.config, {"app", "windows"});
  // An empty array counts as having no window entry.
  if (!windows || !windows->is_array() || windows->empty()) {
    return std::unexpected("The configuration document has no window entry.");
  }
  for (const Json& entry : *windows) {
    auto window = window_config(entry);
    if (!window) return std::unexpected(window.error());
    context.windows.push_back(std::move(*window));
  }

  for (const EmbeddedAsset& asset : embedded_assets()) {
    // emplace refuses a key it already holds, so a duplicate in the asset table fails the whole
    // build.
    if (!context.assets.emplace(asset.key, &asset).second) {
      return std::unexpected("The asset table holds a key twice.");
    }
  }
  return context;
}

}  // namespace orvane::desktop
