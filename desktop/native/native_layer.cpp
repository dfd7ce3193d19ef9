/*
 * Drives the status item and its controls menu, and answers the host's polls. Menu choices and
 * card events go through OVControlTarget or the layer's handlers, which record what happened in
 * state_ (a pending action, a clicked placement, one-shot flags) and then raise a signal through
 * the host's callback. The host collects the details with status, take_click and
 * take_control_action, and each of these clears what it hands over. init builds the menu, and
 * pauseAds relies on it having run.
 */
#include "desktop/native/native_layer.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "desktop/native/account_export_file.h"

namespace orvane::native {
namespace {

constexpr char status_item_name[] = "orvane";
constexpr double recent_input_seconds = 120;
constexpr surface::Size status_icon_size{22, 22};

surface::SavePanel account_export_panel() {
  return {.title = "Save account records",
          .proposed_name = "orvane-account.json",
          .folder = std::nullopt,
          .allowed_types = {{"JSON", "application/json", "*.json"}},
          .can_create_folders = true};
}

// The last extension is compared case-insensitively: "a.JSON" passes, but "a.json.txt" and a name
// with no extension do not.
bool has_json_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".json";
}

}  // namespace

void OVControlTarget::openApp() {
  layer_.state_.pending_action = ControlAction::open_app;
  layer_.raise(NativeSignal::open_app);
}

void OVControlTarget::pauseAds() {
  NativeState& state = layer_.state_;
  // A preview counts as running, so choosing Pause during one records a pause and hides the panel
  // even when delivery is disabled.
  if (state.enabled || state.preview) {
    state.enabled = false;
    state.pending_action = ControlAction::pause;
    layer_.dismiss_panel();
    state.pause_item->set_title("Resume ads");
    layer_.raise(NativeSignal::pause);
  } else {
    // The title stays: the host titles the item again when delivery resumes.
    state.pending_action = ControlAction::resume;
    layer_.raise(NativeSignal::resume);
  }
}

void OVControlTarget::quitApp() {
  layer_.state_.pending_action = ControlAction::quit;
  layer_.raise(NativeSignal::quit);
}

NativeLayer::NativeLayer(std::unique_ptr<surface::Driver> surface,
                         std::unique_ptr<system::Driver> system)
    : surface_(std::move(surface)), system_(std::move(system)) {}

NativeLayer::~NativeLayer() = default;

void NativeLayer::init(const std::uint8_t* icon_png, std::size_t icon_length) {
  // A null or empty icon leaves any icon from an earlier call in place.
  if (icon_png && icon_length > 0) {
    state_.status_icon = std::make_shared<const surface::Image>(
        surface::Image{.png = std::vector<std::uint8_t>(icon_png, icon_png + icon_length),
                       .size = status_icon_size,
                       .is_template = false});
  }
  // The menu is built once, so on a later init, pause_item and the target that the actions capture
  // (owned by control_target) remain the ones in use.
  if (!state_.control_target) {
    state_.control_target = std::make_unique<OVControlTarget>(*this);
    OVControlTarget* target = state_.control_target.get();
    state_.controls_menu = std::make_shared<surface::Menu>();
    surface::Menu& menu = *state_.controls_menu;
    menu.add_item(
        "Open orvane", [target] { target->openApp(); }, true);
    state_.pause_item = &menu.add_item(
        "Pause ads", [target] { target->pauseAds(); }, false);
    menu.add_separator();
    menu.add_item(
        "Quit", [target] { target->quitApp(); }, true);
  }
  refresh_status_item();
  state_.usable = system_->session_screen_usable();
  register_observers();
}

