// The placements as an assistive technology reaches them: over the accessibility bus, from
// another process (atspi_client.py), on a real X server (see placement_display_fixture.h).

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "desktop/native/native_access.h"
#include "desktop/native/tests/placement_display_fixture.h"

namespace orvane::native {
namespace {

struct Seen {
  bool found = false;
  std::string description;
  std::vector<std::string> actions;
  bool done = false;
};

class AccessibilityOnDisplay : public PlacementOnDisplay {
 protected:
  bool accessibility_bus() const override { return true; }

  // Asks the client about the button with that name, doing the action if one is given; the
  // main loop runs meanwhile, so this process answers the client's calls.
  Seen ask(const std::string& name, const std::string& action = "") {
    std::string pid = std::to_string(getpid());
    std::vector<const char*> argv{ORVANE_DBUS_PYTHON, ORVANE_ATSPI_CLIENT, pid.c_str(),
                                  name.c_str()};
    if (!action.empty()) argv.push_back(action.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* client = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!client) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return {};
    }
    struct Reply {
      bool done = false;
      std::string out;
    } reply;
    g_subprocess_communicate_utf8_async(
        client, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* r = static_cast<Reply*>(data);
          char* out = nullptr;
          if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr,
                                                   nullptr) &&
              out) {
            r->out = out;
          }
          g_free(out);
          r->done = true;
        },
        &reply);
    EXPECT_TRUE(spin_until([&] { return reply.done; }, kWaitLimit)) << "the client did not answer";
    g_object_unref(client);
    Seen seen;
    nlohmann::json o = nlohmann::json::parse(reply.out, nullptr, false);
    if (!o.is_object() || !o.contains("found")) {
      ADD_FAILURE() << "the client wrote: " << reply.out;
      return seen;
    }
    seen.found = o["found"].get<bool>();
    if (!seen.found) return seen;
    seen.description = o.value("description", "");
    seen.actions = o.value("actions", std::vector<std::string>{});
    seen.done = o.value("done", false);
    return seen;
  }
};

const std::string card_name = "Sponsored: Fresh coffee, delivered";

TEST_F(AccessibilityOnDisplay, ACardIsAButtonThatPressesAndCancelsThroughTheClickGates) {
  ASSERT_TRUE(ov_show_image("card-1", "Fresh coffee, delivered", "#1A73E8", nullptr, true, false,
                            false, false, false));
  ASSERT_TRUE(spin_until(visible, kWaitLimit));

  Seen seen = ask(card_name);
  ASSERT_TRUE(seen.found) << "no push button named '" << card_name << "' on the bus";
  EXPECT_EQ(seen.description, "Open the reviewed offer inside orvane.");
  EXPECT_EQ(seen.actions, (std::vector<std::string>{"press", "cancel"}));

  // The bus answers an action before the application takes it, so what counts is the effect.
  // Before the click time, a press is refused as a click would be.
  double opens = native_layer().clicks_allowed_after_for_test();
  native_layer().set_clicks_allowed_after_for_test(1e12);
  signals.clear();
  ASSERT_TRUE(ask(card_name, "press").done);
  EXPECT_EQ(ov_take_click(), nullptr);
  EXPECT_TRUE(signals.empty());
  native_layer().set_clicks_allowed_after_for_test(opens);

  ASSERT_TRUE(ask(card_name, "press").done);
  char* clicked = ov_take_click();
  EXPECT_STREQ(clicked, "card-1");
  ov_free(clicked);
  EXPECT_EQ(signals, std::vector<std::uint32_t>{0});

  signals.clear();
  ASSERT_TRUE(ask(card_name, "cancel").done);
  EXPECT_EQ(signals, std::vector<std::uint32_t>{0});
  EXPECT_TRUE(ov_status() & NativeStatus::dismissed);
  // Once the card is out of sight, a press no longer counts.
  signals.clear();
  ask(card_name, "press");
  EXPECT_EQ(ov_take_click(), nullptr);
  EXPECT_TRUE(signals.empty());
}

TEST_F(AccessibilityOnDisplay, AStripOffersPressButNotCancel) {
  ASSERT_TRUE(
      spin_until([] { return ov_status() & NativeStatus::menu_bar_available; }, kWaitLimit));
  ASSERT_TRUE(ov_show_image("strip-1", "Fresh coffee, delivered", "#2E7D32", nullptr, false, false,
                            false, false, false));
  ASSERT_TRUE(spin_until(visible, kWaitLimit));
  Seen seen = ask(card_name);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.actions, std::vector<std::string>{"press"});
  EXPECT_FALSE(ask(card_name, "cancel").done) << "no cancel is offered";
  EXPECT_TRUE(ask(card_name, "press").done);
  char* clicked = ov_take_click();
  EXPECT_STREQ(clicked, "strip-1");
  ov_free(clicked);
}

}  // namespace
}  // namespace orvane::native
