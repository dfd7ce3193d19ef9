/*
 * Unit tests for the shell's pieces: command keys, parsing of page messages, how command calls
 * answer and report bad arguments, the command table, the state registry and the GLib main-thread
 * dispatcher. Command calls are built by make_call around a Recorded, which collects every answer
 * a call's reply delivers, so a test can count answers after the call is gone. The dispatcher
 * tests turn the default GLib main context by hand with g_main_context_iteration; posted closures
 * run only while it turns. The last test repeats a race between posting threads and close() over
 * several rounds.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/shell/command.h"
#include "platform/shell/command_key.h"
#include "platform/shell/command_table.h"
#include "platform/shell/main_dispatcher.h"
#include "platform/shell/page_message.h"
#include "platform/shell/state_registry.h"

namespace orvane::shell {
namespace {

// Thirty-two keys are drawn; the set keeps only distinct ones, so its size of 32 shows no two were
// equal.
TEST(CommandKey, IsTwentyCharactersOfZ85AndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 32; ++i) {
    std::string key = make_command_key();
    ASSERT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    ".-:+=^!/*?&<>()[]{}@%$#"),
              std::string::npos);
    seen.insert(key);
  }
  EXPECT_EQ(seen.size(), 32u);
}

TEST(CommandKey, MatchesOnlyTheWholeKey) {
  EXPECT_TRUE(command_keys_match("abcdefghij0123456789", "abcdefghij0123456789"));
  // A key one character shorter is refused, so matching checks length as well as the shared
  // prefix.
  EXPECT_FALSE(command_keys_match("abcdefghij0123456789", "abcdefghij012345678"));
  EXPECT_FALSE(command_keys_match("abcdefghij0123456789", "abcdefghij0123456780"));
  EXPECT_FALSE(command_keys_match("abcdefghij0123456789", ""));
}

// Keys that are not 20 characters or not strings, a missing or non-string command, args that are
// not an object, a repeated field, trailing text and very deep nesting are all refused; unknown
// fields such as "x" are tolerated.
TEST(PageMessageTest, TakesOnlyAKeyedCallOfTheExactShape) {
  const std::string key = "abcdefghij0123456789";
  auto read = read_page_message(
      R"({"key": "abcdefghij0123456789", "command": "echo", "args": {"a": [1]}, "x": 0})", key);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->command, "echo");
  EXPECT_EQ(read->args, nlohmann::json::parse(R"({"a": [1]})"));
  // With args absent, the message still reads, and args becomes an empty object.
  auto no_args = read_page_message(R"({"key": "abcdefghij0123456789", "command": "x"})", key);
  ASSERT_TRUE(no_args);
  EXPECT_EQ(no_args->args, nlohmann::json::object());

  // 200 nested arrays inside args; this message must be refused like the malformed ones.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  for (const std::string& refused : {
           std::string(""),
           std::string("\"not an object\""),
           std::string(R"({"command": "echo", "args": {}})"),
           std::string(R"({"key": "abcdefghij012345678", "command": "echo", "args": {}})"),
           std::string(R"({"key": 7, "command": "echo"})"),
           std::string(R"({"key": "abcdefghij0123456789", "args": {}})"),
           std::string(R"({"key": "abcdefghij0123456789", "command": 1, "args": {}})"),
           std::string(R"({"key": "abcdefghij0123456789", "command": "echo", "args": [1]})"),
           std::string(R"({"key": "abcdefghij0123456789", "command": "echo", "args": null})"),
           std::string(R"({"key": "abcdefghij0123456789", "command": "a", "command": "b"})"),
           std::string(R"({"key": "abcdefghij0123456789", "command": "echo"} x)"),
           R"({"key": "abcdefghij0123456789", "command": "echo", "args": {"a": )" + deep + "}}",
       }) {
    auto message = read_page_message(refused, key);
    ASSERT_FALSE(message) << refused;
    // Every refusal gives the same error, kInvalidCommandKey, whichever check failed.
    EXPECT_EQ(message.error(), kInvalidCommandKey) << refused;
  }
}

// The reply lambda captures this, so a Recorded must outlive every call made from it.
struct Recorded {
  std::vector<CommandResult> answers;
  CommandReply reply() {
    return CommandReply([this](CommandResult r) { answers.push_back(std::move(r)); });
  }
};

// Each call is for the "main" label with an empty WebViewRef and nullptr.
CommandCall make_call(Recorded& rec, std::string name, nlohmann::json args) {
  return CommandCall(std::move(name), std::move(args), "main", WebViewRef(), nullptr, rec.reply());
}

TEST(CommandReplyTest, AnswersExactlyOnce) {
  Recorded rec;
  {
    CommandCall call = make_call(rec, "x", {});
    call.answer(1);
    // The second answer is dropped; only the value 1 reaches the recorder.
    call.answer(2);
  }
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_EQ(*rec.answers[0], 1);
}

TEST(CommandReplyTest, DroppedOrMovedCallAnswersFailureOnce) {
  Recorded rec;
  {
    CommandCall call = make_call(rec, "x", {});
    // The moved-from call gives no answer; the moved-to one is destroyed unanswered and answers
    // kCouldNotComplete, one answer in all.
    CommandCall moved = std::move(call);
  }
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_EQ(rec.answers[0].error(), kCouldNotComplete);
}

TEST(CommandCallTest, ArgumentErrorsNameArgumentAndCommand) {
  Recorded rec;
  CommandCall call = make_call(rec, "mfa_verify", {{"code", 7}, {"flag", true}});
  EXPECT_EQ(call.text_arg("code").error(),
            "Invalid argument \"code\" for command \"mfa_verify\": expected a string.");
  // A missing argument gets the same message as one of the wrong type.
  EXPECT_EQ(call.text_arg("factorId").error(),
            "Invalid argument \"factorId\" for command \"mfa_verify\": expected a string.");
  EXPECT_EQ(call.bool_arg("code").error(),
            "Invalid argument \"code\" for command \"mfa_verify\": expected a boolean.");
  EXPECT_TRUE(*call.bool_arg("flag"));
  EXPECT_EQ(call.channel_arg("code").error(),
            "Invalid argument \"code\" for command \"mfa_verify\": expected a channel.");
  // value_arg hands back the raw JSON value whatever its type.
  EXPECT_EQ(*call.value_arg("code"), 7);

  // With args an array rather than an object, every named lookup fails as if the argument were
  // missing.
  CommandCall not_object = make_call(rec, "open_browser", nlohmann::json::array());
  EXPECT_EQ(not_object.text_arg("url").error(),
            "Invalid argument \"url\" for command \"open_browser\": expected a string.");
}

TEST(WebViewRefTest, AViewWithoutPageReportsItsSourcesUrl) {
  EXPECT_EQ(WebViewRef().current_url(), std::nullopt);
  std::optional<std::string> url = "orvane://localhost/";
  // The source function is asked each time, so clearing url below changes what every copy reports.
  WebViewRef view = WebViewRef::without_page([&url] { return url; });
  EXPECT_EQ(view.current_url(), "orvane://localhost/");
  url.reset();
  EXPECT_EQ(WebViewRef(view).current_url(), std::nullopt);
  // Sending needs a page, and a view made without one has none to deliver to.
  EXPECT_FALSE(Channel(view, 1).send(nullptr));  // no page to deliver to
}

TEST(CommandTableTest, MatchesExactNamesAndKeepsPluginNamesForTheShell) {
  CommandTable table;
  int ran = 0;
  EXPECT_TRUE(table.add("app_info", [&](CommandCall call) {
    ++ran;
    call.answer(nullptr);
  }));
  EXPECT_FALSE(table.add("app_info", [](CommandCall) {}));
  // A name with the plugin: prefix is refused, like a duplicate, and stays for the shell to
  // handle.
  EXPECT_FALSE(table.add("plugin:event|emit", [](CommandCall) {}));

  Recorded rec;
  // Names must match exactly: case, a missing character or a trailing space each fail.
  for (std::string name : {"App_info", "app_inf", "app_info "}) {
    CommandCall call = make_call(rec, name, {});
    const std::size_t answered = rec.answers.size();
    EXPECT_FALSE(table.dispatch(call)) << name;
    EXPECT_EQ(rec.answers.size(), answered);  // a declined call is left to the shell to answer
  }
  CommandCall call = make_call(rec, "app_info", {});
  EXPECT_TRUE(table.dispatch(call));
  EXPECT_EQ(ran, 1);
}

TEST(StateRegistryTest, HandsOutTheFirstManagedValue) {
  StateRegistry registry;
  EXPECT_EQ(registry.get<int>(), nullptr);
  EXPECT_TRUE(registry.manage(std::make_shared<int>(4)));
  // The second value of the same type is refused and the first stays in place.
  EXPECT_FALSE(registry.manage(std::make_shared<int>(5)));
  EXPECT_EQ(*registry.get<int>(), 4);
  EXPECT_EQ(registry.get<std::string>(), nullptr);
}

// Closures posted from another thread never run inline; they run in posting order when the main
// context turns.
TEST(GlibMainDispatcherTest, RunsPostsInOrderOnTheMainThreadAndDropsThemOnceClosed) {
  auto dispatcher = GlibMainDispatcher::create();
  std::vector<int> ran;
  bool ran_on_main = true;
  std::thread([&] {
    EXPECT_FALSE(dispatcher->is_main_thread());
    for (int i = 0; i < 3; ++i) {
      dispatcher->post([&, i] {
        ran_on_main = ran_on_main && dispatcher->is_main_thread();
        ran.push_back(i);
      });
    }
  }).join();
  EXPECT_TRUE(ran.empty());  // never inline
  while (ran.size() < 3) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(ran_on_main);

  auto queued = std::make_shared<int>(0);
  dispatcher->post([queued] { *queued = 1; });
  dispatcher->close();
  auto late = std::make_shared<int>(0);
  // Posting after close() is refused, and the refused closure is destroyed at once.
  EXPECT_FALSE(dispatcher->try_post([late] { *late = 1; }));
  EXPECT_EQ(*queued, 0);  // destroyed unrun
  // A use_count of 1 shows the queued closure, with its captured copy, was destroyed without
  // running.
  EXPECT_EQ(queued.use_count(), 1);
  EXPECT_EQ(late.use_count(), 1);
}

// Posters race close(): each post is either refused or queued before close() drains the queue,
// so once close() has returned every accepted closure has been destroyed.
TEST(GlibMainDispatcherTest, NoPostIsStrandedByClose) {
  constexpr int kRounds = 20;
  constexpr int kPosters = 3;
  for (int round = 0; round < kRounds; ++round) {
    auto dispatcher = GlibMainDispatcher::create();
    auto captured = std::make_shared<int>(0);
    std::atomic<int> accepted = 0;
    std::vector<std::thread> posters;
    for (int i = 0; i < kPosters; ++i) {
      posters.emplace_back([&] {
        while (dispatcher->try_post([captured] {})) ++accepted;
      });
    }
    while (accepted < 20) g_main_context_iteration(nullptr, FALSE);
    dispatcher->close();
    // Each poster loops until try_post refuses, so these joins finish only because close() makes
    // later posts fail.
    for (auto& poster : posters) poster.join();
    ASSERT_EQ(captured.use_count(), 1) << "round " << round << ", accepted " << accepted;
  }
}

}  // namespace
}  // namespace orvane::shell