// Creates the status item on first use, then resets the button to the plain icon with the controls
// menu: any strip host is cleared and dropped, and the click delay goes back to 0. Without a
// button it returns early and leaves any strip host as it was.
void NativeLayer::refresh_status_item() {
  if (!state_.status_item) state_.status_item = surface_->make_status_item(status_item_name);
  surface::StatusItem& item = *state_.status_item;
  surface::StatusButton* button = item.button();
  if (!button) return;
  button->remove_all_subviews();
  if (state_.strip_host) {
    state_.strip_host->clearEffects();
    state_.strip_host.reset();
  }
  state_.clicks_allowed_after = 0;
  item.set_length(surface::StatusItem::variable_length);
  button->set_title("");
  button->set_image(state_.status_icon);
  button->set_tooltip("orvane — Ready");
  button->set_accessibility_label("orvane controls");
  item.set_menu(state_.controls_menu);
  item.set_visible(true);
}

void NativeLayer::raise(NativeSignal signal) {
  // Without a callback the signal goes nowhere, but the state it announces stays for the next
  // poll.
  if (state_.signal_callback) state_.signal_callback(static_cast<std::uint32_t>(signal));
}

MenuBarSlotFacts NativeLayer::menu_bar_slot_facts() {
  MenuBarSlotFacts facts;
  const surface::StatusItem* item = state_.status_item.get();
  // When there is no item or no button, the facts are returned with their false defaults, which
  // makes the slot unavailable.
  if (!item) return facts;
  facts.item_visible = item->visible();
  facts.menu_bar_visible = system_->menu_bar_shown();
  const surface::StatusButton* button = item->button();
  facts.button_has_window = button != nullptr;
  if (!button) return facts;
  const surface::Window& window = button->window();
  facts.window_visible = window.visible();
  facts.window_occlusion_visible = window.occlusion_visible();
  facts.screen = window.screen();
  // Where no panel reserves a band, the bar hides itself or floats over the windows (and a
  // strip there would cover a maximised window's controls).
  facts.menu_bar_hides_automatically =
      system_->menu_bar_hides_automatically() ||
      (facts.screen && surface::panel_band(*facts.screen).is_empty());
  facts.button_hidden = button->view().hidden_or_inside_hidden();
  // The button's rectangle is taken at its window's origin, with the button's own size.
  facts.button_on_screen = {window.frame().origin, button->bounds().size};
  return facts;
}

double NativeLayer::main_screen_scale() {
  auto screen = surface_->main_screen();
  return screen ? screen->backing_scale_factor : 0;
}

void NativeLayer::placement_clicked(const std::string& placement) {
  state_.clicked_placement = placement;
  raise(NativeSignal::look_again);
}

void NativeLayer::card_closed() {
  // The panel stays until the next dismiss_panel; the status shows it as not visible.
  state_.dismissed = true;
  if (state_.panel) state_.panel->order_out();
  raise(NativeSignal::look_again);
}

void NativeLayer::show_controls_menu() {
  surface::StatusItem* item = state_.status_item.get();
  surface::StatusButton* button = item ? item->button() : nullptr;
  if (!button || !state_.controls_menu) return;
  // The menu opens at x 0 and at a y equal to the button's height.
  button->window().pop_up_menu(state_.controls_menu, {0, button->bounds().size.height});
}

std::uint32_t NativeLayer::status() {
  // A panel that went, came or moved changed the work area, and the strip follows its band.
  if (state_.status_item) state_.status_item->follow_screen();
  double idle = system_->seconds_since_last_input();
  bool candidate_visible = false;
  OVAdHostView* host = state_.strip_host.get();
  // For a card, visibility needs the panel to be shown and uncovered, and the host is the panel's
  // content view; a content view that is not an OVAdHostView leaves host null, so visible is never
  // reported.
  if (state_.card_shown) {
    candidate_visible =
        state_.panel && state_.panel->visible() && state_.panel->occlusion_visible();
    host = state_.panel ? dynamic_cast<OVAdHostView*>(state_.panel->content_view().get()) : nullptr;
  } else if (state_.strip_shown) {
    candidate_visible = menu_bar_slot_available();
  }
  // May settle the creative and raise signal 0 before the status is read.
  if (host) host->updateSettlement();

  std::uint32_t mask = 0;
  // visible also needs a settled creative and a media_time at or past clicks_allowed_after, which
  // refresh_status_item resets to 0.
  if (candidate_visible && host && host->settled() && media_time() >= state_.clicks_allowed_after) {
    mask |= NativeStatus::visible;
  }
  if (!state_.asleep()) mask |= NativeStatus::awake;
  if (state_.usable) mask |= NativeStatus::unlocked;
  // The idle time must be finite, non-negative and under 120 seconds: 119.9 counts, but 120, a
  // negative value or NaN do not.
  if (std::isfinite(idle) && idle >= 0 && idle < recent_input_seconds) {
    mask |= NativeStatus::recently_active;
  }
  if (menu_bar_slot_available()) mask |= NativeStatus::menu_bar_available;
  if (state_.dismissed) mask |= NativeStatus::dismissed;
  if (state_.interrupted) mask |= NativeStatus::interrupted;
  if (state_.network_restored) mask |= NativeStatus::network_restored;
  // These three flags are one-shot: each event appears in exactly one status call and is then
  // cleared.
  state_.dismissed = false;
  state_.interrupted = false;
  state_.network_restored = false;
  return mask;
}

std::optional<std::string> NativeLayer::take_click() {
  // Hands over the clicked placement and clears it, so each click is taken only once.
  return std::exchange(state_.clicked_placement, std::nullopt);
}

ControlAction NativeLayer::take_control_action() {
  return std::exchange(state_.pending_action, ControlAction::none);
}

void NativeLayer::set_controls_enabled(bool enabled) {
  // A pause chosen in the menu and not yet taken wins over an enable sent before it was seen.
  if (enabled && state_.pending_action == ControlAction::pause) return;
  state_.enabled = enabled;
  if (!state_.pause_item) return;
  state_.pause_item->set_title(enabled ? "Pause ads" : "Resume ads");
  state_.pause_item->set_enabled(true);
}

void NativeLayer::arm() { state_.usable = system_->session_screen_usable(); }

void NativeLayer::dismiss_panel() {
  // Moving the panel out of state_ releases the layer's hold on it once it is ordered out.
  if (auto panel = std::move(state_.panel)) panel->order_out();
  state_.card_shown = false;
  state_.strip_shown = false;
  state_.preview = false;
  // A dismissal that status has not yet reported is dropped here.
  state_.dismissed = false;
  refresh_status_item();
}

ExportResult NativeLayer::save_account_export(const std::uint8_t* bytes, std::size_t length) {
  // Null bytes are accepted only with a zero length.
  if (!bytes && length > 0) return ExportResult::write_failed;
  surface::SavePanel panel = account_export_panel();
  std::optional<std::filesystem::path> chosen;
  while (true) {
    chosen = surface_->run_save_panel(panel);
    if (!chosen) return ExportResult::cancelled;
    if (has_json_extension(*chosen)) break;
    // The records are saved as JSON only: the name gets its extension, and a file of that name
    // is replaced only after the panel's own question, asked of the name shown again.
    std::filesystem::path named = *chosen;
    named += ".json";
    std::error_code unused;
    // symlink_status makes a dangling link count as taken. For example, choosing "records" where
    // "records.json" exists reopens the panel proposing "records.json" in that folder; the loop
    // ends once a .json name is chosen or a free name is found.
    if (!std::filesystem::exists(std::filesystem::symlink_status(named, unused))) {
      chosen = std::move(named);
      break;
    }
    panel.proposed_name = named.filename().string();
    panel.folder = named.parent_path();
  }
  bool written = write_file_atomically(*chosen, {bytes, length});
  return written ? ExportResult::saved : ExportResult::write_failed;
}

// A null url is refused without reaching the driver.
bool NativeLayer::open(const char* url) { return url && surface_->open_url(url); }

}  // namespace orvane::native
